// The names of the program's own settings at the top of its tree, of the window placements,
// of the player's settings and of the few entries outside the tree. All in the local-machine
// root unless noted.
#pragma once

#include <string_view>

namespace tessaril::keys
{

// The top of the program's tree and its settings.
inline constexpr std::string_view kTessaril = "SOFTWARE\\Mirelda\\Tessaril";
namespace root
{
inline constexpr std::string_view kQuickstart = "quickstart";
inline constexpr std::string_view kLogevents = "logevents";
inline constexpr std::string_view kLogsongs = "logsongs";
inline constexpr std::string_view kTrimlog = "trimlog";
inline constexpr std::string_view kAutoplay = "autoplay";
inline constexpr std::string_view kLowcpu = "lowcpu";
inline constexpr std::string_view kAutostart = "autostart";
inline constexpr std::string_view kSilencedet = "silencedet";
inline constexpr std::string_view kShownames = "shownames";
inline constexpr std::string_view kNodelete = "nodelete";
inline constexpr std::string_view kJngstat = "jngstat";
inline constexpr std::string_view kHvrstat = "hvrstat";
inline constexpr std::string_view kQlist = "Qlist";
} // namespace root

// Window placements, in twips as text.
inline constexpr std::string_view kWindowPosition = "SOFTWARE\\Mirelda\\Tessaril\\WindowPosition";
namespace window_position
{
// Shared by the three main windows.
inline constexpr std::string_view kTop = "Top";
inline constexpr std::string_view kLeft = "Left";
inline constexpr std::string_view kLastopen = "lastopen";
inline constexpr std::string_view kMinimizedtotray = "minimizedtotray";
inline constexpr std::string_view kTopJobEdit = "TopJobEdit";
inline constexpr std::string_view kLeftJobEdit = "LeftJobEdit";
inline constexpr std::string_view kTopJngHVR = "TopJngHVR";
inline constexpr std::string_view kLeftJngHVR = "LeftJngHVR";
inline constexpr std::string_view kTopCfg = "TopCfg";
inline constexpr std::string_view kLeftCfg = "LeftCfg";
inline constexpr std::string_view kTopLog = "TopLog";
inline constexpr std::string_view kLeftLog = "LeftLog";
inline constexpr std::string_view kWLog = "WLog";
inline constexpr std::string_view kHLog = "HLog";
inline constexpr std::string_view kMLog = "MLog";
inline constexpr std::string_view kTopQlist = "TopQlist";
inline constexpr std::string_view kLeftQlist = "LeftQlist";
inline constexpr std::string_view kWLst = "WLst";
inline constexpr std::string_view kHLst = "HLst";
inline constexpr std::string_view kMLst = "MLst";
} // namespace window_position

// The player's own settings on Linux (its folder here; the player adapter keeps the rest).
inline constexpr std::string_view kPlayer = "SOFTWARE\\Mirelda\\Tessaril\\Player";
namespace player
{
inline constexpr std::string_view kFolder = "folder";
} // namespace player

// Outside the program's tree.
inline constexpr std::string_view kRun = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kInstallerFolders =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders";
// Value name under both kRun and kInstallerFolders.
inline constexpr std::string_view kTessarilEntry = "Tessaril";
// In the file-type registration root; its default value (empty name) is the player's command.
inline constexpr std::string_view kPlayerRegistration = "Winamp.SkinZip\\shell\\install\\command";

} // namespace tessaril::keys
