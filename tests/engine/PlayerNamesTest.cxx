// A player under other names than Winamp's: the monitor's lines and the watchdogs' banners name
// it, and the watchdogs still recognise the monitor's line for a stopped player, since both are
// made from the same names.
#include "MonitorFixture.hxx"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaril::testing
{
namespace
{

class MpdNamesTest : public MonitorFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MonitorFixture::SetUp());
        // The modules that hold the player are built again around the renamed one.
        monitor_.reset();
        watchdogs_.reset();
        live_.reset();
        player_ = MakeTestPlayer<MpdNamedPlayer>(time_, folder_);
        player_->SetCommandObserver([this](const std::string& command) {
            commands_.push_back({time_.NowMs(), command});
        });
        live_ = std::make_unique<LiveFeed>(*store_, windows_, *switches_, *player_, time_,
                                           [this] { return folder_; });
        watchdogs_ = std::make_unique<Watchdogs>(*store_, time_, *player_, windows_, system_,
                                                 [this] { ++program_ends_; });
        monitor_ = std::make_unique<Monitor>(time_, *player_, windows_, *live_, *log_, *watchdogs_);
    }
};

TEST_F(MpdNamesTest, StoppedLineNamesThePlayerAndTheSilenceWatchdogKnowsIt)
{
    windows_.jobs.silencedet.SetText("5");
    player_->UserAdd("/m/a.mp3");
    StartTick();
    time_.Run(300);
    EXPECT_EQ(windows_.jobs.lblplay.Text(), "MPD is stopped.");
    time_.Run(5000);
    EXPECT_EQ(CommandTimes("StartPlay"), (std::vector<double>{5100}));
}

TEST_F(MpdNamesTest, DisconnectedLineAndAutoStartBannersNameThePlayer)
{
    windows_.jobs.autostart.SetText("yes");
    player_->Vanish();
    StartTick();
    time_.Run(300);
    EXPECT_EQ(windows_.jobs.lblplay.Text(), "Disconnected from MPD. Start MPD to reconnect.");
    time_.Run(10'000);
    ASSERT_GE(banners_.size(), 7u);
    EXPECT_EQ(banners_[1], "Starting MPD in 5 seconds...");
    EXPECT_EQ(banners_[6], "Starting MPD...");
    EXPECT_EQ(CommandTimes("LaunchPlayer"), (std::vector<double>{6100}));
    // Up again and stopped: the watchdog has seen the line it waits for and stood down.
    EXPECT_EQ(windows_.jobs.lblplay.Text(), "MPD is stopped.");
    EXPECT_FALSE(watchdogs_->timerstartwinamp().Active());
}

} // namespace
} // namespace tessaril::testing
