// The notification-area menu ("tray") of the Jobs window, shown only as a pop-up at the icon.
#pragma once

#include "windows/state/WindowState.hxx"

namespace tessaril
{

class TrayMenuState : public WindowState
{
public:
    TrayMenuState();

    // Switches the whole scheduler; its caption follows the status line.
    // Restores from the notification area. Its caption is also the notification state:
    // "Maximized" while the windows are not hidden there, else the window to restore.
    MenuItem mnurest{"&Restore"};
    MenuItem mnudis{"&Disable Scheduler"};
    // Quits, as the main windows' "&Quit" items do.
    MenuItem mnuext{"E&xit"};
};

} // namespace tessaril
