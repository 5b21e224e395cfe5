// The live event loop of the program without a GUI: timers on the steady clock, fired on the
// calling thread by Run() and by Pause(), which sleep until the next timer is due instead of
// polling. Timers due at the same moment fire in the order they were created; a repeating
// timer that fell behind (a long Pause elsewhere, a suspended machine) fires once and is aimed
// one period from then, never in a burst. A timer that comes due again while its own callback
// waits in Pause is entered again, as in virtual time.
//
// Single-threaded except Stop(), which may be called from a signal handler. Timers and the
// loop may be destroyed in any order; a destroyed timer never fires.
#pragma once

#include "platform/EventLoop.hxx"

#include <memory>

namespace tessaril
{

class PosixEventLoop final : public EventLoop
{
public:
    PosixEventLoop();
    ~PosixEventLoop() override;
    PosixEventLoop(const PosixEventLoop&) = delete;
    PosixEventLoop& operator=(const PosixEventLoop&) = delete;

    std::unique_ptr<Timer> CreateTimer(std::function<void()> on_event) override;
    // Fires the timers that fall due within ms, each at its time, and returns when ms have
    // passed. A Stop() meanwhile does not cut it short.
    void Pause(double ms) override;

    // Fires timers as they fall due until Stop(). Returns at once when Stop() came before.
    void Run();
    // Makes Run() return: from a timer callback, another thread or a signal handler
    // (async-signal-safe). It stays stopped.
    void Stop();
    bool Stopped() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace tessaril
