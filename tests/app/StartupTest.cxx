/*
 * Checks how the program starts, which window it shows first, how it answers a second start, and
 * what each way of ending leaves behind. A test writes its settings first and then calls Start,
 * which builds the application on demand and runs the startup; the outcome is read from the window
 * states, the store, the log file, the simulated player's commands and the recorded front end
 * calls. The ending tests build on the same fixture, but go through a full start with music
 * playing and drop what it recorded, so that they see just what the ending did. Several table
 * tests call TearDown and SetUp by hand for each row, to give every row a new application and
 * player.
 */
#include "app/Application.hxx"

#include "base/TextFile.hxx"
#include "engine/SchedulerTick.hxx"
#include "jobs/LiveFeed.hxx"
#include "rotation/SavedPlaylist.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "support/TestPlayer.hxx"
#include "support/NoSystem.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

constexpr auto LM = Root::LocalMachine;

// Turns down every launch, so a test can never start a real program through this port. The
// simulated player is a port of its own and does not depend on it.
class NoLauncher final : public Launcher
{
public:
    bool Launch(const std::string&, const std::vector<std::string>&, bool) override
    {
        return false;
    }
};

// The whole program on virtual time, a simulated player and a real store, with what the front
// end was asked to do written down as "show main", "hide splash", "tray add", "tray remove"
// and "end".
class StartupTest : public testing::StoreFixture
{
protected:
    StartupTest() : StoreFixture("start") {}
    // A fatal assertion in the base SetUp only leaves that function; the wrapper makes this one
    // return too, so no player is built on a fixture that failed. The player is given folder_,
    // which belongs to the base, so the base goes first.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        player_ = testing::MakeTestPlayer(time_, folder_);
        player_->InstallProgramFile();
    }
    // The application is built on the player and the store, so it has to go before both of them.
    // Resetting app_ also makes the next App() call build a new application, which the table tests
    // rely on.
    void TearDown() override
    {
        app_.reset();
        player_.reset();
        StoreFixture::TearDown();
    }

    // Builds the application on the first call and returns that same one until TearDown. Settings
    // that the startup has to see must be stored before Start. The callbacks write into events_ in
    // the order they are called, so tests can check order as well as presence.
    Application& App()
    {
        if (!app_) {
            FrontEnd front;
            front.own_folder = [] { return std::string("/opt/tessaril"); };
            front.show_window = [this](std::string_view w) {
                events_.push_back("show " + std::string(w));
            };
            front.hide_window = [this](std::string_view w) {
                events_.push_back("hide " + std::string(w));
            };
            front.add_tray_icon = [this] { events_.push_back("tray add"); };
            front.remove_tray_icon = [this] { events_.push_back("tray remove"); };
            front.end_program = [this] { events_.push_back("end"); };
            app_ = std::make_unique<Application>(
                Ports{*store_, time_, time_, dialogs_, *player_, system_, launcher_, screen_},
                std::move(front));
        }
        return *app_;
    }
    // Notes the virtual time at which the startup returned, so that a test can work out how long
    // it took without counting anything it does afterwards.
    StartupResult Start()
    {
        const StartupResult result = App().Start();
        started_ms_ = time_.NowMs();
        return result;
    }

    void Set(std::string_view key, std::string_view name, std::string_view value)
    {
        store_->WriteValue(LM, key, name, value);
    }
    // The "(missing)" default lets a test tell a value that was never written from one stored as
    // an empty text.
    std::string Read(std::string_view key, std::string_view name)
    {
        return store_->ReadValue(LM, key, name, "(missing)");
    }
    // Gives the log's messages without date and time, which keeps the expected texts independent
    // of the clock. A log file that does not exist gives an empty list.
    std::vector<std::string> LogLines()
    {
        std::vector<std::string> lines;
        std::ifstream in(folder_ + "tessaril.log", std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // The file is read in binary mode, so a carriage return at the end of a line is still
            // there and would spoil the comparisons.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // "05 March 2010 | 09:00:00 | OK Tessaril Startup": what follows the time.
            lines.push_back(line.substr(line.find(" | ", line.find(" | ") + 3) + 3));
        }
        return lines;
    }
    bool Happened(std::string_view event) const
    {
        return std::find(events_.begin(), events_.end(), event) != events_.end();
    }
    // The events after the startup window was last shown (the end of the sequence).
    std::vector<std::string> LastEvents(std::size_t n) const
    {
        // With fewer than n events recorded, min keeps the first iterator inside the vector and
        // the result is shorter. A caller that indexes the result therefore needs at least one
        // recorded event.
        return {events_.end() - static_cast<long>(std::min(n, events_.size())), events_.end()};
    }
    MainWindows& W() { return App().Windows(); }

    // Declared before the members that use it: dialogs_ takes its address, and since members are
    // destroyed in reverse order the clock outlives them. Each test object begins on 5 March 2010
    // at 09:00:00.
    VirtualTime time_{{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0}};
    std::unique_ptr<SimulatedPlayer> player_;
    ScriptedDialogs dialogs_{&time_};
    testing::NoSystem system_;
    NoLauncher launcher_;
    FixedScreen screen_;
    std::unique_ptr<Application> app_;
    std::vector<std::string> events_;
    double started_ms_ = 0;
};

