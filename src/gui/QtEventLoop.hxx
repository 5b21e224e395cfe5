// The event loop of the windowed program: Qt's own loop and its precise timers. A timer that
// comes due again while its own callback waits (in Pause, a message box or a file dialog) is
// entered again, as in virtual time: each event re-aims the timer before the callback runs, and
// Qt delivers the re-aimed timer from whatever loop is running by then.
//
// Pause runs a nested Qt loop until the time has passed: input, repaints and timers are handled
// meanwhile and the thread sleeps between them. Timers and the loop may be destroyed in any
// order; a destroyed timer never fires. GUI thread only; a QCoreApplication must exist.
#pragma once

#include "platform/EventLoop.hxx"

#include <functional>
#include <memory>

class QObject;

namespace tessaril
{

class QtEventLoop final : public EventLoop
{
public:
    QtEventLoop();
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    std::unique_ptr<Timer> CreateTimer(std::function<void()> on_event) override;
    // Returns once more than ms have passed.
    void Pause(double ms) override;

    // Called after every timer callback (the views follow what it changed).
    void SetAfterEvent(std::function<void()> after) { *after_ = std::move(after); }

private:
    // Parent of every timer's QTimer, so none outlives the loop.
    std::unique_ptr<QObject> owner_;
    std::shared_ptr<std::function<void()>> after_;
};

} // namespace tessaril
