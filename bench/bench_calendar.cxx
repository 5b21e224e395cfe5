// LoadJobCalendar over a table of daily jobs on a real SQLite store: the rebuild that follows
// every job run and every change of the table.
#include "JobTableFile.hxx"
#include "PerItem.hxx"
#include "engine/JobCalendar.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace tessaril
{
namespace
{

using bench::JobTableFile;
using bench::PerItem;
const DateTime kStart = bench::kTableStart;

void BM_LoadJobCalendar(benchmark::State& state)
{
    const long long count = state.range(0);
    JobTableFile file(count);
    SqliteStore* opened = file.StoreOrSkip(state);
    if (opened == nullptr)
        return;
    {
        SqliteStore& store = *opened;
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
        PerItem(state, count);
    }
}

// The store's share of a load: the same reads, in one read transaction, and nothing else.
// Arg 1 reads the three values of a job at once, as the load does; arg 0 one by one.
void BM_ReadCalendarValues(benchmark::State& state)
{
    const long long count = state.range(0);
    const bool batch = state.range(1) != 0;
    JobTableFile file(count);
    SqliteStore* opened = file.StoreOrSkip(state);
    if (opened == nullptr)
        return;
    Store& store = *opened;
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

// 10, 100, 1,000 and 10,000 jobs; the fitted growth and the time per job show whether a load
// stays linear in the table.
BENCHMARK(BM_LoadJobCalendar)->Apply(bench::TenToTenThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCalendarValues)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessaril

BENCHMARK_MAIN();
