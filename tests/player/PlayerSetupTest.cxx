/*
 * Runs PreparePlayer, the startup steps that check the player's settings, find or launch it and
 * judge its version, against a simulated player, scripted dialogs and a virtual clock. A test
 * scripts the player and the folder through the fixture, calls Prepare, then compares what was
 * recorded: window lines, bar targets, message boxes, log entries and commands to the player. The
 * clock is shared by the player, the steps and the recorder, so waits can be checked to the
 * millisecond. Fresh replaces the player, store and folder, so scripting has to follow it.
 */
#include "player/PlayerSetup.hxx"

#include "base/IniFile.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/RootKeys.hxx"
#include "store/SqliteStore.hxx"
#include "support/TempFolder.hxx"
#include "support/TestPlayer.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
constexpr auto LM = Root::LocalMachine;

// The startup window as the steps see it: its lines and every bar target, with the virtual
// time at which each came.
class RecordingProgress : public StartupProgress
{
public:
    // The clock is held by reference and has to outlive the recorder.
    explicit RecordingProgress(VirtualTime& time) : time_(time) {}
    void AddLine(std::string_view line) override { lines.emplace_back(line); }
    void AdvanceProgress(std::int16_t percent) override
    {
        // Both lists grow together, so entry i of times_ms is the moment at which entry i of
        // percents was set.
        percents.push_back(percent);
        times_ms.push_back(time_.NowMs());
    }
    void Repaint() override { ++repaints; }
    // The clock is left alone, so times recorded after a reset still count from the clock's own
    // start.
    void Reset()
    {
        lines.clear();
        percents.clear();
        times_ms.clear();
        repaints = 0;
    }

    std::vector<std::string> lines;
    std::vector<int> percents;
    std::vector<double> times_ms;
    int repaints = 0;

private:
    VirtualTime& time_;
};

// The defaulted comparison covers text and flag, so a test can compare the whole log at once and
// notice an extra entry as well as a missing one.
struct LogLine {
    std::string text;
    bool ok;
    bool operator==(const LogLine&) const = default;
};

class PlayerSetupTest : public ::testing::Test
{
protected:
    void SetUp() override { Fresh(); }
    // Player and store are let go before the folder is removed, because the store's database lies
    // in it. Fresh calls this too, the first time with both pointers still null, where reset does
    // nothing.
    void TearDown() override
    {
        player_.reset();
        store_.reset();
        temp_.Remove();
    }

    // A new folder, store and running player, and nothing recorded; the clock runs on.
    void Fresh()
    {
        // Clearing comes first so that the old store is closed before temp_ gets a new folder. The
        // assertions below return from Fresh alone, which is why it has to be a void function.
        TearDown();
        progress_.Reset();
        dialogs_.ClearRecords();
        log_.clear();
        ASSERT_TRUE(temp_.Make("setup"));
        folder_ = temp_.Slashed();
        store_ = testing::OpenTestStore(temp_.Path() / "store.db");
        ASSERT_NE(store_, nullptr);
        player_ = testing::MakeTestPlayer(time_, folder_);
        player_->InstallProgramFile();
        // The bar as it stood when each box came up.
        dialogs_.SetBoxObserver([this](const BoxRecord&) {
            // Reading the last target while the box is up shows that the bar had moved before the
            // box appeared, an order the finished list could not prove. A value of -1 means that
            // no target had been set yet.
            bar_at_box_ = progress_.percents.empty() ? -1 : progress_.percents.back();
        });
    }

    PlayerSetupResult Prepare()
    {
        return PreparePlayer(*store_, *player_, time_, dialogs_, progress_,
                             [this](std::string_view text, bool ok) {
                                 // The text is copied because a string_view need not stay valid
                                 // after the callback returns.
                                 log_.push_back({std::string(text), ok});
                             });
    }