// Writes no setting of its own, so the checks below pin the defaults: cue on, shuffle off, no
// autoplay, the normal tick period, no silence detection and a Jobs window on screen.
TEST_F(StartupTest, FirstStartWithAnEmptyStore)
{
    ASSERT_EQ(Start(), StartupResult::Started);

    EXPECT_EQ(Read(keys::kInstallerFolders, keys::kTessarilEntry), "/opt/tessaril");
    // The stored folder has no slash at the end, but ProgramFolder adds one, so that a file name
    // can be appended directly.
    EXPECT_EQ(App().StartupSequence().ProgramFolder(), "/opt/tessaril/");

    const SplashState& splash = W().splash;
    EXPECT_EQ(splash.List1.Lines(),
              (std::vector<std::string>{"Checking for Winamp settings...",
                                        "Searching for Winamp...", "Found Winamp version 2.05",
                                        "Setting preferences...", "Done. Happy Broadcasting !"}));
    EXPECT_EQ(splash.picfill.Width(), SplashState::kBarFullWidth);
    EXPECT_EQ(splash.version.Text(), "2.1.0");
    EXPECT_EQ(splash.labelver.Text(), "Version : 2.1.0");
    EXPECT_EQ(splash.labelreldate.Text(), "Released : May 16-th, 2010");

    for (RotationWindowState* w : {&W().jingles, &W().hvr}) {
        EXPECT_FALSE(w->Check1.Checked()) << w->Name();
        EXPECT_TRUE(w->Check2.Checked()) << w->Name();
    }
    // The cue default is written back to the store as well as shown in the box, so after the first
    // start the value is there to be read.
    EXPECT_EQ(Read(keys::kJingles, keys::rotation::kCue), "yes");
    EXPECT_EQ(Read(keys::kHVRSongs, keys::rotation::kCue), "yes");
    EXPECT_EQ(std::count(player_->Commands().begin(), player_->Commands().end(), "StartPlay"), 0);
    EXPECT_EQ(App().Tick().Timer1().Interval(), kTickPeriodMs);
    EXPECT_TRUE(App().Tick().Timer1().Active());
    EXPECT_EQ(W().jobs.logsongs.Text(), "no");
    EXPECT_EQ(W().jobs.autostart.Text(), "no");
    EXPECT_EQ(W().jobs.silencedet.Text(), "0");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"OK Tessaril Startup"}));
    // The start line was written after the View log items were disabled, so they are usable.
    for (MainWindowState* w : W().Main())
        EXPECT_TRUE(w->mnuviewlog.Enabled()) << w->Name();
    EXPECT_EQ(W().tray.mnurest.Text(), "Maximized");
    EXPECT_FALSE(Happened("tray add"));
    // The main window is shown before the splash is hidden, so there is no moment without a window
    // on screen.
    EXPECT_EQ(LastEvents(2), (std::vector<std::string>{"show main", "hide splash"}));
    EXPECT_FALSE(Happened("end"));
}

