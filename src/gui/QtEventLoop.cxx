#include "gui/QtEventLoop.hxx"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <utility>

namespace tessaril
{

namespace
{

using SteadyClock = std::chrono::steady_clock;

SteadyClock::duration FromMs(double ms)
{
    return std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double, std::milli>(ms > 0 ? ms : 0));
}

// Qt aims its timers in whole milliseconds: rounded up, so that an event never comes early.
int WholeMsUntil(SteadyClock::time_point due)
{
    const double ms = std::chrono::duration<double, std::milli>(due - SteadyClock::now()).count();
    return ms <= 0 ? 0 : static_cast<int>(std::ceil(ms));
}

// Every event re-aims a single-shot QTimer from the timer's own grid (the previous due time
// plus the period), so a period keeps its phase and a timer re-aimed inside its own callback
// is a fresh Qt timer that any nested loop delivers.
class QtTimer final : public Timer
{
public:
    QtTimer(QObject* owner, std::function<void()> on_event,
            std::shared_ptr<std::function<void()>> after)
        : qt_(new QTimer(owner)),
          on_event_(std::make_shared<std::function<void()>>(std::move(on_event))),
          after_(std::move(after))
    {
        qt_->setTimerType(Qt::PreciseTimer);
        qt_->setSingleShot(true);
        QObject::connect(qt_, &QTimer::timeout, qt_, [this] { OnTimeout(); });
    }

    ~QtTimer() override
    {
        if (qt_ == nullptr)
            return;
        qt_->stop();
        qt_->disconnect();
        // Possibly from inside its own timeout: Qt may still be delivering to it.
        qt_->deleteLater();
    }

    void Start() override
    {
        active_ = true;
        due_ = SteadyClock::now() + FromMs(interval_ms_);
        Arm();
    }

    void Stop() override
    {
        active_ = false;
        if (qt_ != nullptr)
            qt_->stop();
    }

    bool Active() const override { return active_; }

    void SetInterval(double ms) override
    {
        interval_ms_ = ms > 0 ? ms : 0;
        if (active_)
            Start();
    }

    double Interval() const override { return interval_ms_; }
    void SetSingleShot(bool single) override { single_ = single; }

private:
    void Arm()
    {
        if (qt_ != nullptr)
            qt_->start(WholeMsUntil(due_));
    }

    void OnTimeout()
    {
        if (!active_)
            return;
        if (single_) {
            active_ = false;
        } else {
            const auto now = SteadyClock::now();
            due_ += FromMs(interval_ms_);
            // Behind (a long wait elsewhere, a suspended machine): one event, then the period
            // from now, never a burst.
            if (due_ <= now)
                due_ = now + FromMs(interval_ms_);
            Arm();
        }
        // The callback may destroy this timer: only copies are used from here on.
        const auto on_event = on_event_;
        const auto after = after_;
        if (*on_event)
            (*on_event)();
        if (*after)
            (*after)();
    }

    QPointer<QTimer> qt_;
    std::shared_ptr<std::function<void()>> on_event_;
    std::shared_ptr<std::function<void()>> after_;
    double interval_ms_ = 0;
    bool single_ = false;
    bool active_ = false;
    SteadyClock::time_point due_{};
};

} // namespace

QtEventLoop::QtEventLoop()
    : owner_(std::make_unique<QObject>()), after_(std::make_shared<std::function<void()>>())
{
}

QtEventLoop::~QtEventLoop() = default;

std::unique_ptr<Timer> QtEventLoop::CreateTimer(std::function<void()> on_event)
{
    return std::make_unique<QtTimer>(owner_.get(), std::move(on_event), after_);
}

void QtEventLoop::Pause(double ms)
{
    // processEvents rather than a nested QEventLoop: a nested loop returns at once after the
    // application was told to quit, which would turn the rest of the wait into a busy loop.
    const auto end = SteadyClock::now() + FromMs(ms);
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    while (SteadyClock::now() <= end) {
        // The wake-up makes sure the wait for events ends by the deadline.
        const int wait = WholeMsUntil(end);
        wake.start(wait < 1 ? 1 : wait);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace tessaril
