/*
 * Runs timers on one thread against the steady clock, so changes to the system time do not shift
 * them. Run() and Pause() share one pattern: fire the due timers one by one, then sleep in ppoll
 * until the next is due. Timers register a slot in a core that the loop owns and that a running
 * Run() or Pause() keeps alive. Stop() sets a flag and writes to a pipe to end the sleep.
 */
#include "platform/posix/PosixEventLoop.hxx"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace tessaril
{

namespace
{

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

// Negative times count as zero; 0.25 ms becomes 250,000 ns.
std::chrono::nanoseconds FromMs(double ms)
{
    return std::chrono::nanoseconds(static_cast<std::int64_t>(std::max(ms, 0.0) * 1e6));
}

struct TimerSlot {
    std::function<void()> on_event;
    double interval_ms = 0;
    bool active = false;
    bool single_shot = false;
    TimePoint due{};
};

} // namespace

struct PosixEventLoop::Core {
    // The pointers do not own the slots; each PosixTimer removes its own on destruction.
    std::vector<TimerSlot*> timers; // creation order
    std::atomic<bool> stop{false};
    // Stop() writes a byte here to wake a sleeping Run().
    int wake_read = -1;
    int wake_write = -1;

    Core()
    {
        int fds[2];
        if (pipe(fds) == 0) {
            for (int fd : fds) {
                // Non-blocking, so that Stop() cannot hang on a full pipe; close-on-exec keeps the
                // pipe out of started programs.
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
                fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
            wake_read = fds[0];
            wake_write = fds[1];
        }
    }
    ~Core()
    {
        if (wake_read >= 0)
            close(wake_read);
        if (wake_write >= 0)
            close(wake_write);
    }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    std::optional<TimePoint> NextDue() const
    {
        std::optional<TimePoint> next;
        for (const TimerSlot* t : timers)
            if (t->active && (!next || t->due < *next))
                next = t->due;
        return next;
    }

    // Fires the earliest timer due at or before now; false when none is due.
    bool FireOne()
    {
        const TimePoint now = SteadyClock::now();
        TimerSlot* due = nullptr;
        // The strict comparison lets the timer created first win when two are due at the same
        // moment.
        for (TimerSlot* t : timers)
            if (t->active && t->due <= now && (!due || t->due < due->due))
                due = t;
        if (!due)
            return false;
        if (due->single_shot) {
            // Cleared before the callback, so a callback that calls Start() on its own timer
            // leaves it running.
            due->active = false;
        } else {
            // Counting from the old due time keeps the rhythm: with a 100 ms interval, an event
            // due at 1000 and fired at 1030 is next due at 1100. Fired at 1250, it moves to 1350
            // and the missed events are dropped.
            due->due += FromMs(due->interval_ms);
            if (due->due <= now)
                due->due = now + FromMs(due->interval_ms);
        }
        // The callback may destroy its own timer: call a copy.
        const std::function<void()> on_event = due->on_event;
        if (on_event)
            on_event();
        // The slot and the list are not touched after the callback, which may have changed both.
        return true;
    }

    // Sleeps until until, or until Stop() when wake_on_stop.
    void Sleep(TimePoint until, bool wake_on_stop)
    {
        const auto left = until - SteadyClock::now();
        if (left <= SteadyClock::duration::zero())
            return;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                         static_cast<long>(ns % 1'000'000'000)};
        // ppoll ignores a negative descriptor. Pause() needs that, because the byte from Stop() is
        // not read back and would end each of its sleeps at once.
        pollfd fd{wake_on_stop ? wake_read : -1, POLLIN, 0};
        // The result does not matter: after a timeout, a wake byte or a signal the callers check
        // the timers and their own end condition again.
        ppoll(&fd, 1, &timeout, nullptr);
    }

    void Wait(std::optional<TimePoint> deadline, bool wake_on_stop)
    {
        std::optional<TimePoint> until = NextDue();
        if (deadline && (!until || *deadline < *until))
            until = deadline;
        if (!until) // nothing to wait for but Stop(): an hour at a time
            until = SteadyClock::now() + std::chrono::hours(1);
        Sleep(*until, wake_on_stop);
    }
};

namespace
{

class PosixTimer final : public Timer
{
public:
    PosixTimer(std::shared_ptr<PosixEventLoop::Core> core, std::function<void()> on_event)
        : core_(core)
    {
        slot_.on_event = std::move(on_event);
        // The core keeps the address of this member, so the timer must not be copied or moved.
        core->timers.push_back(&slot_);
    }
    ~PosixTimer() override
    {
        // A timer may outlive its loop; the core is then gone and there is nothing to leave.
        if (auto core = core_.lock())
            std::erase(core->timers, &slot_);
    }
    PosixTimer(const PosixTimer&) = delete;
    PosixTimer& operator=(const PosixTimer&) = delete;

    void Start() override
    {
        slot_.active = true;
        slot_.due = SteadyClock::now() + FromMs(slot_.interval_ms);
    }
    void Stop() override { slot_.active = false; }
    bool Active() const override { return slot_.active; }
    void SetInterval(double ms) override
    {
        slot_.interval_ms = std::max(ms, 0.0);
        if (slot_.active)
            Start();
    }
    double Interval() const override { return slot_.interval_ms; }
    void SetSingleShot(bool single) override { slot_.single_shot = single; }

private:
    std::weak_ptr<PosixEventLoop::Core> core_;
    TimerSlot slot_;
};

} // namespace

PosixEventLoop::PosixEventLoop() : core_(std::make_shared<Core>()) {}

PosixEventLoop::~PosixEventLoop() = default;

std::unique_ptr<Timer> PosixEventLoop::CreateTimer(std::function<void()> on_event)
{
    return std::make_unique<PosixTimer>(core_, std::move(on_event));
}

void PosixEventLoop::Pause(double ms)
{
    // Keep the core alive even if a callback destroys the loop.
    const std::shared_ptr<Core> core = core_;
    const TimePoint deadline = SteadyClock::now() + FromMs(ms);
    for (;;) {
        while (core->FireOne()) {
        }
        // Checked after firing, so Pause(0) still runs the timers that are due.
        if (SteadyClock::now() >= deadline)
            return;
        core->Wait(deadline, false);
    }
}

void PosixEventLoop::Run()
{
    const std::shared_ptr<Core> core = core_;
    while (!core->stop.load()) {
        // The flag is tested before each event, so no further timer fires once a callback has
        // called Stop().
        while (!core->stop.load() && core->FireOne()) {
        }
        if (core->stop.load())
            return;
        core->Wait(std::nullopt, true);
    }
}

void PosixEventLoop::Stop()
{
    // The flag goes first, so that Run() finds it set when the byte wakes it. A Stop() just before
    // the sleep is not lost either, as the waiting byte ends it.
    core_->stop.store(true);
    if (core_->wake_write >= 0) {
        const char byte = 1;
        const ssize_t written = write(core_->wake_write, &byte, 1);
        (void)written;
    }
}

bool PosixEventLoop::Stopped() const
{
    return core_->stop.load();
}

} // namespace tessaril
