// The three one-second timers of the Jobs window that look after an unattended station:
//
// - timersilen, the silence detector: the player has stood stopped for silencedet seconds, so
//   it is told to play, and told again every silencedet + 10 seconds while it stays stopped;
// - timerstartwinamp, the auto-start: the player's window has gone, so the player is launched
//   6 seconds later and again every 16 seconds until it comes up stopped, then play starts when
//   the stored autoplay asks for it;
// - tmrshutdown, the shutdown countdown: eleven seconds after a shutdown job the computer is
//   shut down (forced) and the program ends, unless Cancel is pressed first.
//
// The monitor arms the first two; job execution starts the third (after setting its period to
// 100 ms, which its first event takes as the sign to start counting). The three share one count
// (the Jobs window's timercount field) and one banner line on the three main windows. The
// watchdogs see the player only through the Jobs window's now-playing line, which the
// scheduler tick keeps refreshing, also while a watchdog waits inside a Pause.
//
// While the shutdown countdown runs, the other two stop at their next event and leave the count
// alone, so that nothing else moves it past its zero; Cancel gives them back their settings.
//
// An event that comes while an earlier event of the same timer still waits inside a Pause does
// nothing, so one attempt is never counted twice. User-interface thread only.
#pragma once

#include "events/ProgramEvents.hxx"
#include "platform/EventLoop.hxx"
#include "platform/System.hxx"
#include "player/Player.hxx"
#include "store/Store.hxx"
#include "windowstate/MainWindows.hxx"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace tessaril
{

inline constexpr double kWatchdogPeriodMs = 1000;
// The shutdown countdown's period from a shutdown job to its first event.
inline constexpr double kShutdownStartPeriodMs = 100;
// First count of the auto-start, and its count between two launches.
inline constexpr std::int16_t kAutoStartFirstCount = 6;
inline constexpr std::int16_t kAutoStartRetryCount = 16;
inline constexpr std::int16_t kShutdownCount = 11;
// How many one-second waits a play command or a launch is given to take effect.
inline constexpr int kWatchdogWaits = 10;

class Watchdogs
{
public:
    // end_program ends the program at once, without the quit steps (the operating system is
    // already closing everything); it is called right after the shutdown request.
    Watchdogs(Store& store, EventLoop& loop, Player& player, MainWindows& windows, System& system,
              std::function<void()> end_program);
    Watchdogs(const Watchdogs&) = delete;
    Watchdogs& operator=(const Watchdogs&) = delete;

    Timer& timersilen() { return *timersilen_; }
    Timer& timerstartwinamp() { return *timerstartwinamp_; }
    // Handed to job execution, which starts it for a shutdown job.
    Timer& tmrshutdown() { return *tmrshutdown_; }

    // While it runs, the scheduler tick does only its clock and monitor steps.
    bool ShutdownCountdownRunning() const { return tmrshutdown_->Active(); }

    // Arming, done by the monitor: sets the count, starts the timer (its first event comes a
    // second later) and shows the banners empty.
    void ArmSilenceDetector(std::int16_t seconds);
    void ArmAutoStart();

    // The "Cancel" button of any main window, and the auto-start when the player has come back
    // by itself: stops all three timers, hides the Cancel buttons and the banners, reads the two
    // watchdog settings back from the store (a shutdown job emptied them) and asks for the job
    // calendar, frozen during a countdown, to be rebuilt.
    void Cancel();

    // Tells whether a scheduler pass has begun and waits inside a Pause. The silence detector
    // and the auto-start do not begin an event then (see the events).
    void SetSchedulerWaiting(std::function<bool()> waiting)
    {
        scheduler_waiting_ = std::move(waiting);
    }

    // Where the play commands, the launches and the start of a shutdown countdown are told.
    void SetEvents(const ProgramEvents* events) { events_ = events; }

    // The shared count, as a signed 16-bit number.
    std::int16_t TimerCount() const;
    void SetTimerCount(std::int16_t count);

private:
    void SilenceDetectorEvent();
    void AutoStartEvent();
    void ShutdownCountdownEvent();

    bool LineIsStopped() const;
    // Pauses a second at a time, at most kWatchdogWaits times, until stopped() is what
    // LineIsStopped() says.
    void WaitForLine(bool stopped);
    // While the shutdown countdown runs, stops the watchdog's timer and says so: the watchdog
    // then leaves the shared count and the banner alone.
    bool StandDownForShutdown(Timer& timer);
    // Stops the timer, clears the count and the banners: what both watchdogs do when they are
    // done.
    void Finish(Timer& timer);
    // The player came up stopped after the auto-start.
    void PlayerIsUp();
    void ShowJobsBanner(bool visible);
    bool SchedulerWaits() const;

    Store& store_;
    EventLoop& loop_;
    Player& player_;
    MainWindows& windows_;
    System& system_;
    std::function<void()> end_program_;
    std::function<bool()> scheduler_waiting_;
    const ProgramEvents* events_ = nullptr;

    bool in_silence_event_ = false;
    bool in_autostart_event_ = false;
    bool in_shutdown_event_ = false;

    // Created last, so no event can reach a half-built object.
    std::unique_ptr<Timer> timersilen_;
    std::unique_ptr<Timer> timerstartwinamp_;
    std::unique_ptr<Timer> tmrshutdown_;
};

} // namespace tessaril
