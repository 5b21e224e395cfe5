#include "gui/RehearsalThread.hxx"

#include <QMetaObject>
#include <QObject>

#include <system_error>
#include <utility>

namespace tessaril::gui
{

RehearsalThread::RehearsalThread(rehearse::LiveSources sources)
    : sources_(std::move(sources)), context_(std::make_unique<QObject>())
{
}

RehearsalThread::~RehearsalThread()
{
    Cancel();
    for (Worker& worker : workers_) {
        worker.flags->cancelled = true;
        if (worker.thread.joinable())
            worker.thread.join();
    }
    workers_.clear();
    // Only now, with no worker left to queue a call to it: what is still queued goes with it.
    context_.reset();
}

DateTime RehearsalThread::Start(const rehearse::LiveState& request, Callbacks callbacks)
{
    Cancel();
    Reap();
    // The half that reads the live program, here and now.
    auto rehearsal = std::make_unique<rehearse::LiveRehearsal>(sources_, request);
    const DateTime from = rehearsal->From();
    auto flags = std::make_shared<Flags>();
    const std::uint64_t run = ++last_run_;
    run_ = run;
    flags_ = flags;
    callbacks_ = std::move(callbacks);

    QObject* context = context_.get();
    auto work = [this, context, run, flags, rehearsal = std::move(rehearsal)]() mutable {
        int shown = -1;
        rehearse::Plan day = rehearsal->Run(
            [&](double fraction) {
                // A call per whole percent is all a progress bar can show.
                const int percent = static_cast<int>(fraction * 100);
                if (percent == shown || flags->cancelled)
                    return;
                shown = percent;
                QMetaObject::invokeMethod(
                    context, [this, run, fraction] { Deliver(run, fraction); },
                    Qt::QueuedConnection);
            },
            [&] { return flags->cancelled.load(); });
        // Its copy of the store and its world go here, not on the user-interface thread.
        rehearsal.reset();
        if (!flags->cancelled) {
            auto shared = std::make_shared<rehearse::Plan>(std::move(day));
            QMetaObject::invokeMethod(
                context, [this, run, shared] { Finish(run, shared); }, Qt::QueuedConnection);
        }
        flags->finished = true;
        // Joined at once, not at the next rehearsal: it has nothing left to do.
        QMetaObject::invokeMethod(context, [this] { Reap(); }, Qt::QueuedConnection);
    };
    try {
        workers_.push_back({std::thread(std::move(work)), flags});
    } catch (const std::system_error&) {
        // No thread to be had: the window is told so, as it would be of any rehearsal that
        // could not run.
        auto day = std::make_shared<rehearse::Plan>();
        day->cancelled = true;
        day->warnings.push_back({std::nullopt, rehearse::WarningKind::Failed,
                                 "no thread could be started for it", std::nullopt});
        QMetaObject::invokeMethod(
            context, [this, run, day] { Finish(run, day); }, Qt::QueuedConnection);
    }
    return from;
}

void RehearsalThread::Cancel()
{
    if (flags_)
        flags_->cancelled = true;
    flags_.reset();
    run_ = 0;
    callbacks_ = {};
}

void RehearsalThread::Deliver(std::uint64_t run, double fraction)
{
    if (run != run_ || !callbacks_.progress)
        return;
    callbacks_.progress(fraction);
}

void RehearsalThread::Finish(std::uint64_t run, std::shared_ptr<rehearse::Plan> day)
{
    if (run != run_)
        return;
    Callbacks callbacks = std::move(callbacks_);
    callbacks_ = {};
    run_ = 0;
    flags_.reset();
    Reap();
    if (callbacks.done)
        callbacks.done(std::move(*day));
}

void RehearsalThread::Reap()
{
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (!it->flags->finished) {
            ++it;
            continue;
        }
        if (it->thread.joinable())
            it->thread.join();
        it = workers_.erase(it);
    }
}

} // namespace tessaril::gui
