// The MPD player's settings: values of the Player key, each with a default that works on a fresh
// desktop. MpdPlayer reads them when it is made and again when told the configuration was saved
// (ReloadSettings), never on a pass of the tick.
#pragma once

#include "store/RootKeys.hxx"
#include "store/Store.hxx"

#include <string>
#include <string_view>

namespace tessaril::keys::player
{

// The player's own folder (its playlist directory, where winamp.m3u and the event log live) is
// keys::player::kFolder, read through PlayerFolder().
inline constexpr std::string_view kProgram = "program";   // the mpd program file
inline constexpr std::string_view kSocket = "socket";     // MPD's local socket
inline constexpr std::string_view kMusicdir = "musicdir"; // MPD's music directory
inline constexpr std::string_view kLinein = "linein";     // what "line://" entries play
inline constexpr std::string_view kTimeout = "timeout";   // seconds any one call may wait

} // namespace tessaril::keys::player

namespace tessaril
{

struct MpdSettings {
    std::string folder;   // with a trailing separator
    std::string program;  // full path when found on PATH, else "mpd"
    std::string socket;   // default: "socket" in the folder
    std::string musicdir; // default: ~/Music
    std::string linein;   // default: "alsa://"
    int timeout_seconds;  // whole seconds, at least 1, default 2

    static MpdSettings Read(Store& store);
};

// Single settings, for the calls that need only one of them.
std::string MpdSocket(Store& store);
int MpdTimeoutSeconds(Store& store);

// The program named found on PATH (or the name itself when it holds a separator), or "" when
// there is no such executable file.
std::string FindOnPath(const std::string& name);

} // namespace tessaril
