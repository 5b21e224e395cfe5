// Virtual time for tests and tessaril-sim: a clock and an event loop in one, where time moves
// only when asked to. Run() and Pause() advance a monotonic counter, firing every timer that
// comes due on the way at its exact virtual time, in due-time order (timers due at the same
// moment in the order they were created). A day of the station runs in milliseconds, and the
// same script always gives the same result.
//
// The wall clock (Now()) follows the monotonic counter, except that SetWallClock() moves it
// alone, as a clock change does on a live system: timers and Pause do not notice.
//
// Single-threaded, as the live loop is. Timers and the VirtualTime may be destroyed in any
// order; a destroyed timer never fires.
#pragma once

#include "platform/Clock.hxx"
#include "platform/EventLoop.hxx"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace tessaril
{

class VirtualTime : public Clock, public EventLoop
{
public:
    // The wall clock starts at start; the monotonic counter at 0.
    explicit VirtualTime(const DateTime& start = {{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0});
    ~VirtualTime() override;
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    // Clock
    DateTime Now() override;

    // EventLoop
    std::unique_ptr<Timer> CreateTimer(std::function<void()> on_event) override;
    // Advances by exactly ms (to the microsecond), firing the timers due within, also when
    // called from inside a timer callback. A timer that comes due again while its own callback
    // waits here is entered again: the loop does not hold it back.
    void Pause(double ms) override;

    // The test's or the simulator's own step: advances by ms like Pause. Only at the top level:
    // calling it from inside a timer callback or a Pause aborts, since that would be a script
    // that lets time run from inside the code under test.
    void Run(double ms);
    // Runs until the wall clock shows when; nothing happens when that is not later than now.
    void RunUntil(const DateTime& when);
    // Fires whatever is due at this very moment without advancing time.
    void RunDue() { Run(0); }

    // A clock change: the wall clock jumps to now, monotonic time and timers stay.
    void SetWallClock(const DateTime& now);

    // Monotonic milliseconds since construction.
    double NowMs() const;
    // How many timers are running, and when (in NowMs terms) the next one is due.
    std::size_t ActiveTimers() const;
    std::optional<double> NextDueMs() const;
    // How deeply the code is inside Pause calls right now (0 at the top level).
    int PauseDepth() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace tessaril
