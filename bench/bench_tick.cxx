// The scheduler pass, ten times a second all day long: a pass on a counting second (a job
// planned, both rotation lists counting down) and a pass that fires a job (its values read from
// the store, the run logged, the notices cleared). The player is the simulated one, so the
// figures leave out a real player's round trip; the job's own tasks are left out as well (an
// empty job run), as are the clock and monitor sections, which are measured on their own.
#include "engine/JobCalendar.hxx"
#include "engine/SchedulerTick.hxx"
#include "log/EventLog.hxx"
#include "rotation/InsertPlayback.hxx"
#include "rotation/NextItem.hxx"
#include "rotation/RotationDisplay.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/RotationList.hxx"
#include "store/SqliteStore.hxx"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
constexpr auto LM = Root::LocalMachine;

const DateTime kStart{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0};

// The whole engine around one scheduler, on a store in a temporary folder.
class Station
{
public:
    Station()
    {
        std::string pattern = (fs::temp_directory_path() / "tessaril-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "no temporary folder";
            return;
        }
        dir_ = pattern;
        fs::create_directories(dir_ / "player");
        auto opened = SqliteStore::Open((dir_ / "store.db").string());
        if (!opened) {
            error = opened.error;
            return;
        }
        store = std::move(opened.store);
        for (int n = 1; n <= 20; ++n) {
            const std::string key = keys::JobKey(n);
            store->WriteValue(LM, key, keys::job::kJobdate, "d");
            store->WriteValue(LM, key, keys::job::kJobtime,
                              FormatTime(TimeOfDay::Hms(10 + n / 4, n % 4 * 15, 0)));
            store->WriteValue(LM, key, keys::job::kJobname, "News " + std::to_string(n));
        }
        store->WriteValue(LM, keys::kJobs, keys::jobs::kJobno, "20");
        for (int n = 1; n <= 10; ++n) {
            AppendItem(*store, kJingleList, (dir_ / ("jingle" + std::to_string(n))).string());
            AppendItem(*store, kSongList, (dir_ / ("song" + std::to_string(n))).string());
        }

        player = std::make_unique<SimulatedPlayer>(
            [this] { return static_cast<long long>(time.NowMs()); },
            (dir_ / "player").string() + "/");
        player->UserAdd("/music/a.mp3");
        player->UserPlay();
        calendar = std::make_unique<JobCalendar>(*store, time, windows, screen);
        next_item = std::make_unique<NextItem>(*store, time, windows, random);
        inserts =
            std::make_unique<InsertPlayback>(*store, time, *player, dialogs, windows, *next_item,
                                             [this] { return player->PlayerFolder(); });
        log = std::make_unique<EventLog>(*store, time,
                                         [this] { return (dir_ / "tessaril.log").string(); });
        scheduler = std::make_unique<Scheduler>(
            *store, time, time, *player, windows, *calendar, *next_item, *inserts, *log,
            [](int, bool) { return true; }, SchedulerHooks{});

        RefreshJingleList(*store, windows);
        RefreshSongList(*store, windows);
        calendar->LoadJobCalendar();
        scheduler->Timer1().Stop();
        next_item->ApplyStartIntervals();
        next_item->ChooseNextJingle();
        next_item->ChooseNextSong();
    }
    ~Station()
    {
        scheduler.reset();
        log.reset();
        inserts.reset();
        next_item.reset();
        calendar.reset();
        player.reset();
        store.reset();
        if (!dir_.empty())
            fs::remove_all(dir_);
    }

    std::unique_ptr<SqliteStore> store;
    VirtualTime time{kStart};
    MainWindows windows;
    FixedScreen screen;
    RandomNumbers random{1};
    ScriptedDialogs dialogs;
    std::unique_ptr<SimulatedPlayer> player;
    std::unique_ptr<JobCalendar> calendar;
    std::unique_ptr<NextItem> next_item;
    std::unique_ptr<InsertPlayback> inserts;
    std::unique_ptr<EventLog> log;
    std::unique_ptr<Scheduler> scheduler;
    std::string error;

private:
    fs::path dir_;
};

void BM_CountingPass(benchmark::State& state)
{
    Station station;
    if (!station.store) {
        state.SkipWithError(station.error.c_str());
        return;
    }
    for (auto _ : state)
        station.scheduler->SchedulerTick();
    if (station.windows.jobs.lblcountdown.Text() != "Running job 1 in : 01:15:00")
        state.SkipWithError("the pass did not count down");
}
BENCHMARK(BM_CountingPass)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_FiringPass(benchmark::State& state)
{
    Station station;
    if (!station.store) {
        state.SkipWithError(station.error.c_str());
        return;
    }
    JobsWindowState& jobs = station.windows.jobs;
    for (auto _ : state) {
        state.PauseTiming();
        jobs.nextjob.SetText("1");
        jobs.nextjobtime.SetText("09:00:00");
        jobs.lblcountdown.SetText("");
        jobs.reset.SetText("");
        state.ResumeTiming();
        station.scheduler->SchedulerTick();
    }
    if (jobs.reset.Text() != "reset")
        state.SkipWithError("the job did not fire");
}
BENCHMARK(BM_FiringPass)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace
} // namespace tessaril

BENCHMARK_MAIN();
