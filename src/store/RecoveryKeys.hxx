// The names of the one record the program keeps for a start after a crash: while an insert or a
// cue wait holds the player's playlist emptied, with its entries saved in a playlist file, the
// key says what is under way and which file holds the entries. The key exists only for that
// time; a clean run never leaves it behind.
#pragma once

#include <string_view>

namespace tessaril::keys
{

inline constexpr std::string_view kRecovery = "SOFTWARE\\Mirelda\\Tessaril\\Recovery";
namespace recovery
{
// What emptied the playlist, as the event log names it: "Jingle 4", "HVR Song 2", "Job 3".
inline constexpr std::string_view kUnderway = "underway";
// The full path of the playlist file that holds the saved entries (winamp.m3u).
inline constexpr std::string_view kPlaylist = "playlist";
// The entry of the saved list (from 0) that followed the song on air when the list was saved:
// play goes on there once the entries are back. Missing: from the first.
inline constexpr std::string_view kNextEntry = "nextentry";
} // namespace recovery

} // namespace tessaril::keys
