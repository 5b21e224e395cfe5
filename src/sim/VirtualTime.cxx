#include "sim/VirtualTime.hxx"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace tessaril
{

namespace
{

using Micros = std::int64_t;

constexpr Micros kMicrosPerMs = 1000;
constexpr Micros kMicrosPerSecond = 1000 * kMicrosPerMs;
constexpr Micros kMicrosPerDay = kSecondsPerDay * kMicrosPerSecond;
// A repeating timer needs some period, or it would come due again at the same instant forever;
// the live loop gives a 0 ms timer one event per loop pass, which is about this.
constexpr Micros kShortestPeriod = kMicrosPerMs;

Micros ToMicros(double ms)
{
    if (!(ms > 0)) // also NaN
        return 0;
    constexpr double limit = 1e15; // about 30 years in milliseconds
    return static_cast<Micros>(std::llround((ms < limit ? ms : limit) * kMicrosPerMs));
}

Micros WallMicros(const DateTime& when)
{
    return when.date.DayNumber() * kMicrosPerDay + when.time.seconds * kMicrosPerSecond +
           when.millisecond * kMicrosPerMs;
}

DateTime FromWallMicros(Micros micros)
{
    Micros days = micros / kMicrosPerDay;
    Micros rest = micros % kMicrosPerDay;
    if (rest < 0) {
        rest += kMicrosPerDay;
        --days;
    }
    DateTime result;
    result.date = Date::FromDayNumber(days);
    result.time = {static_cast<int>(rest / kMicrosPerSecond)};
    result.millisecond = static_cast<int>(rest % kMicrosPerSecond / kMicrosPerMs);
    return result;
}

} // namespace

struct VirtualTime::Core {
    struct TimerData {
        std::shared_ptr<std::function<void()>> on_event;
        Micros interval = 0;
        double interval_ms = 0;
        bool single = false;
        bool active = false;
        Micros due = 0;
    };

    Micros now = 0;
    Micros wall_at_base = 0;
    Micros mono_at_base = 0;
    int pause_depth = 0;
    int run_depth = 0;
    std::uint64_t next_id = 0;
    // Keyed by creation number, so that iteration order is creation order and ties go to the
    // older timer.
    std::map<std::uint64_t, TimerData> timers;

    TimerData* Find(std::uint64_t id)
    {
        const auto it = timers.find(id);
        return it == timers.end() ? nullptr : &it->second;
    }

    // The timer due soonest at or before limit, or none.
    TimerData* NextDue(Micros limit)
    {
        TimerData* best = nullptr;
        for (auto& [id, timer] : timers) {
            if (timer.active && timer.due <= limit && (best == nullptr || timer.due < best->due))
                best = &timer;
        }
        return best;
    }

    void AdvanceTo(Micros target)
    {
        while (TimerData* timer = NextDue(target)) {
            if (timer->due > now)
                now = timer->due;
            // Re-aimed (or stopped) before the callback runs, as a live loop does, so the
            // callback sees its timer already waiting for the next event and may change that.
            if (timer->single) {
                timer->active = false;
            } else {
                timer->due += timer->interval > kShortestPeriod ? timer->interval : kShortestPeriod;
            }
            // A copy of the callback keeps it alive should its timer be destroyed by it.
            const auto on_event = timer->on_event;
            (*on_event)();
        }
        if (target > now)
            now = target;
    }
};

namespace
{

class VirtualTimer final : public Timer
{
public:
    VirtualTimer(std::shared_ptr<VirtualTime::Core> core, std::uint64_t id)
        : core_(std::move(core)), id_(id)
    {
    }
    ~VirtualTimer() override { core_->timers.erase(id_); }

    void Start() override
    {
        auto& data = Data();
        data.active = true;
        data.due = core_->now + data.interval;
    }
    void Stop() override { Data().active = false; }
    bool Active() const override { return core_->timers.at(id_).active; }
    void SetInterval(double ms) override
    {
        auto& data = Data();
        data.interval_ms = ms > 0 ? ms : 0;
        data.interval = ToMicros(ms);
        if (data.active)
            data.due = core_->now + data.interval;
    }
    double Interval() const override { return core_->timers.at(id_).interval_ms; }
    void SetSingleShot(bool single) override { Data().single = single; }

private:
    VirtualTime::Core::TimerData& Data() { return core_->timers.at(id_); }

    std::shared_ptr<VirtualTime::Core> core_;
    std::uint64_t id_;
};

} // namespace

VirtualTime::VirtualTime(const DateTime& start) : core_(std::make_shared<Core>())
{
    core_->wall_at_base = WallMicros(start);
}

VirtualTime::~VirtualTime() = default;

DateTime VirtualTime::Now()
{
    return FromWallMicros(core_->wall_at_base + (core_->now - core_->mono_at_base));
}

std::unique_ptr<Timer> VirtualTime::CreateTimer(std::function<void()> on_event)
{
    const std::uint64_t id = core_->next_id++;
    auto& data = core_->timers[id];
    data.on_event = std::make_shared<std::function<void()>>(std::move(on_event));
    return std::make_unique<VirtualTimer>(core_, id);
}

void VirtualTime::Pause(double ms)
{
    ++core_->pause_depth;
    core_->AdvanceTo(core_->now + ToMicros(ms));
    --core_->pause_depth;
}

void VirtualTime::Run(double ms)
{
    if (core_->pause_depth > 0 || core_->run_depth > 0) {
        std::fputs("VirtualTime::Run called from inside a timer callback or a Pause\n", stderr);
        std::abort();
    }
    ++core_->run_depth;
    core_->AdvanceTo(core_->now + ToMicros(ms));
    --core_->run_depth;
}

void VirtualTime::RunUntil(const DateTime& when)
{
    const Micros wall_now = core_->wall_at_base + (core_->now - core_->mono_at_base);
    const Micros step = WallMicros(when) - wall_now;
    Run(step > 0 ? static_cast<double>(step) / kMicrosPerMs : 0);
}

void VirtualTime::SetWallClock(const DateTime& now)
{
    core_->wall_at_base = WallMicros(now);
    core_->mono_at_base = core_->now;
}

double VirtualTime::NowMs() const
{
    return static_cast<double>(core_->now) / kMicrosPerMs;
}

std::size_t VirtualTime::ActiveTimers() const
{
    std::size_t count = 0;
    for (const auto& [id, timer] : core_->timers)
        count += timer.active ? 1 : 0;
    return count;
}

std::optional<double> VirtualTime::NextDueMs() const
{
    const Core::TimerData* timer = core_->NextDue(INT64_MAX);
    if (timer == nullptr)
        return std::nullopt;
    return static_cast<double>(timer->due) / kMicrosPerMs;
}

int VirtualTime::PauseDepth() const
{
    return core_->pause_depth;
}

} // namespace tessaril