// Both settings have to be off for this: either one alone is enough to keep lines coming into the
// log, as the table of EveryOrderlyEndLogsTheExitOnceAsTheSettingsSay shows for the exit line.
// "No" with a capital counts as off too.
TEST_F(StartupTest, WithoutLoggingTheViewLogItemsStayDisabled)
{
    Set(keys::kTessaril, keys::root::kLogevents, "no");
    Set(keys::kTessaril, keys::root::kLogsongs, "No");
    ASSERT_EQ(Start(), StartupResult::Started);
    EXPECT_TRUE(LogLines().empty());
    for (MainWindowState* w : W().Main())
        EXPECT_FALSE(w->mnuviewlog.Enabled()) << w->Name();
}

// Two ways of comparing meet here. The program's own options ignore case, so "Yes" selects the
// slower tick and "YES" is shown as "yes" in the Jobs window, while the shuffle and cue boxes are
// checked only by the exact text "yes".
TEST_F(StartupTest, StoredOptionsAreApplied)
{
    Set(keys::kTessaril, keys::root::kLowcpu, "Yes");
    Set(keys::kTessaril, keys::root::kLogsongs, "YES");
    Set(keys::kTessaril, keys::root::kAutostart, "yes");
    Set(keys::kTessaril, keys::root::kSilencedet, "15");
    Set(keys::kJingles, keys::rotation::kShuffle, "yes");
    Set(keys::kJingles, keys::rotation::kCue, "no");
    // Not exactly "yes": the boxes stay clear and the stored texts are not rewritten.
    Set(keys::kHVRSongs, keys::rotation::kShuffle, "Yes");
    Set(keys::kHVRSongs, keys::rotation::kCue, "YES");

    ASSERT_EQ(Start(), StartupResult::Started);

    EXPECT_EQ(App().Tick().Timer1().Interval(), kLowCpuTickPeriodMs);
    EXPECT_EQ(W().jobs.logsongs.Text(), "yes");
    EXPECT_EQ(W().jobs.autostart.Text(), "yes");
    EXPECT_EQ(W().jobs.silencedet.Text(), "15");
    EXPECT_TRUE(W().jingles.Check1.Checked());
    EXPECT_EQ(W().jingles.butrandomize.Text(), "Randomize");
    EXPECT_FALSE(W().jingles.Check2.Checked());
    EXPECT_FALSE(W().hvr.Check1.Checked());
    EXPECT_FALSE(W().hvr.Check2.Checked());
    // Setting the boxes during the load must not write back: the texts read here have to be the
    // very ones stored above, including the odd spellings.
    EXPECT_EQ(Read(keys::kJingles, keys::rotation::kShuffle), "yes");
    EXPECT_EQ(Read(keys::kJingles, keys::rotation::kCue), "no");
    EXPECT_EQ(Read(keys::kHVRSongs, keys::rotation::kShuffle), "Yes");
    EXPECT_EQ(Read(keys::kHVRSongs, keys::rotation::kCue), "YES");
}

// Autoplay sends play to a paused player as well as a stopped one, and its setting is compared
// without regard to case. A player that already plays gets no command.
TEST_F(StartupTest, AutoplayStartsPlayUnlessAlreadyPlaying)
{
    static constexpr struct {
        const char* name;
        const char* autoplay;
        int state; // 0 stopped, 1 playing, 3 paused
        bool starts;
    } cases[] = {
        {"paused", "yes", 3, true},
        {"stopped", "YES", 0, true},
        {"playing", "yes", 1, false},
        {"off", "no", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The recorded events belong to the test object and SetUp does not touch them, so without
        // this the previous row's events would still be in the list.
        events_.clear();
        Set(keys::kTessaril, keys::root::kAutoplay, c.autoplay);
        player_->DeclareFile("/music/a.mp3", 600, "", "");
        player_->UserAdd("/music/a.mp3");
        // Both other states go through play: a row with state 3 plays first and is then paused,
        // because a stopped player has nothing to pause.
        if (c.state != 0)
            player_->UserPlay();
        if (c.state == 3)
            player_->UserPause();
        ASSERT_EQ(player_->PlayState(), c.state);

        ASSERT_EQ(Start(), StartupResult::Started);

        const auto& commands = player_->Commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "StartPlay"), c.starts ? 1 : 0);
        // After the start the player plays if autoplay began it or it was playing before;
        // otherwise its state is unchanged. The "paused" row goes from 3 to 1, while the "off" row
        // stays at 0.
        EXPECT_EQ(player_->PlayState(), c.starts || c.state == 1 ? 1 : c.state);
    }
}

