// What the three main windows (Jobs, Jingles, Heavy Rotation) have in common: the status frame
// lines that are always written to all three, the switch buttons and the job list or item
// list. Each window adds its own controls in its own class.
#pragma once

#include "windowstate/Menus.hxx"
#include "windowstate/WindowState.hxx"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

// Every main window is given this outer size when it loads or is switched to.
inline constexpr double kMainWindowWidth = 10815;
inline constexpr double kMainWindowHeight = 7995;

class MainWindowState : public WindowState
{
public:
    // The window's title: "Tessaril [Jobs]", "Tessaril [Jingles]" or "Tessaril [Heavy Rotation]".
    Field caption;
    // Now playing and position; the Jobs window's lblplay is the record of the player's state.
    Label lblplay;
    Label lblpos{"Played : 00:00 Remaining : 00:00"};
    // Clock and date.
    Label lbltime{"22:30:30"};
    Label lbldate;
    // The scheduler switches, shown by UpdateStatusLine.
    Label lbljobstatus{"Jobs : ON Jingles : ON Heavy Rotation : ON"};
    // The countdown of this window's own part; lblothertimers those of the other two parts.
    // ShowCountdown writes it, with what it counts down to in countdown.
    Label lblcountdown;
    // What lblcountdown counts down to ("job 5", "jingle 3", "song 2") and the seconds left
    // (none while it waits for its cue); nothing while the line is empty.
    struct Countdown {
        std::string what;
        std::optional<int> seconds;
    };
    std::optional<Countdown> countdown;
    Label lblothertimers;
    // Notice lines shown over the next-item and countdown lines while something runs.
    Label Label3{"", false};
    Label Label4{"", false};
    // Watchdog and shutdown banner, and the button that stops a countdown.
    Label lbltimer{"", false};
    Button cancelshutdown{"Cancel", false};
    // Busy notice over the list while deleting or exporting, and where it stands (twips); the
    // commands that show it move it there first.
    Label lblwait{"", false};
    WindowGeometry lblwait_geometry{0, 0, 2580, 360, false};

    // New, edit and delete buttons, captioned by each window ("New job", "Add jingle", ...).
    Button Command1;
    Button Command7;
    Button Command2;
    // Run button: "Run job", "Run jingle", "Run song".
    Button Command6;
    // Leaves live-feed mode; enabled only while the mode is on.
    Button Command12{"Stop live feed"};
    // Opens the log; disabled at startup until something has been logged.
    MenuItem mnuviewlog{"&View log", "Ctrl+L"};
    // The other menu items all three windows share. They have no names of their own and are
    // found by their captions; "&Quit" also answers to mnuexit.
    MenuItem configure_item{"C&onfigure Tessaril", "Ctrl+P"};
    MenuItem quit_item{"&Quit", "Ctrl+Q"};
    MenuItem about_item{"&About Tessaril", "F1"};
    MenuItem quicklists_item{"Show Quic&kLists", "Ctrl+K"};
    MenuItem refresh_item{"Refresh", "F5"};
    MenuItem minimize_item{"&Minimize to tray", "F12"};

    // Heading of the switch row, then the switch buttons: jobs, jingles, heavy rotation.
    Label Label11{"Tessaril controls :"};
    Button Command3{"Jobs : OFF"};
    Button Command4{"Jingles : OFF"};
    Button Command5{"HVR : OFF"};
    // Heading of the navigation row, then its buttons: to the Jobs, Jingles and Heavy Rotation
    // windows. Each window disables the one naming itself.
    Label Label9{"Navigation :"};
    Button Command9{"Jobs"};
    Button Command10{"Jingles"};
    Button Command11{"Heavy Rotation"};

    // The job list (Jobs window) or the item list (rotation windows): line i is record i + 1.
    ListBox List1;

    // "&File" and "&Window", as the menu bar shows them.
    std::vector<Menu> menus;

    WindowGeometry geometry{0, 0, kMainWindowWidth, kMainWindowHeight, false};

protected:
    // The controls all three windows have stand at the same places in each.
    explicit MainWindowState(std::string_view name);

    // The "&Window" menu, the same on all three windows.
    Menu WindowMenu();
};

} // namespace tessaril
