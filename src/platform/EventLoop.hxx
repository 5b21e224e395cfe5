// Timers and Pause on the user-interface thread. Everything that waits or repeats goes through
// here, so that virtual time can stand in for the real loop. Timer callbacks run on the same
// thread, also from inside Pause; a callback may start, stop or re-aim any timer, its own too.
#pragma once

#include <functional>
#include <memory>

namespace tessaril {

class Timer {
public:
    virtual ~Timer() = default;
    // Starts (or restarts) the timer: the first event comes one interval from now.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
    // Changes the period; an active timer is re-aimed from now.
    virtual void SetInterval(double ms) = 0;
    virtual double Interval() const = 0;
    // A single-shot timer stops itself before its one event.
    virtual void SetSingleShot(bool single) = 0;
};

class EventLoop {
public:
    virtual ~EventLoop() = default;
    // A new timer, stopped, with interval 0 and repeating. The callback must outlive it.
    virtual std::unique_ptr<Timer> CreateTimer(std::function<void()> on_event) = 0;
    // Waits ms milliseconds while processing every pending event, timer events included; it
    // returns after slightly more than ms.
    virtual void Pause(double ms) = 0;
};

} // namespace tessaril
