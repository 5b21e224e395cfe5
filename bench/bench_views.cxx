// What the views cost the idle program: the front end refreshes every view after each timer
// event (ten scheduler passes a second and the watchdogs), so with the windows open and
// nothing new to show a refresh must cost next to nothing, and one after the clock moved (the
// lines written to all three windows each second) little more. The program is the whole one,
// on virtual time and the simulated player, with 20 jobs and two lists of 10, its widgets real
// under the offscreen platform.
#include "app/Application.hxx"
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
    Program()
    {
        folder_ = temp_.path().toStdString() + "/";
        store_ = std::move(SqliteStore::Open(folder_ + "store.db").store);
        store_->WriteValue(LM, keys::kTessaril, keys::root::kQuickstart, "yes");
        for (int n = 1; n <= 20; ++n) {
            const std::string key = keys::JobKey(n);
            store_->WriteValue(LM, key, keys::job::kJobdate, "d");
            store_->WriteValue(LM, key, keys::job::kJobtime,
                               FormatTime(TimeOfDay::Hms(10 + n / 4, n % 4 * 15, 0)));
            store_->WriteValue(LM, key, keys::job::kJobname, "News " + std::to_string(n));
        }
        store_->WriteValue(LM, keys::kJobs, keys::jobs::kJobno, "20");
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
