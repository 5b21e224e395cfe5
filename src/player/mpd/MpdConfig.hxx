// The mpd.conf that a player started by Tessaril runs on, written into the player's folder the
// first time and never overwritten, so the user may edit it (an audio output, another music
// folder) and keep the changes.
#pragma once

#include "player/mpd/MpdSettings.hxx"

#include <optional>
#include <string>
#include <string_view>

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

// The settings check of an existing mpd.conf: Tessaril cannot work with an MPD whose playlist
// directory is not the player's folder (winamp.m3u would be written where Tessaril does not
// read it) or none of whose addresses is the store's socket (Tessaril could not reach it).
// Only top-level settings count; "~" stands for the home folder, as MPD reads it. With the
// file's path, what it includes counts too, as MPD reads it: "include" and "include_optional"
// lines read the files they name (relative to the folder of the file that names them, a
// wildcard in the last part of the name matching that folder's files in name order) in their
// place, and of settings given more than once the last counts.
bool MpdConfigNeedsCorrecting(const MpdSettings& settings, std::string_view text,
                              const std::string& path = "");

// The text with only that set right: the value of its playlist_directory line, and of its
// first bind_to_address to a local socket; a line of the missing setting added at the end.
// A playlist_directory that an included file gives (or overrides) is set right by a line at the
// end, which MPD reads last; included files are never written. Every other line, comment and
// block stays as it was, byte for byte. Nothing when a value cannot be written into the file
// safely (as MpdConfigText).
std::optional<std::string> CorrectedMpdConfig(const MpdSettings& settings, std::string_view text,
                                              const std::string& path = "");

// Writes the corrected text over the file at path, crash-safely. A symbolic link is followed:
// the file it points to is the one replaced, and the link stays. False, with nothing changed,
// when that file (or its folder) cannot be written.
bool WriteMpdConfig(const std::string& path, std::string_view text);

// The value MPD reads for a top-level setting of the configuration file at path, its includes
// read; "~" stands for the home folder. "" when it has none.
std::string MpdConfigValue(const std::string& path, std::string_view name);

// The MPD that runs on the configuration file at path, whose text is given: the process its
// pid_file names, when that process is an MPD started with this very file (so a pid file left
// behind, whose number another process has taken since, names none). 0 for none.
long MpdProcessRunningOn(const std::string& path, std::string_view text);

// The music folder a configuration names at its top level, as MPD reads it ("~" for the home
// folder); "" when it names none.
std::string MpdConfigMusicDirectory(std::string_view text);

} // namespace tessaril