// The slow bar costs 2 * 117 = 234 ms, so the "no" row takes 784 ms against 550 ms for the others.
// The "fast" row shows that a text other than "yes" can skip the pauses too. The bar's final width
// and the lines shown have to be the same in all three.
TEST_F(StartupTest, QuickstartOnlySavesTheBarsPauses)
{
    static constexpr struct {
        const char* quickstart;
        double duration_ms;
    } cases[] = {
        // 50 ms searching and 500 ms at the end; the slow bar adds 2 ms per 70 twips of each
        // step: 17 pauses to 15 %, 98 to 98 %, 2 to 100 %.
        {"no", 550 + 2 * (17 + 98 + 2)},
        {"yes", 550},
        {"fast", 550},
    };
    std::vector<std::string> first_lines;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quickstart);
        TearDown();
        SetUp();
        Set(keys::kTessaril, keys::root::kQuickstart, c.quickstart);
        // Virtual time moves only when something waits, so the difference is exactly the sum of
        // the startup's pauses and can be compared without a tolerance for machine speed.
        const double before = time_.NowMs();
        ASSERT_EQ(Start(), StartupResult::Started);
        EXPECT_DOUBLE_EQ(started_ms_ - before, c.duration_ms);
        EXPECT_EQ(W().splash.picfill.Width(), SplashState::kBarFullWidth);
        // The first row, the slow one, supplies the reference that the quick rows are compared
        // with.
        if (first_lines.empty())
            first_lines = W().splash.List1.Lines();
        EXPECT_EQ(W().splash.List1.Lines(), first_lines);
    }
}

// The tray setting is compared without regard to case and decides first: when it is on, no main
// window is shown, and the last open window only picks the caption of the restore item. When it is
// off, the last open window is shown and the caption stays "Maximized".
TEST_F(StartupTest, TheFirstWindowShownFollowsTheStoredPlace)
{
    static constexpr struct {
        const char* minimizedtotray;
        const char* lastopen; // nullptr: not stored
        const char* shown;    // nullptr: only the tray icon
        const char* restore_caption;
    } cases[] = {
        {"yes", "hvr", nullptr, "&Restore Heavy Rotation Window"},
        {"YES", "jingles", nullptr, "&Restore Jingle Window"},
        {"yes", nullptr, nullptr, "&Restore Job Window"},
        {"yes", "qlist", nullptr, "&Restore Job Window"},
        // The window's name is compared exactly: anything else is the Jobs window.
        {"yes", "HVR", nullptr, "&Restore Job Window"},
        {"no", "hvr", "show hvr", "Maximized"},
        {"no", "jingles", "show jingles", "Maximized"},
        {"no", "Jingles", "show main", "Maximized"},
        {"no", "elsewhere", "show main", "Maximized"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.minimizedtotray) + " " + (c.lastopen ? c.lastopen : "-"));
        TearDown();
        SetUp();
        events_.clear();
        Set(keys::kWindowPosition, keys::window_position::kMinimizedtotray, c.minimizedtotray);
        if (c.lastopen)
            Set(keys::kWindowPosition, keys::window_position::kLastopen, c.lastopen);

        ASSERT_EQ(Start(), StartupResult::Started);

        EXPECT_EQ(W().tray.mnurest.Text(), c.restore_caption);
        // The splash is hidden last, so the event just before it is the one that put the program
        // on screen or in the tray. For "no" with "hvr" the last two events are "show hvr" and
        // "hide splash".
        const std::string before_splash_closes = LastEvents(2)[0];
        if (c.shown) {
            EXPECT_EQ(before_splash_closes, c.shown);
            EXPECT_FALSE(Happened("tray add"));
        } else {
            EXPECT_EQ(before_splash_closes, "tray add");
        }
        for (const char* w : {"show main", "show jingles", "show hvr"}) {
            // The string_view makes this compare the texts; two plain char pointers would be
            // compared by address. In the "hvr" row this passes over "show hvr" and requires that
            // neither "show main" nor "show jingles" happened. In a tray row all three must be
            // absent.
            if (!c.shown || c.shown != std::string_view(w)) {
                EXPECT_FALSE(Happened(w)) << w;
            }
        }
        EXPECT_EQ(LastEvents(1)[0], "hide splash");
    }
}

