// LoadJobCalendar over a table of daily jobs on a real SQLite store: the rebuild that follows
// every job run and every change of the table.
#include "engine/JobCalendar.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/SqliteStore.hxx"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

const DateTime kStart{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0};

// A store in a temporary folder holding `count` jobs, removed again at the end.
class JobTableFile
{
public:
    explicit JobTableFile(long long count)
    {
        std::string pattern = (fs::temp_directory_path() / "tessaril-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "no temporary folder";
            return;
        }
        dir_ = pattern;
        auto opened = SqliteStore::Open((dir_ / "store.db").string());
        if (!opened) {
            error = opened.error;
            return;
        }
        store = std::move(opened.store);
        Transaction t(*store);
        for (long long n = 1; n <= count; ++n) {
            JobRecord r = JobRecord::Fallbacks(n, kStart);
            r.jobname = "Hourly news and weather " + std::to_string(n);
            r.jobdate = n % 3 == 0 ? "w  Monday Friday" : "d";
            r.jobtime = FormatTime(TimeOfDay{static_cast<int>(n * 7 % kSecondsPerDay)});
            WriteJobRecord(*store, n, r);
        }
        store->WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno,
                          std::to_string(count));
        t.Commit();
    }
    ~JobTableFile()
    {
        store.reset();
        if (!dir_.empty())
            fs::remove_all(dir_);
    }

    std::unique_ptr<SqliteStore> store;
    std::string error;

private:
    fs::path dir_;
};

void BM_LoadJobCalendar(benchmark::State& state)
{
    const long long count = state.range(0);
    JobTableFile file(count);
    if (!file.store) {
        state.SkipWithError(file.error.c_str());
        return;
    }
    {
        SqliteStore& store = *file.store;
        VirtualTime time(kStart);
        MainWindows windows;
        FixedScreen screen;
        auto tick = time.CreateTimer([] {});
        JobCalendar calendar(store, time, windows, screen, tick.get());
        for (auto _ : state) {
            calendar.LoadJobCalendar();
            benchmark::DoNotOptimize(windows.jobs.nextjob.Text());
        }
        if (windows.jobs.List1.Count() != count)
            state.SkipWithError("not every job was listed");
    }
}

// The store's share of a load: the same reads, in one read transaction, and nothing else.
// Arg 1 reads the three values of a job at once, as the load does; arg 0 one by one.
void BM_ReadCalendarValues(benchmark::State& state)
{
    const long long count = state.range(0);
    const bool batch = state.range(1) != 0;
    JobTableFile file(count);
    if (!file.store) {
        state.SkipWithError(file.error.c_str());
        return;
    }
    Store& store = *file.store;
    static constexpr std::string_view kNames[] = {keys::job::kJobdate, keys::job::kJobtime,
                                                  keys::job::kJobname};
    static constexpr std::string_view kFallbacks[] = {"", "", ""};
    for (auto _ : state) {
        ReadTransaction t(store);
        for (long long n = 1; n <= count; ++n) {
            const std::string key = keys::JobKey(n);
            if (batch) {
                benchmark::DoNotOptimize(
                    store.ReadValues(Root::LocalMachine, key, kNames, kFallbacks));
                continue;
            }
            for (auto name : kNames)
                benchmark::DoNotOptimize(store.ReadValue(Root::LocalMachine, key, name, ""));
        }
    }
}

BENCHMARK(BM_LoadJobCalendar)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCalendarValues)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessaril

BENCHMARK_MAIN();
