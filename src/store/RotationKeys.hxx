// The names of the two rotation lists' keys and values. The count and item names differ by
// list (see RotationList.hxx); the settings below have the same name under both keys.
#pragma once

#include <string_view>

namespace tessaril::keys
{

inline constexpr std::string_view kJingles = "SOFTWARE\\Mirelda\\Tessaril\\Jingles";
inline constexpr std::string_view kHVRSongs = "SOFTWARE\\Mirelda\\Tessaril\\HVRSongs";

namespace rotation
{
inline constexpr std::string_view kJngno = "jngno";
inline constexpr std::string_view kJngPrefix = "jng";
inline constexpr std::string_view kSongno = "songno";
inline constexpr std::string_view kSongPrefix = "song";

inline constexpr std::string_view kLastone = "lastone";
inline constexpr std::string_view kInterval = "interval";
inline constexpr std::string_view kEnabled = "enabled";
inline constexpr std::string_view kShuffle = "shuffle";
inline constexpr std::string_view kCue = "cue";
} // namespace rotation

} // namespace tessaril::keys
