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
//
// With a sound device MPD is left to pick the system's output. Without one (a server, a
// container) MPD's own pick fails and it pauses every song it is asked to play, so no song
// would ever end for the schedule: the file then names MPD's null output, which plays in real
// time to nowhere, and says how to choose a real output later.
std::optional<std::string> MpdConfigText(const MpdSettings& settings, bool sound_device = true);

// Whether this machine shows any way to play sound: an ALSA or OSS playback device, or a
// PulseAudio or PipeWire server of this user's.
bool SoundDeviceVisible();

// The configuration file's path in the player's folder.
std::string MpdConfigPath(const MpdSettings& settings);

// Makes the folder (mode 0700) and writes the file when it is missing, for the sound devices
// the machine shows at that moment. True when the file is there afterwards.
bool EnsureMpdConfig(const MpdSettings& settings);

} // namespace tessaril
