/*
 * Checks what entering and leaving the live feed mode does to the switches, the buttons, the
 * stored values and the player. Starting notes the state of the jingle and song switches in the
 * store, turns both off, locks buttons and replaces the player's list with the stream. Ending
 * unlocks the buttons and sets the two switches from the noted values. The tests drive the mode
 * through live_, then compare window fields, stored values and the simulated player's recorded
 * commands, on virtual time.
 */
#include "jobs/LiveFeed.hxx"

#include "LiveFeedFixture.hxx"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
constexpr auto LM = Root::LocalMachine;
// The text after "title=" must stay the same as the one searched for in the player's window title
// below.
const std::string kStream = "line://title=Tessaril_Scheduled_Live_Feed";

class LiveFeedTest : public testing::LiveFeedFixture
{
protected:
    LiveFeedTest() : LiveFeedFixture("live", TimeOfDay::Hms(20, 0, 0)) {}

    std::string Root(std::string_view name)
    {
        // The fallback keeps a value that was never written apart from a saved "on" or "off".
        return store_->ReadValue(LM, keys::kTessaril, name, "(missing)");
    }

    // The eight buttons kept out of reach during the mode, then the three "Stop live feed"
    // buttons and the three jobs switches.
    void ExpectLocked(bool locked)
    {
        // Command4 and Command5 on three windows make six of the eight buttons; Command6 on the
        // jingle and song windows adds the other two. Command12 runs the opposite way, being
        // usable during the mode.
        for (MainWindowState* w : windows_.Main()) {
            EXPECT_EQ(w->Command4.Enabled(), !locked) << w->Name();
            EXPECT_EQ(w->Command5.Enabled(), !locked) << w->Name();
            EXPECT_EQ(w->Command12.Enabled(), locked) << w->Name();
            EXPECT_TRUE(w->Command3.Enabled()) << w->Name();
        }
        EXPECT_EQ(windows_.jingles.Command6.Enabled(), !locked);
        EXPECT_EQ(windows_.hvr.Command6.Enabled(), !locked);
        EXPECT_TRUE(windows_.jobs.Command6.Enabled());
        EXPECT_EQ(live_->IsLiveFeedOn(), locked);
    }
};

TEST_F(LiveFeedTest, ModeIsOffAtStart)
{
    ExpectLocked(false);
}

TEST_F(LiveFeedTest, SavesSwitchesPlaysTheStreamAndStopGivesThePlaylistBack)
{
    // One switch is on and the other off, so a mix-up of the two saved values would show.
    switches_->EnableJingles();
    switches_->DisableSongs();
    for (const char* song : {"/music/a.mp3", "/music/b.mp3", "/music/c.mp3"})
        player_->UserAdd(song);
    player_->UserPlay();
    // Drops what the setup recorded, because the whole command list is compared below.
    player_->ClearCommands();

    const double started = time_.NowMs();
    live_->StartLiveFeed(kStream);
    EXPECT_EQ(Root(keys::root::kJngstat), "on");
    EXPECT_EQ(Root(keys::root::kHvrstat), "off");
    EXPECT_EQ(windows_.jingles.switch_field.Text(), "stop");
    EXPECT_EQ(windows_.hvr.switch_field.Text(), "stop");
    // The mode turns the ordinary switch off, stored value included, so the earlier "on" survives
    // in kJngstat alone.
    EXPECT_EQ(store_->ReadValue(LM, keys::kJingles, keys::rotation::kEnabled, ""), "no");
    ExpectLocked(true);
    // The list has to be written out before it is cleared, or there would be nothing to give back.
    EXPECT_EQ(player_->Commands(), (std::vector<std::string>{"WritePlaylist", "ClearPlaylist",
                                                             "AddFile " + kStream, "StartPlay"}));
    EXPECT_DOUBLE_EQ(time_.NowMs() - started, 250);
    EXPECT_EQ(player_->PlayerWindowTitle().value_or("").find("Tessaril_Scheduled_Live_Feed") !=
                  std::string::npos,
              true)
        << player_->PlayerWindowTitle().value_or("(none)");

    time_.Run(600'000); // 20:10:00 and a little
    player_->ClearCommands();
    // The button is the same on all three windows; whichever is clicked frees all of them.
    live_->StopLiveFeedCommand();
    ExpectLocked(false);
    EXPECT_EQ(windows_.jingles.switch_field.Text(), "");
    // Songs were off before the mode, so ending it must not turn them on.
    EXPECT_EQ(windows_.hvr.switch_field.Text(), "stop");
    EXPECT_EQ(windows_.jobs.Command4.Text(), "Jingles : ON");
    EXPECT_EQ(windows_.hvr.Command5.Text(), "HVR : OFF");
    // The jingle countdown starts again from the moment the mode ended.
    EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), "20:15:00");
    EXPECT_EQ(player_->Commands(),
              (std::vector<std::string>{"StopPlay", "ClearPlaylist",
                                        "AddFile " + folder_ + "winamp.m3u", "StartPlay"}));
    // The single AddFile of the saved list brings back the three songs in their old order.
    EXPECT_EQ(player_->Entries(),
              (std::vector<std::string>{"/music/a.mp3", "/music/b.mp3", "/music/c.mp3"}));
    EXPECT_EQ(player_->PlayState(), 1);
}

