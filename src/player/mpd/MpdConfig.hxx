// The mpd.conf that a player started by Tessaril runs on, written into the player's folder the
// first time and never overwritten, so the user may edit it (an audio output, another music
// folder) and keep the changes.
#pragma once

#include "player/mpd/MpdSettings.hxx"

#include <optional>
#include <string>

namespace tessaril
{

// The file's text for these settings. Nothing when a path cannot be written into MPD's
// configuration safely (a line break or other control character in it), since such a value
// could add lines of its own to the file.
std::optional<std::string> MpdConfigText(const MpdSettings& settings);

// The configuration file's path in the player's folder.
std::string MpdConfigPath(const MpdSettings& settings);

// Makes the folder (mode 0700) and writes the file when it is missing. True when the file is
// there afterwards.
bool EnsureMpdConfig(const MpdSettings& settings);

} // namespace tessaril
