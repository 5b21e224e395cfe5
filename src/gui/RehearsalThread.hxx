// The windowed program's rehearsals: each one is prepared on the user-interface thread (a copy
// of the store, the time, the player's source; quick) and then runs on a worker thread of its
// own, which shares nothing with the live program. Its progress and its day come back to the
// user-interface thread as queued calls on an object that lives there, so the live scheduler
// never waits for it and the window is only ever touched from its own thread.
//
// Cancel sets the rehearsal's stop flag and drops what it still sends; the worker stops within
// a step of its virtual day and is joined once it has ended (it says so with a last queued
// call), never by the user-interface thread while it works. The destructor cancels and joins every worker, so quitting leaves no thread behind:
// destroy it (with the Application before it) while the Qt application still exists.
// User-interface thread only.
#pragma once

#include "rehearse/LiveRehearsal.hxx"
#include "windows/RehearsalRunner.hxx"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class QObject;

namespace tessaril::gui
{

class RehearsalThread final : public RehearsalRunner
{
public:
    explicit RehearsalThread(rehearse::LiveSources sources);
    ~RehearsalThread() override;
    RehearsalThread(const RehearsalThread&) = delete;
    RehearsalThread& operator=(const RehearsalThread&) = delete;

    DateTime Start(const rehearse::LiveState& request, Callbacks callbacks) override;
    void Cancel() override;

    // Workers not joined yet (a cancelled one winding down among them), for tests.
    std::size_t Workers() const { return workers_.size(); }

private:
    // What a worker and the user-interface thread share.
    struct Flags {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> finished{false};
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<Flags> flags;
    };

    void Deliver(std::uint64_t run, double fraction);
    void Finish(std::uint64_t run, std::shared_ptr<rehearse::Plan> day);
    // Joins the workers that have finished.
    void Reap();

    rehearse::LiveSources sources_;
    // Lives on the user-interface thread: the workers' calls are queued to it.
    std::unique_ptr<QObject> context_;
    std::vector<Worker> workers_;
    // The rehearsal whose calls are wanted (0: none) and where they go.
    std::uint64_t run_ = 0;
    std::uint64_t last_run_ = 0;
    std::shared_ptr<Flags> flags_;
    Callbacks callbacks_;
};

} // namespace tessaril::gui
