// The pieces around the now-playing monitor and the watchdogs, on virtual time with a real
// store and event log in a temporary folder, and a stand-in for the scheduler tick that runs
// the two monitor sections every 100 ms the way a pass does.
#pragma once

#include "engine/Monitor.hxx"
#include "engine/Watchdogs.hxx"
#include "jobs/LiveFeed.hxx"
#include "jobs/Switches.hxx"
#include "log/EventLog.hxx"
#include "rotation/NextItem.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/RootKeys.hxx"
#include "support/TestPlayer.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tessaril::testing
{

inline constexpr auto LM = Root::LocalMachine;

// Records the shutdown instead of doing it.
class FakeSystem final : public System
{
public:
    explicit FakeSystem(VirtualTime& time) : time_(time) {}
    bool ShutdownComputer() override
    {
        shutdowns_at.push_back(time_.Now());
        return true;
    }
    bool IsNtFamily() override { return true; }

    std::vector<DateTime> shutdowns_at;

private:
    VirtualTime& time_;
};

class MonitorFixture : public StoreFixture
{
protected:
    MonitorFixture() : StoreFixture("monitor") {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());

        player_ = MakeTestPlayer(time_, folder_);
        player_->SetCommandObserver([this](const std::string& command) {
            commands_.push_back({time_.NowMs(), command});
        });
        next_ = std::make_unique<NextItem>(*store_, time_, windows_, random_);
        switches_ = std::make_unique<Switches>(*store_, windows_, *next_, dialogs_);
        live_ = std::make_unique<LiveFeed>(*store_, windows_, *switches_, *player_, time_,
                                           [this] { return folder_; });
        log_ =
            std::make_unique<EventLog>(*store_, time_, [this] { return folder_ + "tessaril.log"; });
        watchdogs_ = std::make_unique<Watchdogs>(*store_, time_, *player_, windows_, system_,
                                                 [this] { ++program_ends_; });
        monitor_ = std::make_unique<Monitor>(time_, *player_, windows_, *live_, *log_, *watchdogs_);
    }
    void TearDown() override
    {
        tick_.reset();
        monitor_.reset();
        watchdogs_.reset();
        log_.reset();
        live_.reset();
        switches_.reset();
        next_.reset();
        player_.reset();
        StoreFixture::TearDown();
    }

    // The monitor's part of a scheduler pass: curttl is taken at the start of the pass except
    // during the shutdown countdown, then the clock and the monitor run.
    void Pass()
    {
        if (!watchdogs_->ShutdownCountdownRunning())
            windows_.jobs.curttl.SetText(windows_.jobs.lblplay.Text());
        monitor_->ClockAndDate();
        monitor_->NowPlayingMonitor();
        RecordBanner();
    }
    void StartTick()
    {
        tick_ = time_.CreateTimer([this] { Pass(); });
        tick_->SetInterval(100);
        tick_->Start();
    }

    // The Jobs window's banner each time it changed, as seen by the passes: its text, or
    // "(hidden)".
    void RecordBanner()
    {
        const Label& banner = windows_.jobs.lbltimer;
        const std::string seen = banner.Visible() ? banner.Text() : "(hidden)";
        if (banners_.empty() || banners_.back() != seen)
            banners_.push_back(seen);
    }

    // When each command of that name went to the player, in milliseconds of virtual time.
    std::vector<double> CommandTimes(const std::string& name) const
    {
        std::vector<double> times;
        for (const auto& [at, command] : commands_)
            if (command == name)
                times.push_back(at);
        return times;
    }

    // The texts of the event log's lines, after the date, time and result.
    std::vector<std::string> LogTexts() const
    {
        std::vector<std::string> texts;
        std::ifstream in(dir_ / "tessaril.log", std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::size_t at = line.find(" | OK ");
            texts.push_back(at == std::string::npos ? line : line.substr(at + 6));
        }
        return texts;
    }

    void SetRoot(std::string_view name, std::string_view text)
    {
        store_->WriteValue(LM, keys::kTessaril, name, text);
    }

    // The live-feed mode as the live-feed job leaves it, without playing anything.
    void TurnLiveFeedOn()
    {
        for (MainWindowState* w : windows_.Main())
            w->Command12.SetEnabled(true);
    }

    VirtualTime time_{{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0}};
    MainWindows windows_;
    RandomNumbers random_{1};
    ScriptedDialogs dialogs_;
    FakeSystem system_{time_};
    int program_ends_ = 0;
    std::unique_ptr<SimulatedPlayer> player_;
    std::vector<std::pair<double, std::string>> commands_;
    std::unique_ptr<NextItem> next_;
    std::unique_ptr<Switches> switches_;
    std::unique_ptr<LiveFeed> live_;
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<Watchdogs> watchdogs_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<Timer> tick_;
    std::vector<std::string> banners_;
};

} // namespace tessaril::testing