TEST_F(LiveFeedTest, SecondLiveJobLeavesBothSwitchesOff)
{
    switches_->EnableJingles();
    switches_->EnableSongs();
    live_->StartLiveFeed(kStream);
    EXPECT_EQ(Root(keys::root::kJngstat), "on");
    EXPECT_EQ(Root(keys::root::kHvrstat), "on");
    // The first start has already turned both switches off, so the second one notes "off" over the
    // saved "on".
    live_->StartLiveFeed(kStream);
    EXPECT_EQ(Root(keys::root::kJngstat), "off");
    EXPECT_EQ(Root(keys::root::kHvrstat), "off");
    ExpectLocked(true);

    // One end is enough after two starts; the starts are not counted.
    live_->EndLiveFeed();
    ExpectLocked(false);
    EXPECT_EQ(windows_.jingles.switch_field.Text(), "stop");
    EXPECT_EQ(windows_.hvr.switch_field.Text(), "stop");
    EXPECT_EQ(store_->ReadValue(LM, keys::kHVRSongs, keys::rotation::kEnabled, ""), "no");
}

TEST_F(LiveFeedTest, EndRestoresOnlyWhatWasSavedExactlyAsOn)
{
    // An empty field means on and "stop" means off. A missing value counts as on, while "On", "on
    // " with a trailing space and an empty value do not.
    static constexpr struct {
        const char* jngstat; // nullptr: missing
        const char* hvrstat;
        const char* jingles_after;
        const char* hvr_after;
    } cases[] = {
        {"on", "on", "", ""},       {"On", "on", "stop", ""},    {"off", "ON", "stop", "stop"},
        {nullptr, nullptr, "", ""}, {"on ", "", "stop", "stop"},
    };
    for (const auto& c : cases) {
        // Both switches start each row off, so an empty field afterwards can only come from
        // EndLiveFeed.
        switches_->DisableJingles();
        switches_->DisableSongs();
        // Without this, the row with missing values would find those of the row before.
        store_->DeleteValue(LM, keys::kTessaril, keys::root::kJngstat);
        store_->DeleteValue(LM, keys::kTessaril, keys::root::kHvrstat);
        if (c.jngstat)
            store_->WriteValue(LM, keys::kTessaril, keys::root::kJngstat, c.jngstat);
        if (c.hvrstat)
            store_->WriteValue(LM, keys::kTessaril, keys::root::kHvrstat, c.hvrstat);
        // No start comes first: the outcome rests on the stored values alone.
        live_->EndLiveFeed();
        const std::string label = std::string(c.jngstat ? c.jngstat : "missing") + " / " +
                                  (c.hvrstat ? c.hvrstat : "missing");
        EXPECT_EQ(windows_.jingles.switch_field.Text(), c.jingles_after) << label;
        EXPECT_EQ(windows_.hvr.switch_field.Text(), c.hvr_after) << label;
    }
}

TEST_F(LiveFeedTest, WithoutTheSavedPlaylistStopStillStartsPlay)
{
    player_->UserAdd("/music/a.mp3");
    player_->FailWritePlaylist(true);
    live_->StartLiveFeed(kStream);
    // If a list file existed, stopping would add it and the commands expected below would differ.
    ASSERT_FALSE(fs::exists(folder_ + "winamp.m3u"));
    player_->ClearCommands();
    live_->StopLiveFeedCommand();
    EXPECT_EQ(player_->Commands(),
              (std::vector<std::string>{"StopPlay", "ClearPlaylist", "StartPlay"}));
    EXPECT_TRUE(player_->Entries().empty());
    ExpectLocked(false);
}

TEST_F(LiveFeedTest, ModeIsEnteredWithoutAPlayer)
{
    // With the player gone, the switches and button locks must still change both ways.
    player_->Vanish();
    live_->StartLiveFeed(kStream);
    ExpectLocked(true);
    EXPECT_EQ(windows_.jingles.switch_field.Text(), "stop");
    live_->EndLiveFeed();
    ExpectLocked(false);
}

} // namespace
} // namespace tessaril
