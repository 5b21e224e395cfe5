#include "engine/Watchdogs.hxx"

#include "base/Text.hxx"
#include "engine/Notices.hxx"
#include "store/RootKeys.hxx"

#include <cmath>
#include <limits>
#include <string>

namespace tessaril
{

namespace
{

constexpr auto LM = Root::LocalMachine;

// Marks a timer's event as under way for as long as it runs, waits included.
class EventScope
{
public:
    explicit EventScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~EventScope() { busy_ = false; }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

private:
    bool& busy_;
};

std::int16_t ToCount(double value)
{
    // Rounded half to even, as the count has always been; far-out settings are held at the
    // ends of the count's range rather than wrapped into a wrong one.
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(value);
    if (rounded <= std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    if (rounded >= std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(rounded);
}

} // namespace

Watchdogs::Watchdogs(Store& store, EventLoop& loop, Player& player, MainWindows& windows,
                     System& system, std::function<void()> end_program)
    : store_(store), loop_(loop), player_(player), windows_(windows), system_(system),
      end_program_(std::move(end_program))
{
    timersilen_ = loop_.CreateTimer([this] { SilenceDetectorEvent(); });
    timerstartwinamp_ = loop_.CreateTimer([this] { AutoStartEvent(); });
    tmrshutdown_ = loop_.CreateTimer([this] { ShutdownCountdownEvent(); });
    timersilen_->SetInterval(kWatchdogPeriodMs);
    timerstartwinamp_->SetInterval(kWatchdogPeriodMs);
    tmrshutdown_->SetInterval(kShutdownStartPeriodMs);
}

std::int16_t Watchdogs::TimerCount() const
{
    return ToCount(LeadingNumber(windows_.jobs.timercount.Text()));
}

void Watchdogs::SetTimerCount(std::int16_t count)
{
    windows_.jobs.timercount.SetText(std::to_string(count));
}

bool Watchdogs::LineIsStopped() const
{
    // The monitor's own line for a stopped player, made from the same names.
    return windows_.jobs.lblplay.Text() == StoppedLine(player_.Names());
}

bool Watchdogs::SchedulerWaits() const
{
    // Both watchdogs wait for the now-playing line, which only the tick's monitor refreshes. A
    // pass that waits inside a Pause runs no monitor until it is done, so an event begun in
    // the middle of it would wait its full ten seconds on a line that cannot change, and hold
    // the pass, with every job and insert due meanwhile, as long. The timer comes again a
    // second later, when the pass is done.
    return scheduler_waiting_ && scheduler_waiting_();
}

void Watchdogs::ShowJobsBanner(bool visible)
{
    windows_.jobs.lbltimer.SetVisible(visible);
}

void Watchdogs::WaitForLine(bool stopped)
{
    for (int i = 0; i < kWatchdogWaits; ++i) {
        if (LineIsStopped() == stopped)
            return;
        // The scheduler tick runs meanwhile and refreshes the line.
        loop_.Pause(kWatchdogPeriodMs);
    }
}

bool Watchdogs::StandDownForShutdown(Timer& timer)
{
    // The count and the banner belong to the shutdown countdown now: a second hand on the
    // count would make it skip its zero and the computer would never shut down. Cancel arms
    // the watchdogs again through the restored settings.
    if (!tmrshutdown_->Active())
        return false;
    timer.Stop();
    return true;
}

void Watchdogs::Finish(Timer& timer)
{
    SetTimerCount(0);
    timer.Stop();
    ShowTimerBanner(windows_, "");
    ShowJobsBanner(false);
}

void Watchdogs::ArmSilenceDetector(std::int16_t seconds)
{
    SetTimerCount(seconds);
    timersilen_->Start();
    ShowTimerBanner(windows_, "");
    ShowJobsBanner(true);
}

void Watchdogs::ArmAutoStart()
{
    SetTimerCount(kAutoStartFirstCount);
    timerstartwinamp_->Start();
    ShowTimerBanner(windows_, "");
    ShowJobsBanner(true);
}

void Watchdogs::SilenceDetectorEvent()
{
    if (in_silence_event_ || SchedulerWaits())
        return;
    EventScope scope(in_silence_event_);
    if (StandDownForShutdown(*timersilen_))
        return;

    SetTimerCount(static_cast<std::int16_t>(TimerCount() - 1));
    ShowJobsBanner(true);
    ShowTimerBanner(windows_,
                    "Will start playing in " + std::to_string(TimerCount()) + " seconds...");
    if (TimerCount() < 0) {
        timersilen_->Stop();
        ShowTimerBanner(windows_, "");
        ShowJobsBanner(false);
    }
    if (!LineIsStopped()) {
        // Play came back, or the player went away.
        Finish(*timersilen_);
        return;
    }
    if (TimerCount() != 0)
        return;

    ShowTimerBanner(windows_, "Sending 'play' command...");
    Tell(events_, [&] {
        ProgramEvent event;
        event.what = ProgramEvent::What::SilenceRestarted;
        event.number = LeadingInteger(windows_.jobs.silencedet.Text());
        return event;
    });
    player_.StartPlay();
    WaitForLine(false);
    if (StandDownForShutdown(*timersilen_))
        return;
    if (!LineIsStopped()) {
        Finish(*timersilen_);
        return;
    }
    // Still silent: count the whole silence again before the next try.
    ShowTimerBanner(windows_, "");
    ShowJobsBanner(false);
    SetTimerCount(ToCount(LeadingNumber(windows_.jobs.silencedet.Text())));
    ShowJobsBanner(true);
}

void Watchdogs::PlayerIsUp()
{
    Finish(*timerstartwinamp_);
    const std::string autoplay = store_.ReadValue(LM, keys::kTessaril, keys::root::kAutoplay, "no");
    if (Lower(autoplay) == "yes")
        player_.StartPlay();
}

void Watchdogs::AutoStartEvent()
{
    if (in_autostart_event_ || SchedulerWaits())
        return;
    EventScope scope(in_autostart_event_);
    if (StandDownForShutdown(*timerstartwinamp_))
        return;

    if (LineIsStopped())
        Cancel();
    SetTimerCount(static_cast<std::int16_t>(TimerCount() - 1));
    ShowTimerBanner(windows_, "Starting " + std::string(player_.Names().name) + " in " +
                                  std::to_string(TimerCount()) + " seconds...");
    if (LineIsStopped()) {
        PlayerIsUp();
        return;
    }
    if (TimerCount() < 0) {
        timerstartwinamp_->Stop();
        ShowTimerBanner(windows_, "");
        ShowJobsBanner(false);
        return;
    }
    if (TimerCount() > 0)
        return;

    ShowTimerBanner(windows_, "Starting " + std::string(player_.Names().name) + "...");
    // A launch that starts no process is treated as one after which the player did not come
    // up: it is tried again at the next round.
    Tell(events_, [] {
        ProgramEvent event;
        event.what = ProgramEvent::What::PlayerRelaunched;
        return event;
    });
    player_.LaunchPlayer();
    WaitForLine(true);
    if (StandDownForShutdown(*timerstartwinamp_))
        return;
    if (LineIsStopped()) {
        PlayerIsUp();
        return;
    }
    // Not up (or up and already playing, which does not count): launch again later.
    timerstartwinamp_->Stop();
    ShowTimerBanner(windows_, "");
    SetTimerCount(kAutoStartRetryCount);
    timerstartwinamp_->Start();
    ShowJobsBanner(true);
}

void Watchdogs::ShutdownCountdownEvent()
{
    if (in_shutdown_event_)
        return;
    EventScope scope(in_shutdown_event_);

    // A shutdown job sets the short period; its first event starts the count.
    if (tmrshutdown_->Interval() == kShutdownStartPeriodMs) {
        tmrshutdown_->SetInterval(kWatchdogPeriodMs);
        SetTimerCount(kShutdownCount);
        Tell(events_, [] {
            ProgramEvent event;
            event.what = ProgramEvent::What::ShutdownStarted;
            return event;
        });
        return;
    }
    SetTimerCount(static_cast<std::int16_t>(TimerCount() - 1));
    windows_.jobs.cancelshutdown.SetVisible(true);
    windows_.hvr.cancelshutdown.SetVisible(true);
    windows_.jingles.cancelshutdown.SetVisible(true);
    ShowTimerBanner(windows_, "Will shut down " + std::to_string(TimerCount()) + " seconds...");
    if (TimerCount() != 0)
        return;

    ShowTimerBanner(windows_, "Shutting down...");
    // Nothing counts on past this point: the program ends whatever the system answers.
    tmrshutdown_->Stop();
    system_.ShutdownComputer();
    if (end_program_)
        end_program_();
}

void Watchdogs::Cancel()
{
    timerstartwinamp_->Stop();
    timersilen_->Stop();
    tmrshutdown_->Stop();
    windows_.SetVisibleOnAll(&MainWindowState::cancelshutdown, false);
    ShowTimerBanner(windows_, "");
    windows_.jobs.autostart.SetText(
        store_.ReadValue(LM, keys::kTessaril, keys::root::kAutostart, "no"));
    windows_.jobs.silencedet.SetText(
        store_.ReadValue(LM, keys::kTessaril, keys::root::kSilencedet, "0"));
    RequestReload(windows_);
}

} // namespace tessaril