// A player version that the startup turns down stops it before the tick timer runs and before a
// main window is shown. The log then holds the failure line alone, with no start line beside it.
TEST_F(StartupTest, AnAbortedStartLoadsNothing)
{
    player_->SetVersionNumber(5813); // 1.69

    EXPECT_EQ(Start(), StartupResult::Aborted);

    EXPECT_TRUE(Happened("end"));
    EXPECT_FALSE(Happened("show main"));
    EXPECT_FALSE(App().Tick().Timer1().Active());
    EXPECT_EQ(W().splash.List1.Lines().back(), "Aborting Tessaril startup.");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"FAILED Tessaril Startup"}));
}

// A version number of zero does not abort as a refused version does: the startup goes through to
// the end, but writes its start line twice. The test holds on to that doubled line.
TEST_F(StartupTest, StartingWithoutAPlayerVersionLogsTwice)
{
    player_->SetVersionNumber(0);
    ASSERT_EQ(Start(), StartupResult::Started);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"OK Tessaril Startup", "OK Tessaril Startup"}));
}

// Whether the program sits in the tray or its window is minimized to the task bar, the request has
// to end with a single main window on screen, not minimized, and the tray icon gone.
TEST_F(StartupTest, ASecondStartBringsTheWindowInUseToTheFront)
{
    static constexpr struct {
        const char* minimizedtotray;
        const char* lastopen;
        bool minimize; // the window shown is then minimized to the task bar
        const char* front;
    } cases[] = {
        {"no", "", false, "show main"},
        {"no", "jingles", true, "show jingles"},
        {"yes", "hvr", false, "show hvr"},
        {"yes", "", false, "show main"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.minimizedtotray) + " " + c.lastopen);
        TearDown();
        SetUp();
        events_.clear();
        Set(keys::kWindowPosition, keys::window_position::kMinimizedtotray, c.minimizedtotray);
        Set(keys::kWindowPosition, keys::window_position::kLastopen, c.lastopen);
        // Before the start there is nothing to show.
        App().BringToFront();
        EXPECT_TRUE(events_.empty());
        ASSERT_EQ(Start(), StartupResult::Started);
        // The start has just shown the window named by lastopen, so that is the one to minimize.
        // The only row that does this names "jingles".
        if (c.minimize)
            App().Click(c.lastopen, "minimize");
        events_.clear();

        App().BringToFront();

        ASSERT_FALSE(events_.empty());
        // Only the last event is compared, because other calls, such as taking the tray icon away,
        // may come before it.
        EXPECT_EQ(events_.back(), c.front);
        EXPECT_FALSE(W().tray.Shown());
        EXPECT_EQ(W().tray.mnurest.Text(), "Maximized");
        int shown = 0;
        for (MainWindowState* w : W().Main()) {
            shown += w->Shown() ? 1 : 0;
            EXPECT_FALSE(w->geometry.minimized) << w->Name();
        }
        EXPECT_EQ(shown, 1);
        // Leaving the tray is also stored. Otherwise the "yes" written above would send the next
        // start back to the tray.
        EXPECT_EQ(Read(keys::kWindowPosition, keys::window_position::kMinimizedtotray), "no");
    }
}

TEST_F(StartupTest, ASecondStartDuringTheStartupRaisesTheStartupWindowOnly)
{
    // The request comes in the startup's last pause, before the first main window.
    bool asked = false;
    // The timer fires while Start is still inside one of its pauses, so BringToFront is called in
    // the middle of the startup. The flag keeps a later tick from asking again, when a main window
    // could already be there.
    auto timer = time_.CreateTimer([&] {
        if (asked || !W().splash.Shown())
            return;
        asked = true;
        events_.clear();
        App().BringToFront();
        EXPECT_EQ(events_, (std::vector<std::string>{"show splash"}));
    });
    // A tick every 100 ms is certain to fall within the 500 ms pause at the startup's end.
    timer->SetInterval(100);
    timer->Start();
    ASSERT_EQ(Start(), StartupResult::Started);
    // The expectation on the events sits inside the callback, so without this line the test would
    // pass even if the request was never made.
    EXPECT_TRUE(asked);
}

// --- Ending.

