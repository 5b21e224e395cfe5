// How the program's texts name the system it runs on. The Windows program starts with Windows
// and says so; the Linux program starts when the user logs in, through the desktop's autostart
// folder, and says that instead. Every text that names the system is taken from here.
#pragma once

#include <string_view>

namespace tessaril
{

struct PlatformNames {
    // The configuration window's box for the start-with-the-system entry.
    std::string_view start_with_system;
    // The message shown when that entry could not be made: what failed, and on a second line
    // how the user can make it by hand.
    std::string_view start_with_system_failed;
    std::string_view start_with_system_by_hand;
};

inline constexpr PlatformNames kWindowsNames{
    "Automatically start with Windows",
    "There was an error configuring Tessaril to load automatically with Windows.",
    "You can do this manually by placing a Tessaril shortcut in the StartUp folder in the Start "
    "Menu."};
inline constexpr PlatformNames kLinuxNames{
    "Automatically start at login",
    "There was an error configuring Tessaril to load automatically at login.",
    "You can do this manually by placing a tessaril.desktop entry in the autostart folder "
    "(~/.config/autostart)."};

#ifdef _WIN32
inline constexpr const PlatformNames& kPlatformNames = kWindowsNames;
#else
inline constexpr const PlatformNames& kPlatformNames = kLinuxNames;
#endif

} // namespace tessaril
