// The three main windows as one application window: navigation between them at the same place
// and size, hiding them in the notification area and bringing them back, and the icon's events.
//
// The notification state is the caption of the tray menu's mnurest: "Maximized" while a main
// window is shown, "&Restore Job Window" (Jingle, Heavy Rotation) while the windows are hidden,
// naming the one to bring back. lastopen and minimizedtotray in the store let the next start
// begin in the same state with the same window. The icon is the tray state's Shown().
//
// Where the platform has no notification area, "hiding" there minimizes the window to the task
// bar instead, and bringing it back from there is a restore from the notification area, so no
// window is ever left out of reach. User-interface thread only.
#pragma once

#include "store/Store.hxx"
#include "windowstate/MainWindows.hxx"

#include <functional>
#include <string_view>

namespace tessaril
{

struct NavigationHooks {
    // Whether the platform has a notification area to put the icon in; empty: it has.
    std::function<bool()> tray_available;
    // Minimizes a shown window (by name) to the task bar.
    std::function<void(std::string_view window)> minimize_window;
    // Pops the notification menu up at the icon.
    std::function<void()> popup_tray_menu;
};

class MainNavigation
{
public:
    MainNavigation(Store& store, MainWindows& windows, NavigationHooks hooks);

    // "&Minimize to tray" (F12) of a main window.
    void MinimizeToTray(MainWindowState& window);
    // The icon's double click and the tray menu's mnurest: deletes the icon and shows the
    // window lastopen names ("" or anything but "jingles" and "hvr": the Jobs window), alone.
    void RestoreFromTray();
    // A navigation button: to is shown where from was, at the fixed size (a minimized to
    // stays as it is), lastopen names it, and from is hidden.
    void SwitchMainWindow(MainWindowState& from, MainWindowState& to);

    // The icon's events: a double click restores; a right click pops the menu up, but only
    // while the windows are hidden there. True when the menu was popped up.
    void IconDoubleClick();
    bool IconRightClick();

    // The user minimized a main window with its minimize box, or brought it back from the task
    // bar. Coming back deletes a Jingles or Heavy Rotation window's icon (any resize of theirs
    // does), and while the windows count as hidden it is a restore from the notification area.
    void WindowMinimized(MainWindowState& window);
    void WindowRestored(MainWindowState& window);

    // Another start of the program asks for its window: from the notification area it comes
    // back as a restore from there does, from the task bar as the user's restore does. The
    // main window on the screen afterwards; nullptr when there is none.
    MainWindowState* BringForward();

    // Startup begins hidden in the notification area: the icon, or where there is none the
    // window lastopen names, minimized.
    void StartInTray();

    bool TrayAvailable() const;
    // The window lastopen stands for.
    MainWindowState& LastOpen();

private:
    // The icon, or where there is none the window minimized to the task bar.
    void Hide(MainWindowState& window);

    Store& store_;
    MainWindows& windows_;
    NavigationHooks hooks_;
};

} // namespace tessaril