class EndingTest : public StartupTest
{
protected:
    // The list of three songs is playing before the program starts, so an ending that touches the
    // player has something to disturb. The records are cleared last, which leaves them empty when
    // the test body begins.
    void SetUp() override
    {
        StartupTest::SetUp();
        for (const char* f : {"/music/1.mp3", "/music/2.mp3", "/music/3.mp3"}) {
            player_->DeclareFile(f, 300, "", "");
            player_->UserAdd(f);
        }
        player_->UserPlay();
        ASSERT_EQ(Start(), StartupResult::Started);
        events_.clear();
        player_->ClearCommands();
    }
    // The saved list goes back, and play goes on with the entry its record names (the first
    // without one).
    std::vector<std::string> Restored(long next_entry = 0) const
    {
        // The commands in the order the player must receive them. Entries count from 0, so
        // Restored(2) expects play to go on with the third song.
        return {"ClearPlaylist", "AddFile " + folder_ + "winamp.m3u",
                "SetNextEntry " + std::to_string(next_entry)};
    }
};

TEST_F(EndingTest, QuitAnsweredNoChangesNothing)
{
    // The notice makes an insert look under way, the state in which a confirmed quit would give
    // the playlist back. That makes the empty command list below a real check that "No" leaves the
    // player alone.
    W().jingles.Label3.SetVisible(true);
    dialogs_.QueueAnswer(BoxAnswer::No);

    EXPECT_FALSE(App().StartupSequence().QuitCommand());

    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    const BoxRecord& box = dialogs_.Boxes().back();
    EXPECT_EQ(box.text, "Quit Tessaril ?");
    EXPECT_EQ(box.title, "Tessaril");
    EXPECT_EQ(box.icon, BoxIcon::Question);
    EXPECT_EQ(box.buttons, BoxButtons::YesNo);
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(player_->Commands().empty());
    EXPECT_FALSE(App().Ended());
    EXPECT_TRUE(App().Tick().Timer1().Active());
}

