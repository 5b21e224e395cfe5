// Setting right the mpd.conf in the player's folder, for an MPD the program starts: the check,
// stopping the daemon that runs on the file, and the correction itself (MpdConfig.hxx says
// what is set right and how). A file not written yet is good, since the launch writes a good one.
#pragma once

#include "player/mpd/MpdSettings.hxx"

#include <functional>

namespace tessaril
{

bool MpdSettingsNeedCorrecting(const MpdSettings& settings);

// Only an MPD started on that file is stopped (SIGTERM, and its end waited for within the
// timeout): an MPD of someone else's is left alone. letting_go runs once such a daemon is
// found, before the signal, for whoever speaks to it to drop what it knows.
void StopMpdForCorrecting(const MpdSettings& settings, const std::function<void()>& letting_go);

// Writes the corrected file; changes nothing else.
void CorrectMpdSettings(const MpdSettings& settings);

} // namespace tessaril