    std::string Ini() const { return folder_ + "winamp.ini"; }
    // Binary mode keeps "\r\n" as written. The temporary stream closes at the end of the
    // statement, so the file is complete before Prepare reads it.
    void WriteIni(const std::string& text) const { std::ofstream(Ini(), std::ios::binary) << text; }
    // A missing file reads as an empty string here, so a test that expects no file has to ask the
    // file system instead.
    std::string ReadIni() const
    {
        std::ifstream in(Ini(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool HasLine(std::string_view line) const
    {
        return std::find(progress_.lines.begin(), progress_.lines.end(), line) !=
               progress_.lines.end();
    }

    testing::TempFolder temp_;
    std::string folder_;
    std::unique_ptr<SqliteStore> store_;
    VirtualTime time_;
    std::unique_ptr<SimulatedPlayer> player_;
    ScriptedDialogs dialogs_;
    // Declared after time_, whose reference it keeps, so it is also destroyed before the clock.
    RecordingProgress progress_{time_};
    std::vector<LogLine> log_;
    // The starting value -2 stands for no box seen since the fixture was built, which keeps it
    // apart from the observer's -1.
    int bar_at_box_ = -2;
};

TEST_F(PlayerSetupTest, BadAutoscrollClosesTheRunningPlayerCorrectsItAndLaunchesAgain)
{
    // The same bad value stands in a second section, so a correction that matched the key without
    // its section would show up in the file comparison below.
    WriteIni("[Winamp]\r\nplaylist_x=12\r\nautoscrollname=3\r\n[Other]\r\nautoscrollname=3\r\n");
    // A window that comes 1000 ms after the launch takes four rounds of 250 ms, which gives the
    // bar targets 43, 46, 49 and 52.
    player_->SetLaunchDelayMs(1000);

    EXPECT_EQ(Prepare(), PlayerSetupResult::Ready);

    EXPECT_EQ(progress_.lines, (std::vector<std::string>{
                                   "Checking for Winamp settings...", "Found bad settings !",
                                   "Correcting...", "Done !", "Searching for Winamp...",
                                   "Attempting to launch Winamp...", "Found Winamp version 2.05"}));
    EXPECT_EQ(player_->Commands(), (std::vector<std::string>{"ClosePlayer", "LaunchPlayer"}));
    // Only the key of the Winamp section changes; every other line stays as it was.
    EXPECT_EQ(ReadIni(),
              "[Winamp]\r\nplaylist_x=12\r\nautoscrollname=1\r\n[Other]\r\nautoscrollname=3\r\n");
    // 600 ms after the correction, 50 ms searching, 500 ms before the launch, then rounds of
    // 250 ms until the window is there one second after the launch.
    EXPECT_EQ(progress_.percents, (std::vector<int>{15, 40, 43, 46, 49, 52, 90}));
    // Absolute times work here because the clock is new with the fixture and nothing has run on it
    // before. The last target comes at 600 + 50 + 500 + 1000 = 2150 ms.
    EXPECT_DOUBLE_EQ(progress_.times_ms.front(), 600);
    EXPECT_DOUBLE_EQ(progress_.times_ms.back(), 600 + 50 + 500 + 1000);
    EXPECT_TRUE(dialogs_.Boxes().empty());
    EXPECT_TRUE(log_.empty());
}

TEST_F(PlayerSetupTest, GoodOrMissingAutoscrollIsLeftAlone)
{
    // The values 1 and 2, an empty value, a missing key, the bad value in another section and a
    // missing file all count as nothing to correct.
    static constexpr struct {
        const char* ini; // nullptr: no settings file at all, as with MPD
    } cases[] = {
        {"[Winamp]\r\nautoscrollname=2\r\n"}, {"[Winamp]\r\nautoscrollname=1\r\n"},
        {"[Winamp]\r\nother=3\r\n"},          {"[Other]\r\nautoscrollname=3\r\n"},
        {"[Winamp]\r\nautoscrollname=\r\n"},  {nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "(no file)");
        // Fresh has to run before WriteIni, since it changes folder_, from which the path of the
        // settings file is built.
        Fresh();
        if (c.ini)
            WriteIni(c.ini);

        EXPECT_EQ(Prepare(), PlayerSetupResult::Ready);

        EXPECT_EQ(progress_.lines, (std::vector<std::string>{"Checking for Winamp settings...",
                                                             "Searching for Winamp...",
                                                             "Found Winamp version 2.05"}));
        EXPECT_TRUE(player_->Commands().empty());
        // The player is already running, so the bar stops at 15; the targets from 40 upwards
        // belong to the launch.
        EXPECT_EQ(progress_.percents, (std::vector<int>{15}));
        EXPECT_EQ(progress_.repaints, 1);
        if (c.ini)
            EXPECT_EQ(ReadIni(), c.ini);
        else
            EXPECT_FALSE(fs::exists(Ini()));
    }
}

TEST_F(PlayerSetupTest, MissingProgramFileAborts)
{
    // Without a stored setting the abort is logged, and so it is for an unknown word; "no" turns
    // logging off in either case of letters.
    static constexpr struct {
        const char* logevents; // nullptr: not stored
        bool logged;
    } cases[] = {
        {nullptr, true}, {"yes", true}, {"maybe", true}, {"no", false}, {"NO", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logevents ? c.logevents : "(missing)");
        Fresh();
        if (c.logevents)
            store_->WriteValue(LM, keys::kTessaril, keys::root::kLogevents, c.logevents);
        fs::remove(player_->ProgramFile());
        // With the player still running the search would succeed and no launch would be tried, so
        // the missing program file would not matter.
        player_->Vanish();

        EXPECT_EQ(Prepare(), PlayerSetupResult::Abort);

        // At least two lines are needed, because the unsigned size() - 2 below would wrap round on
        // a shorter list.
        ASSERT_GE(progress_.lines.size(), 2u);
        EXPECT_EQ(progress_.lines.back(), "WINAMP.EXE not found !");
        EXPECT_EQ(progress_.lines[progress_.lines.size() - 2], "Attempting to launch Winamp...");
        ASSERT_EQ(dialogs_.Boxes().size(), 1u);
        const BoxRecord& box = dialogs_.Boxes()[0];
        EXPECT_EQ(box.title, "Error !");
        EXPECT_EQ(box.text,
                  "Could not find executable WINAMP.EXE. Make sure you have Winamp2 installed.");
        EXPECT_EQ(box.icon, BoxIcon::Critical);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        EXPECT_EQ(bar_at_box_, 100);
        EXPECT_TRUE(player_->Commands().empty()); // never launched
        if (c.logged)
            EXPECT_EQ(log_, (std::vector<LogLine>{{"Tessaril Startup", false}}));
        else
            EXPECT_TRUE(log_.empty());
    }
}

TEST_F(PlayerSetupTest, LinesAndBoxesNameThePlayerItGives)
{
    // This takes the place of the Winamp-named player from SetUp but keeps its folder and store.
    player_ = testing::MakeTestPlayer<testing::MpdNamedPlayer>(time_, folder_);
    EXPECT_EQ(Prepare(), PlayerSetupResult::Ready);
    ASSERT_GE(progress_.lines.size(), 3u);
    EXPECT_EQ(progress_.lines[0], "Checking for MPD settings...");
    EXPECT_EQ(progress_.lines[1], "Searching for MPD...");
    EXPECT_EQ(progress_.lines.back(), "Found MPD version " + player_->PlayerVersion());

    // Only the recorder is reset for the second run; Fresh would bring back the Winamp-named
    // player.
    progress_.Reset();
    // std::filesystem::remove returns false for a file that is not there, so this line needs no
    // check first.
    fs::remove(player_->ProgramFile());
    player_->Vanish();
    EXPECT_EQ(Prepare(), PlayerSetupResult::Abort);
    EXPECT_EQ(progress_.lines,
              (std::vector<std::string>{"Checking for MPD settings...", "Searching for MPD...",
                                        "Attempting to launch MPD...", "mpd not found !"}));
    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    EXPECT_EQ(dialogs_.Boxes()[0].text,
              "Could not find executable mpd. Make sure you have mpd installed.");
}

// A player that names a version of its own (MPD's "0.23.12") shows that in the line, while the
// gates still judge the level its version number gives.
class OwnVersionPlayer final : public testing::MpdNamedPlayer
{
public:
    using MpdNamedPlayer::MpdNamedPlayer;
    std::string ShownVersion() override { return "0.23.12"; }
};

TEST_F(PlayerSetupTest, TheLineNamesThePlayersOwnVersionAndTheGatesItsLevel)
{
    // 0x2095 passes and 0x1690 is refused, though both runs show the same version text, so the
    // decision cannot come from that text.
    static constexpr struct {
        long level;
        PlayerSetupResult result;
        const char* last_line;
    } cases[] = {
        {0x2095, PlayerSetupResult::Ready, "Found MPD version 0.23.12"},
        {0x1690, PlayerSetupResult::Abort, "Aborting Tessaril startup."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        player_ = testing::MakeTestPlayer<OwnVersionPlayer>(time_, folder_);
        player_->SetVersionNumber(c.level);
        progress_.Reset();
        dialogs_.ClearRecords();
        EXPECT_EQ(Prepare(), c.result);
        ASSERT_GE(progress_.lines.size(), 3u);
        EXPECT_EQ(progress_.lines[2], "Found MPD version 0.23.12");
        EXPECT_EQ(progress_.lines.back(), c.last_line);
    }
}

// Seventeen rounds of 250 ms make 4250 ms: a window due after 4000 ms is found in round 16, one
// due after 5000 ms is given up. A launch that fails outright waits just as long and differs in
// its box.
TEST_F(PlayerSetupTest, LaunchWaitsAtMostSeventeenRounds)
{
    static constexpr struct {
        const char* name;
        long long launch_delay_ms; // negative: the window never comes
        bool launch_fails;
        PlayerSetupResult result;
        const char* box_title; // nullptr: no box
        const char* box_text;
        int rounds;
    } cases[] = {
        {"up at once", 0, false, PlayerSetupResult::Ready, nullptr, nullptr, 0},
        {"up within the wait", 4000, false, PlayerSetupResult::Ready, nullptr, nullptr, 16},
        {"up only after 5 s", 5000, false, PlayerSetupResult::Abort, "Unknown error !",
         "Could not launch or connect to Winamp. Perhaps Winamp takes too long to load. Try "
         "again when Winamp is loaded.",
         17},
        {"never up", -1, false, PlayerSetupResult::Abort, "Unknown error !",
         "Could not launch or connect to Winamp. Perhaps Winamp takes too long to load. Try "
         "again when Winamp is loaded.",
         17},
        {"launch fails", 0, true, PlayerSetupResult::Abort, "Error !",
         "Could not launch or connect to Winamp. Make sure it is properly installed and under "
         "version 3.",
         17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        player_->Vanish();
        player_->SetLaunchDelayMs(c.launch_delay_ms);
        player_->FailLaunch(c.launch_fails);
        // The clock runs on through Fresh, so the time spent is measured from here and not from
        // zero.
        const double start_ms = time_.NowMs();

        EXPECT_EQ(Prepare(), c.result);

        std::vector<int> expected{15, 40};
        // Each round adds 3 to 40. Sixteen rounds reach 88 before success sets 90; seventeen reach
        // 91 before failure sets 100.
        for (int r = 1; r <= c.rounds; ++r)
            expected.push_back(40 + 3 * r);
        expected.push_back(c.box_title ? 100 : 90);
        EXPECT_EQ(progress_.percents, expected);
        // The window that comes after 4000 ms costs 50 + 500 + 16 * 250 = 4550 ms, and a failure
        // 4800 ms. No settings file is written, so the 600 ms of a correction are absent.
        EXPECT_DOUBLE_EQ(time_.NowMs() - start_ms, 50 + 500 + 250.0 * c.rounds);
        if (c.box_title) {
            EXPECT_EQ(progress_.lines.back(), "Could not launch Winamp !");
            ASSERT_EQ(dialogs_.Boxes().size(), 1u);
            EXPECT_EQ(dialogs_.Boxes()[0].title, c.box_title);
            EXPECT_EQ(dialogs_.Boxes()[0].text, c.box_text);
            EXPECT_EQ(dialogs_.Boxes()[0].icon, BoxIcon::Critical);
            EXPECT_EQ(bar_at_box_, 100);
            EXPECT_EQ(log_, (std::vector<LogLine>{{"Tessaril Startup", false}}));
        } else {
            EXPECT_EQ(progress_.lines.back(), "Found Winamp version 2.05");
            EXPECT_TRUE(dialogs_.Boxes().empty());
            EXPECT_TRUE(log_.empty());
        }
    }
}

TEST_F(PlayerSetupTest, VersionDecidesBetweenReadySilentAndAbort)
{
    // The expected lines come from a function because a constexpr table cannot hold a vector that
    // owns heap memory; a lambda without captures converts to the plain function pointer. 5813 is
    // 0x16B5, below the 0x2000 that is still accepted, while 0 gets a result of its own, Silent.
    static constexpr struct {
        long number;
        const char* logevents; // nullptr: not stored
        PlayerSetupResult result;
        std::vector<const char*> (*tail)();
        bool logged_ok;
        bool logged_failed;
    } cases[] = {
        {0x2000, nullptr, PlayerSetupResult::Ready,
         [] { return std::vector<const char*>{"Found Winamp version 2.00"}; }, false, false},
        {5813, nullptr, PlayerSetupResult::Abort,
         [] {
             return std::vector<const char*>{"Found Winamp version 1.69",
                                             "ERROR ! Winamp version too old !",
                                             "Aborting Tessaril startup."};
         },
         false, true},
        {5813, "no", PlayerSetupResult::Abort,
         [] {
             return std::vector<const char*>{"Found Winamp version 1.69",
                                             "ERROR ! Winamp version too old !",
                                             "Aborting Tessaril startup."};
         },
         false, false},
        {0, nullptr, PlayerSetupResult::Silent,
         [] {
             return std::vector<const char*>{"Found Winamp version 0.",
                                             "ERROR ! Could Not Start Winamp !",
                                             "Starting Tessaril Anyway..."};
         },
         true, false},
        {0, "YES", PlayerSetupResult::Silent,
         [] {
             return std::vector<const char*>{"Found Winamp version 0.",
                                             "ERROR ! Could Not Start Winamp !",
                                             "Starting Tessaril Anyway..."};
         },
         true, false},
        // Only an exact "yes" logs the start without a player; an abort is logged unless "no".
        {0, "maybe", PlayerSetupResult::Silent,
         [] {
             return std::vector<const char*>{"Found Winamp version 0.",
                                             "ERROR ! Could Not Start Winamp !",
                                             "Starting Tessaril Anyway..."};
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + (c.logevents ? c.logevents : "(missing)"));
        Fresh();
        player_->SetVersionNumber(c.number);
        if (c.logevents)
            store_->WriteValue(LM, keys::kTessaril, keys::root::kLogevents, c.logevents);

        EXPECT_EQ(Prepare(), c.result);

        const std::vector<const char*> tail = c.tail();
        // Guards the unsigned subtraction in the loop, which would wrap round if fewer lines had
        // come than are expected.
        ASSERT_GE(progress_.lines.size(), tail.size());
        // The lines are matched from the end: with five recorded and three expected, i = 0
        // compares index 2.
        for (std::size_t i = 0; i < tail.size(); ++i)
            EXPECT_EQ(progress_.lines[progress_.lines.size() - tail.size() + i], tail[i]);
        std::vector<LogLine> expected_log;
        if (c.logged_ok)
            expected_log.push_back({"Tessaril Startup", true});
        if (c.logged_failed)
            expected_log.push_back({"Tessaril Startup", false});
        EXPECT_EQ(log_, expected_log);
        // Only the abort shows a box; the silent start reports through the window's lines and, if
        // enabled, the log.
        if (c.result == PlayerSetupResult::Abort) {
            ASSERT_EQ(dialogs_.Boxes().size(), 1u);
            EXPECT_EQ(dialogs_.Boxes()[0].title, "Error !");
            EXPECT_EQ(dialogs_.Boxes()[0].text,
                      "The version of Winamp you're running is too old. Tessaril requires at "
                      "least Winamp version 2.0 to run.");
            EXPECT_EQ(bar_at_box_, 100);
        } else {
            EXPECT_TRUE(dialogs_.Boxes().empty());
        }
        // Ready leaves the bar at 15, as the player was running and nothing was launched; both
        // other results fill it to 100.
        EXPECT_EQ(progress_.percents.back(), c.result == PlayerSetupResult::Ready ? 15 : 100);
    }
}

} // namespace
} // namespace tessaril