// The rows share one application, since a "No" leaves it running. Clearing the records before each
// click is what allows a count of exactly one box. The tray's item is reached both by its name and
// by its caption.
TEST_F(EndingTest, EveryQuitItemAsksFirst)
{
    static constexpr struct {
        const char* window;
        const char* control;
    } cases[] = {
        {"main", "&Quit"},  {"jingles", "&Quit"}, {"hvr", "&Quit"},
        {"tray", "mnuext"}, {"tray", "E&xit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.control);
        dialogs_.ClearRecords();
        dialogs_.QueueAnswer(BoxAnswer::No);

        EXPECT_EQ(App().Click(c.window, c.control), RouteResult::Done);

        ASSERT_EQ(dialogs_.Boxes().size(), 1u);
        EXPECT_EQ(dialogs_.Boxes().back().text, "Quit Tessaril ?");
        EXPECT_FALSE(App().Ended());
    }
}

// No insert is really run: the quit command judges by the notices in the windows, and the row's
// flags only set which of them is shown.
TEST_F(EndingTest, QuitGivesThePlaylistBackOnlyWhileAnInsertIsUnderWay)
{
    static constexpr struct {
        const char* name;
        bool jobs_notice;
        bool jingles_notice;
        bool hvr_notice;
        bool restores;
    } cases[] = {
        {"jingle waits for its cue", false, true, false, true},
        {"song insert runs", false, false, true, true},
        // A job under way is not an insert: the quit command leaves the player alone.
        {"job runs", true, false, false, false},
        {"nothing under way", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        W().jobs.Label3.SetText("Running job 1");
        W().jobs.Label3.SetVisible(c.jobs_notice);
        W().jingles.Label3.SetVisible(c.jingles_notice);
        W().hvr.Label3.SetVisible(c.hvr_notice);
        // The insert under way took the first song off the air: the third followed it.
        NoteSavedPlaylist(*store_, "Jingle 1", folder_ + "winamp.m3u", 2);
        dialogs_.QueueAnswer(BoxAnswer::Yes);

        EXPECT_TRUE(App().StartupSequence().QuitCommand());

        // Both insert rows expect the clear, the load and SetNextEntry 2, the entry noted above.
        // The other two rows expect no command at all.
        EXPECT_EQ(player_->Commands(), c.restores ? Restored(2) : std::vector<std::string>{});
        EXPECT_EQ(events_, (std::vector<std::string>{"tray remove", "end"}));
        EXPECT_TRUE(App().Ended());
        // Quitting logs the exit but writes no window's place.
        EXPECT_EQ(LogLines(),
                  (std::vector<std::string>{"OK Tessaril Startup", "OK Tessaril Exit"}));
        EXPECT_EQ(Read(keys::kWindowPosition, keys::window_position::kTop), "(missing)");
    }
}

TEST_F(EndingTest, QuitEndsTheLiveFeed)
{
    // The mode is on while the three "Stop live feed" buttons are enabled. (Entered through
    // StartLiveFeed, the monitor's pass inside its pauses would already end it here.)
    for (MainWindowState* w : W().Main())
        w->Command12.SetEnabled(true);
    // Makes sure the mode is on beforehand, since the check after the quit would otherwise hold
    // without the quit doing anything.
    ASSERT_TRUE(App().Feed().IsLiveFeedOn());
    dialogs_.QueueAnswer(BoxAnswer::Yes);

    EXPECT_TRUE(App().StartupSequence().QuitCommand());

    EXPECT_FALSE(App().Feed().IsLiveFeedOn());
    EXPECT_TRUE(App().Ended());
}

// Closing the window asks nothing, unlike the quit items. The list is given back only if the
// notice is both visible and not empty, and the three rows take away one condition at a time.
TEST_F(EndingTest, ClosingTheJobsWindowRestoresStoresItsPlaceAndLogs)
{
    static constexpr struct {
        const char* name;
        bool hvr_visible;
        const char* hvr_text;
        bool restores;
    } cases[] = {
        {"song insert runs", true, "Running song 2", true},
        {"notice shown but empty", true, "", false},
        {"nothing under way", false, "Running song 2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        W().hvr.Label3.SetText(c.hvr_text);
        W().hvr.Label3.SetVisible(c.hvr_visible);
        W().jobs.geometry.top = 1200;
        // One whole and one fractional place: the first must be stored without decimals and the
        // second must keep its half.
        W().jobs.geometry.left = 2400.5;

        App().StartupSequence().CloseJobsWindow();

        EXPECT_TRUE(dialogs_.Boxes().empty()); // no question
        // No record of a saved entry was made in this test, so the restoring row expects play to
        // go on with entry 0.
        EXPECT_EQ(player_->Commands(), c.restores ? Restored() : std::vector<std::string>{});
        EXPECT_EQ(Read(keys::kWindowPosition, keys::window_position::kTop), "1200");
        EXPECT_EQ(Read(keys::kWindowPosition, keys::window_position::kLeft), "2400.5");
        EXPECT_EQ(LogLines(),
                  (std::vector<std::string>{"OK Tessaril Startup", "OK Tessaril Exit"}));
        EXPECT_EQ(events_, (std::vector<std::string>{"tray remove", "end"}));
    }
}

TEST_F(EndingTest, ClosingARotationWindowEndsWithoutPlaylistButLogsTheExit)
{
    // The same notice makes the Jobs window give the playlist back when it closes. Here it must
    // not cause a single player command.
    W().hvr.Label3.SetText("Running song 2");
    W().hvr.Label3.SetVisible(true);
    W().hvr.geometry.top = 300;
    W().hvr.geometry.left = 600;

    App().StartupSequence().CloseRotationWindow(RotationKind::Songs);

    EXPECT_TRUE(player_->Commands().empty());
    // The place goes into the same two values that the Jobs window uses, so whichever window is
    // closed writes over the place stored before.
    EXPECT_EQ(Read(keys::kWindowPosition, keys::window_position::kTop), "300");
    EXPECT_EQ(Read(keys::kWindowPosition, keys::window_position::kLeft), "600");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"OK Tessaril Startup", "OK Tessaril Exit"}));
    EXPECT_EQ(events_, (std::vector<std::string>{"tray remove", "end"}));
}

