/*
 * Moves the user between the main windows and keeps the tray icon, the tray menu's caption and the
 * stored state in step. SwitchMainWindow records the window in use as lastopen, and LastOpen turns
 * that text back into a window for RestoreFromTray and StartInTray. MinimizeToTray marks the
 * windows as hidden through the caption and leaves the hiding to Hide; RestoreFromTray undoes
 * both.
 */
#include "windows/MainNavigation.hxx"

#include "store/RootKeys.hxx"

#include <string>
#include <utility>

namespace tessaril
{

namespace
{

constexpr Root kLm = Root::LocalMachine;
// The caption doubles as a flag: IconRightClick and WindowRestored compare with this text, and
// whatever differs from it counts as hidden.
constexpr std::string_view kNotHidden = "Maximized";

} // namespace

MainNavigation::MainNavigation(Store& store, MainWindows& windows, NavigationHooks hooks)
    : store_(store), windows_(windows), hooks_(std::move(hooks))
{
}

bool MainNavigation::TrayAvailable() const
{
    return !hooks_.tray_available || hooks_.tray_available();
}

MainWindowState& MainNavigation::LastOpen()
{
    const std::string lastopen =
        store_.ReadValue(kLm, keys::kWindowPosition, keys::window_position::kLastopen, "");
    if (lastopen == "jingles")
        return windows_.jingles;
    if (lastopen == "hvr")
        return windows_.hvr;
    // Any other text counts as the Jobs window, as at startup, so that a restore always brings
    // a window back.
    return windows_.jobs;
}

void MainNavigation::Hide(MainWindowState& window)
{
    // The icon appears before the window goes, so one of the two is there throughout.
    if (TrayAvailable()) {
        windows_.tray.SetShown(true);
        window.SetShown(false);
        return;
    }
    // Without an icon the window stays shown but minimized. SetShown comes before the hook because
    // StartInTray may pass a window that is not shown yet, and the hook minimizes a shown one.
    window.geometry.minimized = true;
    window.SetShown(true);
    if (hooks_.minimize_window)
        hooks_.minimize_window(window.Name());
}

void MainNavigation::MinimizeToTray(MainWindowState& window)
{
    if (&window == &windows_.jingles)
        windows_.tray.mnurest.SetText("&Restore Jingle Window");
    else if (&window == &windows_.hvr)
        windows_.tray.mnurest.SetText("&Restore Heavy Rotation Window");
    else
        windows_.tray.mnurest.SetText("&Restore Job Window");
    // lastopen is left alone here: the caption only names a window, while RestoreFromTray picks
    // the one to show from lastopen.
    store_.WriteValue(kLm, keys::kWindowPosition, keys::window_position::kMinimizedtotray, "yes");
    Hide(window);
}

void MainNavigation::StartInTray()
{
    if (TrayAvailable())
        windows_.tray.SetShown(true);
    else
        Hide(LastOpen());
}

void MainNavigation::RestoreFromTray()
{
    MainWindowState& shown = LastOpen();
    windows_.tray.SetShown(false);
    // Reset before the window is shown, so that a WindowRestored arising from the showing does not
    // start a second restore.
    windows_.tray.mnurest.SetText(kNotHidden);
    store_.WriteValue(kLm, keys::kWindowPosition, keys::window_position::kMinimizedtotray, "no");
    shown.geometry.minimized = false;
    shown.SetShown(true);
    // One main window at a time: one left on the task bar without a notification area goes.
    for (MainWindowState* w : windows_.Main())
        if (w != &shown && w->Shown())
            w->SetShown(false);
}

// The two must be different windows, since the last step would otherwise hide the one just shown.
void MainNavigation::SwitchMainWindow(MainWindowState& from, MainWindowState& to)
{
    if (!to.geometry.minimized) {
        to.geometry.width = kMainWindowWidth;
        to.geometry.height = kMainWindowHeight;
        to.geometry.left = from.geometry.left;
        to.geometry.top = from.geometry.top;
    }
    const std::string_view lastopen = &to == &windows_.jingles ? "jingles"
                                      : &to == &windows_.hvr   ? "hvr"
                                                               : "";
    store_.WriteValue(kLm, keys::kWindowPosition, keys::window_position::kLastopen, lastopen);
    to.SetShown(true);
    from.SetShown(false);
}

void MainNavigation::IconDoubleClick()
{
    RestoreFromTray();
}

bool MainNavigation::IconRightClick()
{
    if (windows_.tray.mnurest.Text() == kNotHidden)
        return false;
    if (hooks_.popup_tray_menu)
        hooks_.popup_tray_menu();
    return true;
}

void MainNavigation::WindowMinimized(MainWindowState& window)
{
    window.geometry.minimized = true;
}

void MainNavigation::WindowRestored(MainWindowState& window)
{
    window.geometry.minimized = false;
    if (&window != &windows_.jobs)
        windows_.tray.SetShown(false);
    // After a plain minimize the caption is still kNotHidden and nothing more happens. Otherwise
    // the full restore runs, and it shows the window lastopen names even if that is not this one.
    if (windows_.tray.mnurest.Text() != kNotHidden)
        RestoreFromTray();
}

} // namespace tessaril
