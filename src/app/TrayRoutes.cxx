// What the three main windows share beyond their switches: navigation, minimizing to the tray
// and coming back, their minimize box, and the Window menu items that open the QuickLists and
// the log; and the notification icon's events.
#include "app/Routes.hxx"

#include "windows/LogViewer.hxx"
#include "windows/MainNavigation.hxx"
#include "windows/QuickListsWindow.hxx"

#include <utility>

namespace tessaril
{

void Application::BuildTrayRoutes()
{
    for (MainWindowState* s : windows_.Main()) {
        Routes::Window* w = routes_->Find(s->Name());
        w->clicks.push_back(
            {s->minimize_item.Text(), [this, s] { navigation_->MinimizeToTray(*s); }});
        w->clicks.push_back({s->quicklists_item.Text(), [this] { quicklists_->Show(); }});
        w->clicks.push_back({"mnuviewlog", [this] { log_viewer_->ShowLog(); }});
        w->clicks.push_back({"minimize", [this, s] { navigation_->WindowMinimized(*s); }});
        w->clicks.push_back({"restore", [this, s] { navigation_->WindowRestored(*s); }});
        // The button naming the window itself is disabled, so it never switches to itself.
        const std::pair<const char*, MainWindowState*> targets[] = {
            {"Command9", &windows_.jobs},
            {"Command10", &windows_.jingles},
            {"Command11", &windows_.hvr},
        };
        // Copied out of the pair: clang before 16 cannot capture a structured binding.
        for (const auto& target : targets) {
            MainWindowState* to = target.second;
            w->clicks.push_back(
                {target.first, [this, s, to] { navigation_->SwitchMainWindow(*s, *to); }});
        }
    }

    Routes::Window* tray = routes_->Find(windows_.tray.Name());
    tray->clicks.push_back({"mnurest", [this] { navigation_->RestoreFromTray(); }});
    tray->clicks.push_back({"dblclick", [this] { navigation_->IconDoubleClick(); }});
    tray->clicks.push_back({"rclick", [this] { navigation_->IconRightClick(); }});
}

} // namespace tessaril
