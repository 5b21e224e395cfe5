// Minimizing to the notification area and coming back, with and without one.
#include "windows/MainNavigation.hxx"

#include "store/RootKeys.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaril
{
namespace
{

// Drives MainNavigation against a test store and a set of window models, and judges it by the
// order of what it does. Observers on the windows and hooks handed to the navigation both append
// to one list, events_, so a show, a hide, a minimize and a popup can be compared as a single
// sequence. The caption of the tray's restore item, the minimized flags and the stored window
// position are checked beside it. Each row of a table starts from hidden main windows and a
// cleared list.
constexpr auto LM = Root::LocalMachine;

class MainNavigationTest : public testing::StoreFixture
{
protected:
    MainNavigationTest() : StoreFixture("navigation") {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        windows_.tray.mnurest.SetText("Maximized");
        // All four windows report into the same list, which is what lets a test see that the tray
        // icon appears before the window hides.
        for (WindowState* w : std::initializer_list<WindowState*>{&windows_.jobs, &windows_.jingles,
                                                                  &windows_.hvr, &windows_.tray})
            w->SetShownObserver([this](WindowState& s) {
                events_.push_back((s.Shown() ? "show " : "hide ") + s.Name());
            });
    }

    // The tray flag is captured by value because the hook is called after this function has
    // returned. The minimize hook only records its call, so a minimized flag seen in a test was
    // set by the code under test.
    MainNavigation Navigation(bool tray)
    {
        NavigationHooks hooks;
        hooks.tray_available = [tray] { return tray; };
        hooks.minimize_window = [this](std::string_view w) {
            events_.push_back("minimize " + std::string(w));
        };
        hooks.popup_tray_menu = [this] { events_.push_back("popup"); };
        return MainNavigation(*store_, windows_, std::move(hooks));
    }
    // The fallback "(missing)" tells a value that was never written from a stored "yes" or "no".
    std::string Stored(std::string_view name)
    {
        return store_->ReadValue(LM, keys::kWindowPosition, name, "(missing)");
    }

    MainWindows windows_;
    std::vector<std::string> events_;
};

TEST_F(MainNavigationTest, EachWindowHidesInTheTrayOrOnTheTaskBarAndComesBackAlone)
{
    static const struct {
        const char* window;
        const char* lastopen;
        bool tray;
        const char* caption;
        std::vector<std::string> hidden;
    } cases[] = {
        {"main", "", true, "&Restore Job Window", {"show tray", "hide main"}},
        {"jingles", "jingles", true, "&Restore Jingle Window", {"show tray", "hide jingles"}},
        {"hvr", "hvr", true, "&Restore Heavy Rotation Window", {"show tray", "hide hvr"}},
        {"main", "", false, "&Restore Job Window", {"show main", "minimize main"}},
        {"hvr", "hvr", false, "&Restore Heavy Rotation Window", {"show hvr", "minimize hvr"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + (c.tray ? " to the tray" : " to the task bar"));
        MainNavigation navigation = Navigation(c.tray);
        // The cast is unchecked, so each name in the table has to be that of a main window.
        auto& window = static_cast<MainWindowState&>(*windows_.Find(c.window));
        store_->WriteValue(LM, keys::kWindowPosition, keys::window_position::kLastopen, c.lastopen);
        window.SetShown(true);
        // SetShown above was itself reported as an event and must not count as part of minimizing.
        events_.clear();

        navigation.MinimizeToTray(window);
        EXPECT_EQ(events_, c.hidden);
        EXPECT_EQ(windows_.tray.mnurest.Text(), c.caption);
        EXPECT_EQ(Stored(keys::window_position::kMinimizedtotray), "yes");
        // Only a window on the task bar is flagged minimized; one hidden in the tray is not,
        // though "yes" is stored for both.
        EXPECT_EQ(window.geometry.minimized, !c.tray);
        // Hidden, the right click offers the menu.
        events_.clear();
        EXPECT_TRUE(navigation.IconRightClick());
        EXPECT_EQ(events_, std::vector<std::string>{"popup"});

        // Back from the tray by the double click, or from the task bar by the window itself.
        if (c.tray)
            navigation.IconDoubleClick();
        else
            navigation.WindowRestored(window);
        EXPECT_TRUE(window.Shown());
        EXPECT_FALSE(window.geometry.minimized);
        EXPECT_FALSE(windows_.tray.Shown());
        EXPECT_EQ(windows_.tray.mnurest.Text(), "Maximized");
        EXPECT_EQ(Stored(keys::window_position::kMinimizedtotray), "no");
        for (MainWindowState* other : windows_.Main())
            EXPECT_EQ(other->Shown(), other == &window) << other->Name();

        // Shown again, the right click offers nothing.
        events_.clear();
        EXPECT_FALSE(navigation.IconRightClick());
        EXPECT_TRUE(events_.empty());
        // Without this the next row would find two main windows shown, and the check over
        // windows_.Main() would fail.
        window.SetShown(false);
    }
}

TEST_F(MainNavigationTest, StartingInTheTrayWithoutOneStartsTheLastWindowMinimized)
{
    static const struct {
        // An empty name falls back to the Job window, and so does "HVR", because the match is
        // case-sensitive.
        const char* lastopen;
        const char* window;
    } cases[] = {{"jingles", "jingles"}, {"hvr", "hvr"}, {"", "main"}, {"HVR", "main"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastopen);
        store_->WriteValue(LM, keys::kWindowPosition, keys::window_position::kLastopen, c.lastopen);
        events_.clear();
        Navigation(false).StartInTray();
        EXPECT_EQ(events_, (std::vector<std::string>{std::string("show ") + c.window,
                                                     std::string("minimize ") + c.window}));
        windows_.Find(c.window)->SetShown(false);
    }
    events_.clear();
    // The store still holds "HVR" from the last row, yet with a tray only the icon appears and no
    // main window is shown.
    Navigation(true).StartInTray();
    EXPECT_EQ(events_, std::vector<std::string>{"show tray"});
}

TEST_F(MainNavigationTest, RestoringARotationWindowFromTheTaskBarDeletesTheIcon)
{
    MainNavigation navigation = Navigation(true);
    // The icon is shown directly, not through MinimizeToTray, so nothing has been stored when the
    // last check expects "(missing)".
    windows_.tray.SetShown(true);
    windows_.jobs.SetShown(true);
    navigation.WindowMinimized(windows_.jobs);
    navigation.WindowRestored(windows_.jobs);
    // Restoring the Job window leaves the icon in place; restoring the jingle window below removes
    // it.
    EXPECT_TRUE(windows_.tray.Shown());
    windows_.jingles.SetShown(true);
    navigation.WindowMinimized(windows_.jingles);
    EXPECT_TRUE(windows_.jingles.geometry.minimized);
    navigation.WindowRestored(windows_.jingles);
    EXPECT_FALSE(windows_.jingles.geometry.minimized);
    EXPECT_FALSE(windows_.tray.Shown());
    // Not hidden in the tray: nothing else changes.
    EXPECT_TRUE(windows_.jobs.Shown());
    EXPECT_EQ(Stored(keys::window_position::kMinimizedtotray), "(missing)");
}

} // namespace
} // namespace tessaril
