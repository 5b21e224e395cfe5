// What the views cost the idle program: the front end refreshes every view after each timer
// event (ten scheduler passes a second and the watchdogs), so with the windows open and
// nothing new to show a refresh must cost next to nothing, and one after the clock moved (the
// lines written to all three windows each second) little more. The program is the whole one,
// on virtual time and the simulated player, with 20 jobs and two lists of 10, its widgets real
// under the offscreen platform.
#include "PerItem.hxx"
#include "app/Application.hxx"
#include "engine/JobCalendar.hxx"
#include "gui/QtFrontEnd.hxx"
#include "gui/QtScreen.hxx"
#include "sim/InertSystem.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationList.hxx"
#include "store/SqliteStore.hxx"

#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{

using namespace tessaril;
constexpr auto LM = Root::LocalMachine;

class Program
{
public:
    // Daily jobs every quarter of an hour from 10:00 (round the clock for many).
    explicit Program(int jobs = 20)
    {
        folder_ = temp_.path().toStdString() + "/";
        store_ = std::move(SqliteStore::Open(folder_ + "store.db").store);
        store_->WriteValue(LM, keys::kTessaril, keys::root::kQuickstart, "yes");
        Transaction fill(*store_);
        for (int n = 1; n <= jobs; ++n) {
            const std::string key = keys::JobKey(n);
            store_->WriteValue(LM, key, keys::job::kJobdate, "d");
            store_->WriteValue(LM, key, keys::job::kJobtime,
                               FormatTime(TimeOfDay{(10 * 3600 + n * 900) % kSecondsPerDay}));
            store_->WriteValue(LM, key, keys::job::kJobname, "News " + std::to_string(n));
        }
        store_->WriteValue(LM, keys::kJobs, keys::jobs::kJobno, std::to_string(jobs));
        fill.Commit();
        for (int n = 1; n <= 10; ++n) {
            AppendItem(*store_, kJingleList, folder_ + "jingle" + std::to_string(n) + ".mp3");
            AppendItem(*store_, kSongList, folder_ + "song" + std::to_string(n) + ".mp3");
        }
        player_ = std::make_unique<SimulatedPlayer>(
            [this] { return static_cast<long long>(time_.NowMs()); }, folder_);
        player_->SetEventLoop(&time_);
        player_->InstallProgramFile();
        player_->UserAdd("/music/a.mp3");
        player_->UserPlay();
        front_ = std::make_unique<gui::QtFrontEnd>(gui::QtFrontEnd::Options{});
        app_ = std::make_unique<Application>(
            Ports{*store_, time_, time_, dialogs_, *player_, system_, launcher_, screen_},
            front_->Hooks());
        front_->Attach(*app_, nullptr);
        app_->Start();
        time_.Run(5000);
        front_->RefreshAll();
    }
    ~Program() { front_->Detach(); }

    gui::QtFrontEnd& Front() { return *front_; }
    MainWindows& Windows() { return app_->Windows(); }
    Application& App() { return *app_; }
    Store& Settings() { return *store_; }

private:
    QTemporaryDir temp_;
    std::string folder_;
    VirtualTime time_;
    std::unique_ptr<SqliteStore> store_;
    std::unique_ptr<SimulatedPlayer> player_;
    ScriptedDialogs dialogs_{&time_};
    NoSystem system_;
    NoLauncher launcher_;
    QtScreen screen_;
    std::unique_ptr<gui::QtFrontEnd> front_;
    std::unique_ptr<Application> app_;
};

Program* g_program = nullptr;

void BM_RefreshWithNothingChanged(benchmark::State& state)
{
    for (auto _ : state)
        g_program->Front().RefreshAll();
}
BENCHMARK(BM_RefreshWithNothingChanged);

void BM_RefreshAfterTheClockMoved(benchmark::State& state)
{
    int second = 0;
    for (auto _ : state) {
        const std::string clock = "12:00:" + std::to_string(10 + second++ % 50);
        g_program->Windows().SetOnAll(&MainWindowState::lbltime, clock);
        g_program->Windows().SetOnAll(&MainWindowState::lblpos,
                                      "Played : 00:" + clock.substr(6) + " Remaining : 02:10");
        g_program->Front().RefreshAll();
    }
}
BENCHMARK(BM_RefreshAfterTheClockMoved);

// Counts the paints of a widget, so that a benchmark knows what it timed was shown.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The Jobs window's list shown after a rebuild of the calendar, as after a job was saved or
// deleted: the job list's lines differ (job 1 renamed), the view replaces its items and the
// window paints. Arg: the number of jobs. "shown" times the view alone, from the rebuilt model
// to the painted window; "rebuilt and shown" the calendar load as well.
void JobsWindowAfterRebuild(benchmark::State& state, bool with_rebuild)
{
    const int count = static_cast<int>(state.range(0));
    Program program(count);
    QWidget* window = program.Front().WindowWidget("main");
    auto* list = window == nullptr ? nullptr : window->findChild<QListWidget*>();
    if (list == nullptr) {
        state.SkipWithError("the Jobs window has no list");
        return;
    }
    window->show();
    QCoreApplication::processEvents();
    PaintCounter painted(list->viewport());
    const std::string key = keys::JobKey(1);
    int edits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        program.Settings().WriteValue(LM, key, keys::job::kJobname,
                                      ++edits % 2 == 0 ? "Morning news" : "Evening news");
        if (!with_rebuild)
            program.App().Calendar().LoadJobCalendar();
        state.ResumeTiming();
        if (with_rebuild)
            program.App().Calendar().LoadJobCalendar();
        program.Front().RefreshAll();
        // The list lays its items out and the window paints from posted events.
        QCoreApplication::processEvents();
    }
    if (list->count() != count || painted.paints < state.iterations())
        state.SkipWithError("the list was not shown whole after every rebuild");
    bench::PerItem(state, count);
}

void BM_JobsWindowShownAfterRebuild(benchmark::State& state)
{
    JobsWindowAfterRebuild(state, false);
}
BENCHMARK(BM_JobsWindowShownAfterRebuild)
    ->Apply(bench::TenToTenThousand)
    ->Unit(benchmark::kMillisecond);

void BM_JobsWindowRebuiltAndShown(benchmark::State& state)
{
    JobsWindowAfterRebuild(state, true);
}
BENCHMARK(BM_JobsWindowRebuiltAndShown)
    ->Apply(bench::TenToTenThousand)
    ->Unit(benchmark::kMillisecond);

// The idle refresh again, with the Jobs window open over a table of that many jobs: the list
// is compared with what it shows at every refresh, ten times a second and more.
void BM_RefreshWithNothingChangedOverJobs(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Program program(count);
    if (QWidget* window = program.Front().WindowWidget("main"))
        window->show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        program.Front().RefreshAll();
    bench::PerItem(state, count);
}
BENCHMARK(BM_RefreshWithNothingChangedOverJobs)
    ->Apply(bench::TenToTenThousand)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    Program program;
    g_program = &program;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_program = nullptr;
    return 0;
}
