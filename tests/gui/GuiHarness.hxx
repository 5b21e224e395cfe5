// The whole program with its real Qt views under the offscreen platform, on live time: a fresh
// SQLite store in a temporary folder, the system clock (counting its readings, so a test can
// see the scheduler's passes), the Qt event loop and dialogs, and the simulated player, which
// needs no MPD. And the means to answer the boxes that come up, as a user would.
#pragma once

#include "app/Application.hxx"
#include "gui/QtDialogs.hxx"
#include "gui/QtEventLoop.hxx"
#include "gui/QtFrontEnd.hxx"
#include "gui/QtScreen.hxx"
#include "gui/RehearsalThread.hxx"
#include "platform/posix/SystemClock.hxx"
#include "sim/InertSystem.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/RootKeys.hxx"
#include "store/SqliteStore.hxx"
#include "support/TempFolder.hxx"
#include "Widgets.hxx"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaril::testing
{

// The system clock, counting how often it is read: each scheduler pass reads it.
class CountingClock final : public Clock
{
public:
    DateTime Now() override
    {
        ++readings_;
        return clock_.Now();
    }
    long Readings() const { return readings_; }

private:
    SystemClock clock_;
    long readings_ = 0;
};

// The clock a rehearsal reads "now" from: the program's own, unless a test fixes the moment.
class RehearsalClock final : public Clock
{
public:
    explicit RehearsalClock(Clock& live) : live_(live) {}
    DateTime Now() override { return fixed_ ? *fixed_ : live_.Now(); }
    void Fix(const DateTime& when) { fixed_ = when; }

private:
    Clock& live_;
    std::optional<DateTime> fixed_;
};

inline long long SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A job as a fixture writes it: every other value as the table falls back to.
struct FixtureJob {
    const char* name;
    const char* date;
    const char* time;
};

// The jobs numbered from 1, and jobno.
inline void WriteJobs(Store& store, std::initializer_list<FixtureJob> jobs)
{
    const DateTime now{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0};
    long long n = 0;
    for (const FixtureJob& job : jobs) {
        JobRecord record = JobRecord::Fallbacks(++n, now);
        record.jobname = job.name;
        record.jobdate = job.date;
        record.jobtime = job.time;
        WriteJobRecord(store, n, record);
    }
    store.WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno, std::to_string(n));
}

// The day most tests start from: two daily jobs and a weekly one.
inline void ThreeJobs(Store& store)
{
    WriteJobs(store, {{"Morning show", "d", "07:00:00"},
                      {"Noon news", "w  Friday", "12:00:00"},
                      {"Evening mix", "d", "19:30:00"}});
}

class GuiProgram
{
public:
    // The store is prepared by prepare before the program is built; watch sees (and may wrap)
    // the hooks the application is given.
    bool Build(const std::function<void(Store&)>& prepare = {},
               const std::function<void(FrontEnd&)>& watch = {})
    {
        if (!temp_.Make("gui"))
            return false;
        auto opened = SqliteStore::Open((temp_.Path() / "store.db").string());
        if (!opened)
            return false;
        store_ = std::move(opened.store);
        // Quick start: the bar runs without its pauses.
        store_->WriteValue(Root::LocalMachine, keys::kTessaril, keys::root::kQuickstart, "yes");
        if (prepare)
            prepare(*store_);
        player_ = std::make_unique<SimulatedPlayer>([] { return SteadyMs(); }, temp_.Slashed());
        player_->SetEventLoop(&loop_);
        player_->InstallProgramFile();

        gui::QtFrontEnd::Options options;
        options.on_end = [this] { ++ends_; };
        options.own_folder = [this] { return temp_.Path().string(); };
        front_ = std::make_unique<gui::QtFrontEnd>(std::move(options));
        dialogs_ = std::make_unique<QtDialogs>(
            [this](std::string_view window) { return front_->WindowWidget(window); });
        FrontEnd hooks = front_->Hooks();
        if (watch)
            watch(hooks);
        rehearsals_ = std::make_unique<gui::RehearsalThread>(rehearse::LiveSources{
            *store_, rehearsal_clock_, [this] {
                return rehearsal_player_ ? rehearsal_player_()
                                         : rehearse::SimulatedPlayerSource(*player_);
            }});
        app_ = std::make_unique<Application>(Ports{*store_, clock_, loop_, *dialogs_, *player_,
                                                   system_, launcher_, screen_, nullptr,
                                                   rehearsals_.get()},
                                             std::move(hooks));
        front_->Attach(*app_, &loop_);
        return true;
    }

    ~GuiProgram()
    {
        if (front_)
            front_->Detach();
        app_.reset();
        rehearsals_.reset();
        front_.reset();
    }

    Application& App() { return *app_; }
    gui::QtFrontEnd& Front() { return *front_; }
    gui::RehearsalThread& Rehearsals() { return *rehearsals_; }
    // Rehearsals start from that moment instead of now, and read the player from source.
    void RehearseFrom(const DateTime& when) { rehearsal_clock_.Fix(when); }
    void SetRehearsalPlayer(std::function<rehearse::PlayerSource()> source)
    {
        rehearsal_player_ = std::move(source);
    }
    Store& TheStore() { return *store_; }
    SimulatedPlayer& Player() { return *player_; }
    QtEventLoop& Loop() { return loop_; }
    CountingClock& TheClock() { return clock_; }
    const std::filesystem::path& Folder() const { return temp_.Path(); }
    // How often the front end was asked to end the program (after the handler returned).
    int Ends() const { return ends_; }
    QWidget* Window(std::string_view name) { return front_->WindowWidget(name); }

    std::string Read(std::string_view key, std::string_view name)
    {
        return store_->ReadValue(Root::LocalMachine, key, name, "(missing)");
    }

private:
    TempFolder temp_;
    std::unique_ptr<SqliteStore> store_;
    CountingClock clock_;
    RehearsalClock rehearsal_clock_{clock_};
    std::function<rehearse::PlayerSource()> rehearsal_player_;
    QtEventLoop loop_;
    std::unique_ptr<SimulatedPlayer> player_;
    NoSystem system_;
    NoLauncher launcher_;
    QtScreen screen_;
    std::unique_ptr<gui::QtFrontEnd> front_;
    std::unique_ptr<QtDialogs> dialogs_;
    std::unique_ptr<gui::RehearsalThread> rehearsals_;
    std::unique_ptr<Application> app_;
    int ends_ = 0;
};

// Processes events until done() holds or ms have passed; true when it held.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Waits (while the code under test runs its box) for the next modal message box and hands it
// to answer, which checks it and clicks one of its buttons. Gives up after ms; seen() tells
// whether a box came.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(std::function<void(QMessageBox&)> answer, int ms = 5000)
        : answer_(std::move(answer)), limit_ms_(ms)
    {
        elapsed_.start();
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { Poll(); });
        poll_.start(10);
    }
    bool Seen() const { return seen_; }

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->isVisible()) {
            poll_.stop();
            seen_ = true;
            answer_(*box);
            // A check that failed inside must not leave the box waiting for ever.
            if (box->isVisible())
                box->done(QMessageBox::No);
            return;
        }
        if (elapsed_.elapsed() > limit_ms_)
            poll_.stop();
    }

    std::function<void(QMessageBox&)> answer_;
    int limit_ms_;
    QElapsedTimer elapsed_;
    QTimer poll_;
    bool seen_ = false;
};

} // namespace tessaril::testing
