/*
 * Runs the silence detector, the player's auto-start and the shutdown countdown through simulated
 * time, and checks their banners, their timers and the times at which commands go out. A typical
 * test fills in settings on the jobs window, calls StartTick and moves the clock on with
 * time_.Run, whose milliseconds add up over the test. The pass at 100 ms arms a watchdog and its
 * events follow at 1100, 2100 and so on, so the expected command times end in 100. The countdowns
 * share one count and one banner, so the last tests start a shutdown while a watchdog is busy.
 */
#include "MonitorFixture.hxx"

#include "engine/Notices.hxx"
#include "store/RootKeys.hxx"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tessaril::testing
{
namespace
{

using Texts = std::vector<std::string>;

class WatchdogsTest : public MonitorFixture
{
protected:
    // A hidden banner is checked for its text too, so a countdown that ends has to clear the text
    // as well as hide it.
    void ExpectBannersOnAll(bool visible, const std::string& text)
    {
        for (MainWindowState* w : windows_.Main()) {
            EXPECT_EQ(w->lbltimer.Visible(), visible) << w->Name();
            EXPECT_EQ(w->lbltimer.Text(), text) << w->Name();
        }
    }
};

TEST_F(WatchdogsTest, SilenceDetectorCountsDownThenSendsPlay)
{
    // Five counts, armed at 100 ms: the event at 1100 shows 4, the one at 2100 shows 3 and the one
    // at 5100 sends the command. After Run(2500) the banner therefore stands at 3.
    windows_.jobs.silencedet.SetText("5");
    player_->UserAdd("/m/a.mp3");
    StartTick();
    time_.Run(2500); // armed by the pass at 100 ms; events from 1100 ms
    ExpectBannersOnAll(true, "Will start playing in 3 seconds...");
    time_.Run(5000);

    // The whole sequence is compared, from the empty banner at arming to the hiding at the end, so
    // a skipped or repeated second would fail here.
    EXPECT_EQ(banners_,
              (Texts{"", "Will start playing in 4 seconds...", "Will start playing in 3 seconds...",
                     "Will start playing in 2 seconds...", "Will start playing in 1 seconds...",
                     "Sending 'play' command...", "(hidden)"}));
    // Five seconds after the player was first seen stopped.
    EXPECT_EQ(CommandTimes("StartPlay"), (std::vector<double>{5100}));
    EXPECT_FALSE(watchdogs_->timersilen().Active());
    EXPECT_EQ(watchdogs_->TimerCount(), 0);
    EXPECT_EQ(player_->PlayState(), 1);
    ExpectBannersOnAll(false, "");
}

TEST_F(WatchdogsTest, PlayThatDoesNotStartCountsTheWholeSilenceAgain)
{
    windows_.jobs.silencedet.SetText("5");
    StartTick(); // an empty list: play cannot start
    time_.Run(40'000);

    const std::vector<double> tries = CommandTimes("StartPlay");
    // Stops the test if there were fewer than two tries, as tries[1] is read below.
    ASSERT_GE(tries.size(), 2u);
    // Sent at 5100, waited for until 15'100, counted down from five again and sent at 20'100.
    EXPECT_EQ(tries[0], 5100);
    // The ten-second wait, then a new count of five.
    EXPECT_EQ(tries[1] - tries[0], 15'000);
    EXPECT_TRUE(watchdogs_->timersilen().Active());
    // The eighth banner is already the first second of the new count: after the empty banner of
    // the second round it begins at 4 again, as the first round did.
    const Texts first_round(banners_.begin(), banners_.begin() + 8);
    EXPECT_EQ(first_round,
              (Texts{"", "Will start playing in 4 seconds...", "Will start playing in 3 seconds...",
                     "Will start playing in 2 seconds...", "Will start playing in 1 seconds...",
                     "Sending 'play' command...", "", "Will start playing in 4 seconds..."}));
}

TEST_F(WatchdogsTest, SilenceDetectorTurnedOffDuringItsWaitStopsAfterOneMoreCount)
{
    windows_.jobs.silencedet.SetText("5");
    // The configuration changed while the play command waits for play to begin.
    const std::unique_ptr<Timer> turn_off =
        time_.CreateTimer([this] { windows_.jobs.silencedet.SetText("0"); });
    // Fires once at 6000 ms, between the play command at 5100 and the end of its wait at 15'100.
    turn_off->SetSingleShot(true);
    turn_off->SetInterval(6000);
    turn_off->Start();
    StartTick();       // an empty list: play cannot start
    time_.Run(15'500); // the wait ends still stopped; the new count is 0
    EXPECT_EQ(CommandTimes("StartPlay"), (std::vector<double>{5100}));
    // The new count is 0, but the timer runs on until its next event, so the banner is still
    // visible.
    EXPECT_TRUE(watchdogs_->timersilen().Active());
    EXPECT_EQ(watchdogs_->TimerCount(), 0);
    EXPECT_TRUE(windows_.jobs.lbltimer.Visible());

    // The event in this second falls at 16'100 and takes the count from 0 to -1, where it stays.
    time_.Run(1000); // below 0: the detector gives up and the monitor does not arm it again
    EXPECT_FALSE(watchdogs_->timersilen().Active());
    EXPECT_EQ(watchdogs_->TimerCount(), -1);
    ExpectBannersOnAll(false, "");
    // A minute has room for several rounds of five counts and a ten-second wait, so a detector
    // armed again would show up as a second command.
    time_.Run(60'000);
    EXPECT_EQ(CommandTimes("StartPlay"), (std::vector<double>{5100}));
}

TEST_F(WatchdogsTest, PlayStartedByHandEndsTheSilenceCountdown)
{
    windows_.jobs.silencedet.SetText("30");
    player_->UserAdd("/m/a.mp3");
    StartTick();
    // The events at 1100 and 2100 have taken 30 down to 28 by now.
    time_.Run(3000);
    EXPECT_TRUE(watchdogs_->timersilen().Active());
    EXPECT_EQ(windows_.jobs.lbltimer.Text(), "Will start playing in 28 seconds...");

    // Play begins at 3000, between two events; the next ones fall at 3100 and 4100, and the
    // following Run reaches past both.
    player_->UserPlay();
    time_.Run(1500);
    EXPECT_FALSE(watchdogs_->timersilen().Active());
    EXPECT_EQ(watchdogs_->TimerCount(), 0);
    ExpectBannersOnAll(false, "");
    // The minute outlasts the 30 counts the detector was given, so a countdown that was merely
    // hidden would have sent its command by then.
    time_.Run(60'000);
    EXPECT_TRUE(CommandTimes("StartPlay").empty());
}

struct AutoplayCase {
    const char* autoplay; // nullptr: not stored
    bool plays;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. The null
// pointer is replaced first, because streaming a null const char* is undefined.
void PrintTo(const AutoplayCase& c, std::ostream* out)
{
    *out << "autoplay " << (c.autoplay ? c.autoplay : "(missing)");
}

class AutoStartTest : public WatchdogsTest, public ::testing::WithParamInterface<AutoplayCase>
{
};

TEST_P(AutoStartTest, LaunchesThePlayerAndAutoplayDecidesOnPlay)
{
    const AutoplayCase& c = GetParam();
    // With nullptr nothing is written, so the run meets a setting that is not stored.
    if (c.autoplay)
        SetRoot(keys::root::kAutoplay, c.autoplay);
    windows_.jobs.autostart.SetText("yes");
    player_->Vanish();
    StartTick();
    time_.Run(10'000);

    // The event at 1100 shows 5 and the one at 5100 shows 1, so the launch falls on 6100, six
    // seconds after arming.
    EXPECT_EQ(banners_,
              (Texts{"", "Starting Winamp in 5 seconds...", "Starting Winamp in 4 seconds...",
                     "Starting Winamp in 3 seconds...", "Starting Winamp in 2 seconds...",
                     "Starting Winamp in 1 seconds...", "Starting Winamp...", "(hidden)"}));
    EXPECT_EQ(CommandTimes("LaunchPlayer"), (std::vector<double>{6100}));
    // The player comes up stopped a second after its launch.
    EXPECT_EQ(CommandTimes("StartPlay"),
              c.plays ? std::vector<double>{7100} : std::vector<double>{});
    EXPECT_FALSE(watchdogs_->timerstartwinamp().Active());
    EXPECT_EQ(watchdogs_->TimerCount(), 0);
}

// Upper case counts as yes, and a missing value counts as no.
INSTANTIATE_TEST_SUITE_P(Autoplay, AutoStartTest,
                         ::testing::Values(AutoplayCase{"yes", true}, AutoplayCase{"YES", true},
                                           AutoplayCase{"no", false},
                                           AutoplayCase{nullptr, false}));

TEST_F(WatchdogsTest, FailedLaunchIsTriedAgainSixteenSecondsAfterItsWait)
{
    windows_.jobs.autostart.SetText("yes");
    player_->Vanish();
    player_->FailLaunch(true);
    StartTick();
    // The launch fails at 6100 and its wait ends at 16'100, so 400 ms later the new count still
    // stands untouched at 16.
    time_.Run(16'500);
    // Waited ten seconds for it, then a new count of 16, the banner shown empty.
    EXPECT_TRUE(watchdogs_->timerstartwinamp().Active());
    EXPECT_EQ(watchdogs_->TimerCount(), 16);
    EXPECT_TRUE(windows_.jobs.lbltimer.Visible());
    EXPECT_EQ(windows_.jobs.lbltimer.Text(), "");
    time_.Run(1000);
    EXPECT_EQ(windows_.jobs.lbltimer.Text(), "Starting Winamp in 15 seconds...");

    player_->FailLaunch(false);
    time_.Run(20'000);
    // Sixteen events after 16'100 give 32'100 for the second launch. Launching works again from
    // 17'500, well before that.
    EXPECT_EQ(CommandTimes("LaunchPlayer"), (std::vector<double>{6100, 32'100}));
    EXPECT_TRUE(player_->WindowShown());
    EXPECT_FALSE(watchdogs_->timerstartwinamp().Active());
    EXPECT_EQ(windows_.jobs.lblplay.Text(), "Winamp is stopped.");
}

TEST_F(WatchdogsTest, PlayerThatComesUpPlayingIsNotTakenAsUpAndIsLaunchedAgain)
{
    SetRoot(keys::root::kAutoplay, "yes");
    windows_.jobs.autostart.SetText("yes");
    player_->DeclareFile("/m/a.mp3", 600, "Artist", "Song");
    // The launched player starts playing on its own before it is ever seen stopped.
    player_->SetCommandObserver([this](const std::string& command) {
        commands_.push_back({time_.NowMs(), command});
        // The window is not shown at the first launch. The second one, at 32'100, finds the player
        // there and leaves it playing.
        if (command == "LaunchPlayer" && !player_->WindowShown()) {
            player_->ComeBack();
            player_->UserAdd("/m/a.mp3");
            player_->UserPlay();
        }
    });
    player_->Vanish();
    StartTick();
    time_.Run(17'500);
    EXPECT_EQ(windows_.jobs.lblplay.Text(), "Playing : Artist - Song [10:00]");
    // Only the stopped line means "up": after the ten-second wait a new count of 16 begins.
    EXPECT_EQ(windows_.jobs.lbltimer.Text(), "Starting Winamp in 15 seconds...");
    EXPECT_TRUE(watchdogs_->timerstartwinamp().Active());

    time_.Run(20'000);
    EXPECT_EQ(CommandTimes("LaunchPlayer"), (std::vector<double>{6100, 32'100}));
    // Never taken as up, so autoplay does not come into it.
    EXPECT_TRUE(CommandTimes("StartPlay").empty());
    EXPECT_EQ(player_->PlayState(), 1);
}

TEST_F(WatchdogsTest, PlayerBackByItselfCancelsTheAutoStart)
{
    SetRoot(keys::root::kAutostart, "yes");
    SetRoot(keys::root::kSilencedet, "45");
    SetRoot(keys::root::kAutoplay, "yes");
    windows_.jobs.autostart.SetText("yes");
    player_->Vanish();
    StartTick();
    time_.Run(2500);
    EXPECT_TRUE(watchdogs_->timerstartwinamp().Active());
    // Emptied so that the "reset" found below must have been written after the player came back.
    windows_.jobs.reset.SetText("");

    // The player returns at 2500 and is noticed at 3100, before the launch due at 6100. Autoplay
    // still applies, so the play command goes out at 3100.
    player_->ComeBack();
    time_.Run(1000);
    EXPECT_FALSE(watchdogs_->timerstartwinamp().Active());
    EXPECT_EQ(windows_.jobs.reset.Text(), "reset");
    EXPECT_EQ(windows_.jobs.silencedet.Text(), "45");
    EXPECT_EQ(CommandTimes("StartPlay"), (std::vector<double>{3100}));
    EXPECT_TRUE(CommandTimes("LaunchPlayer").empty());
}

class ShutdownCountdownTest : public WatchdogsTest
{
protected:
    // What a shutdown job does to the countdown timer and the watchdog settings.
    void RunShutdownJob()
    {
        // Emptying these two settings is what Cancel later has to undo from the stored values.
        windows_.jobs.silencedet.SetText("");
        windows_.jobs.autostart.SetText("");
        // The first event comes after 100 ms and the banners then change once a second: 10 at
        // 1100, 1 at 10'100.
        watchdogs_->tmrshutdown().SetInterval(100);
        watchdogs_->tmrshutdown().Start();
    }
    void ExpectCancelButtons(bool visible)
    {
        for (MainWindowState* w : windows_.Main())
            EXPECT_EQ(w->cancelshutdown.Visible(), visible) << w->Name();
    }
};

TEST_F(ShutdownCountdownTest, ShutsDownElevenSecondsAfterTheJob)
{
    // A fixed wall clock lets the shutdown be checked to the millisecond: the job at 12:00:00
    // leads to a shutdown 11'100 ms later.
    time_.SetWallClock({{2010, 3, 5}, TimeOfDay::Hms(12, 0, 0), 0});
    StartTick();
    RunShutdownJob();
    time_.Run(1100);
    EXPECT_TRUE(watchdogs_->ShutdownCountdownRunning());
    ExpectBannersOnAll(true, "Will shut down 10 seconds...");
    ExpectCancelButtons(true);
    time_.Run(9000);
    ExpectBannersOnAll(true, "Will shut down 1 seconds...");
    // Stops at 11'099 ms, one short of the end, so that the next step alone must bring both the
    // shutdown and the end of the program.
    time_.Run(999);
    EXPECT_TRUE(system_.shutdowns_at.empty());
    EXPECT_EQ(program_ends_, 0);

    time_.Run(1);
    ASSERT_EQ(system_.shutdowns_at.size(), 1u);
    EXPECT_EQ(system_.shutdowns_at[0], (DateTime{{2010, 3, 5}, TimeOfDay::Hms(12, 0, 11), 100}));
    EXPECT_EQ(program_ends_, 1);
    ExpectBannersOnAll(true, "Shutting down...");
    // Five more seconds check that the countdown neither repeats its last step nor begins again.
    time_.Run(5000);
    EXPECT_EQ(system_.shutdowns_at.size(), 1u);
    EXPECT_EQ(program_ends_, 1);
}

TEST_F(ShutdownCountdownTest, CancelStopsItAndRestoresTheWatchdogs)
{
    SetRoot(keys::root::kAutostart, "yes");
    SetRoot(keys::root::kSilencedet, "30");
    StartTick();
    RunShutdownJob();
    // 10 is shown at 1100 and each second takes one off, so six seconds later 4 is shown.
    time_.Run(7100);
    ExpectBannersOnAll(true, "Will shut down 4 seconds...");
    windows_.jobs.reset.SetText("");

    watchdogs_->Cancel();
    EXPECT_FALSE(watchdogs_->ShutdownCountdownRunning());
    ExpectCancelButtons(false);
    ExpectBannersOnAll(false, "");
    EXPECT_EQ(windows_.jobs.autostart.Text(), "yes");
    EXPECT_EQ(windows_.jobs.silencedet.Text(), "30");
    EXPECT_EQ(windows_.jobs.reset.Text(), "reset");
    // Four seconds were left on the countdown, so twenty are ample for one that had merely been
    // hidden to reach its end.
    time_.Run(20'000);
    EXPECT_TRUE(system_.shutdowns_at.empty());
    EXPECT_EQ(program_ends_, 0);

    // A later shutdown job counts from the start again.
    RunShutdownJob();
    time_.Run(1100);
    ExpectBannersOnAll(true, "Will shut down 10 seconds...");
}

struct BusyWatchdogCase {
    const char* what;
    bool player_gone;
    double job_at_ms; // when the shutdown job runs
};

void PrintTo(const BusyWatchdogCase& c, std::ostream* out)
{
    *out << c.what;
}

class ShutdownWhileWatchdogsRunTest : public ShutdownCountdownTest,
                                      public ::testing::WithParamInterface<BusyWatchdogCase>
{
};

// A watchdog that went on counting would move the shared count past the countdown's zero, and
// the computer would never shut down; one that came to its end would cancel the shutdown.
TEST_P(ShutdownWhileWatchdogsRunTest, ShutdownStillComesElevenSecondsAfterTheJob)
{
    const BusyWatchdogCase& c = GetParam();
    // Both watchdogs are set in each case, and player_gone decides which one has work to do. The
    // list is empty, so a play command leaves the detector waiting.
    windows_.jobs.silencedet.SetText("5");
    windows_.jobs.autostart.SetText("yes");
    SetRoot(keys::root::kAutostart, "yes");
    // Launched at 6100, the player is due at 9100, in the middle of a countdown begun at 6500. The
    // auto-start would then come to its end while the shutdown is pending.
    player_->SetLaunchDelayMs(3000);
    if (c.player_gone)
        player_->Vanish();
    StartTick();
    time_.Run(c.job_at_ms);
    RunShutdownJob();
    time_.Run(11'099);
    EXPECT_TRUE(system_.shutdowns_at.empty());
    time_.Run(1);
    EXPECT_EQ(system_.shutdowns_at.size(), 1u);
    EXPECT_FALSE(watchdogs_->timersilen().Active());
    EXPECT_FALSE(watchdogs_->timerstartwinamp().Active());
}

// The times pick the phase: 3000 lies inside both countdowns, 5500 after the play command at 5100,
// and 6500 after the launch at 6100. Test names are built from the index because GoogleTest does
// not accept the spaces in the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Watchdogs, ShutdownWhileWatchdogsRunTest,
    ::testing::Values(BusyWatchdogCase{"silence countdown under way", false, 3000},
                      BusyWatchdogCase{"silence detector waiting for play", false, 5500},
                      BusyWatchdogCase{"auto-start countdown under way", true, 3000},
                      BusyWatchdogCase{"auto-start waiting for the player", true, 6500}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST_F(ShutdownCountdownTest, CancelWithNothingStoredFallsBack)
{
    // Both watchdogs are armed directly and no time runs, so no timer event can have stopped them
    // before the checks.
    watchdogs_->ArmAutoStart();
    watchdogs_->ArmSilenceDetector(20);
    RunShutdownJob();
    watchdogs_->Cancel();
    EXPECT_FALSE(watchdogs_->timersilen().Active());
    EXPECT_FALSE(watchdogs_->timerstartwinamp().Active());
    EXPECT_FALSE(watchdogs_->tmrshutdown().Active());
    // With no stored values to bring back, the settings emptied by the job become "no" and "0"
    // instead of staying empty.
    EXPECT_EQ(windows_.jobs.autostart.Text(), "no");
    EXPECT_EQ(windows_.jobs.silencedet.Text(), "0");
}

} // namespace
} // namespace tessaril::testing