// One setting that is on is enough for the exit line, and a setting that is not stored counts as
// on. Each of the four rows is tried with each of the four ways to end, sixteen runs in all.
TEST_F(EndingTest, EveryOrderlyEndLogsTheExitOnceAsTheSettingsSay)
{
    // A second end asked for after the first (the front end closing its windows as the program
    // goes, a signal during a quit) adds no second exit line.
    static constexpr struct {
        const char* name;
        const char* logevents; // nullptr: not stored
        const char* logsongs;
        bool logs;
    } cases[] = {
        {"defaults", nullptr, nullptr, true},
        {"events only", "YES", "no", true},
        {"songs only", "no", "yes", true},
        {"neither", "no", "No", false},
    };
    // Each entry calls App() only when it is run, so it reaches the application built for the
    // current row. The two that quit queue their "Yes" first, because the click asks the question
    // at once; closing a window asks nothing.
    const std::vector<std::function<void()>> ends = {
        [this] {
            dialogs_.QueueAnswer(BoxAnswer::Yes);
            App().Click("tray", "E&xit");
        },
        [this] {
            dialogs_.QueueAnswer(BoxAnswer::Yes);
            App().Click("hvr", "&Quit");
        },
        [this] { App().Click("main", "close"); },
        [this] { App().Click("jingles", "close"); },
    };
    for (const auto& c : cases) {
        for (std::size_t end = 0; end < ends.size(); ++end) {
            SCOPED_TRACE(std::string(c.name) + ", end " + std::to_string(end));
            TearDown();
            SetUp();
            // SetUp has already gone through the start, so these values change while the program
            // runs. The start line is therefore in the log for every row, and the exit line has to
            // follow the settings as they stand at the end.
            for (const auto& [name, value] : {std::pair{keys::root::kLogevents, c.logevents},
                                              std::pair{keys::root::kLogsongs, c.logsongs}}) {
                if (value != nullptr)
                    store_->WriteValue(Root::LocalMachine, keys::kTessaril, name, value);
                else
                    store_->DeleteValue(Root::LocalMachine, keys::kTessaril, name);
            }
            ends[end]();
            ASSERT_TRUE(App().Ended());
            // Asks twice more for an end, once through a window's closing and once directly for
            // the log line; neither may add to the log.
            App().StartupSequence().CloseJobsWindow();
            App().StartupSequence().LogExit();

            std::vector<std::string> want = {"OK Tessaril Startup"};
            if (c.logs)
                want.push_back("OK Tessaril Exit");
            EXPECT_EQ(LogLines(), want);
        }
    }
}

// Called on its own, the restore sends just the clear and the load. Going on with a particular
// entry, as Restored expects after a quit, is not part of it.
TEST_F(EndingTest, RestorePlayerPlaylistClearsUntilEmptyThenLoadsTheSavedList)
{
    // The list as it was before the insert, then the insert's own entry on its own.
    player_->WritePlaylist();
    time_.Run(10);
    player_->UserClear();
    player_->UserAdd("/music/jingle.mp3");
    player_->UserPlay();
    player_->ClearCommands();
    const double before = time_.NowMs();

    RestorePlayerPlaylist(*player_, time_);

    EXPECT_EQ(player_->Commands(),
              (std::vector<std::string>{"ClearPlaylist", "AddFile " + folder_ + "winamp.m3u"}));
    // The 100 ms are spent even when the player cannot be cleared, as the next test shows; the
    // other 10 ms go on waiting for the list to be empty. Loading before that would risk mixing
    // the old entry into the saved list.
    EXPECT_DOUBLE_EQ(time_.NowMs() - before, 10 + 100);
    EXPECT_EQ(player_->Entries(),
              (std::vector<std::string>{"/music/1.mp3", "/music/2.mp3", "/music/3.mp3"}));
    // The insert on air plays to its end.
    EXPECT_EQ(player_->OnAir(), "/music/jingle.mp3");
}

// A player that is gone cannot say whether its list is empty, so waiting for that could go on for
// ever. The clear is skipped, the load is still sent, and only the fixed 100 ms pass.
TEST_F(EndingTest, RestorePlayerPlaylistDoesNotWaitOnAPlayerThatCannotTell)
{
    player_->Vanish();
    const double before = time_.NowMs();
    RestorePlayerPlaylist(*player_, time_);
    EXPECT_EQ(player_->Commands(), (std::vector<std::string>{"AddFile " + folder_ + "winamp.m3u"}));
    EXPECT_DOUBLE_EQ(time_.NowMs() - before, 100);
}

} // namespace
} // namespace tessaril
