// The store is read several times in every scheduler pass, without a cache, so a read of an
// existing value must stay in the microseconds on a well-filled store.
#include "store/SqliteStore.hxx"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

using namespace tessaril;
namespace fs = std::filesystem;

constexpr int kJobs = 500;
constexpr int kValuesPerJob = 20; // 10,000 values

std::string JobKey(int n)
{
    return "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job" + std::to_string(n);
}

// Made before any function-local static, so it is still there when the exit handler runs.
std::string bench_folder;

// One filled store file for the whole run, removed at exit.
const std::string& FilledStore()
{
    static const std::string path = [] {
        std::string pattern = (fs::temp_directory_path() / "tessaril-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::string file = pattern + "/store.db";
        auto opened = SqliteStore::Open(file);
        if (!opened)
            std::abort();
        Transaction fill(*opened.store);
        for (int job = 1; job <= kJobs; ++job)
            for (int v = 0; v < kValuesPerJob; ++v)
                opened.store->WriteValue(Root::LocalMachine, JobKey(job),
                                         "value" + std::to_string(v),
                                         "some text " + std::to_string(v));
        fill.Commit();
        bench_folder = pattern;
        std::atexit([] { fs::remove_all(bench_folder); });
        return file;
    }();
    return path;
}

// state.range(0) 1: after a write, as the running program is (its log holds recent pages);
// 0: straight after opening a store that was closed cleanly.
void BM_ReadValue(benchmark::State& state)
{
    auto opened = SqliteStore::Open(FilledStore());
    auto& store = *opened.store;
    // A text that differs from run to run: SQLite skips a write of what is already there,
    // and that would leave the log as empty as after opening.
    static int runs = 0;
    if (state.range(0) == 1)
        store.WriteValue(Root::LocalMachine, JobKey(1), "bench",
                         "written " + std::to_string(++runs));
    int job = 1;
    for (auto _ : state) {
        auto text = store.ReadValue(Root::LocalMachine, JobKey(job), "value7", "");
        benchmark::DoNotOptimize(text);
        job = job % kJobs + 1;
    }
}
BENCHMARK(BM_ReadValue)->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly(true);

// For reference: every write is its own durable transaction, so this is the disk's sync time.
void BM_WriteValue(benchmark::State& state)
{
    auto opened = SqliteStore::Open(FilledStore());
    auto& store = *opened.store;
    int n = 0;
    for (auto _ : state)
        store.WriteValue(Root::LocalMachine, JobKey(1), "bench", std::to_string(++n));
}
BENCHMARK(BM_WriteValue)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Opening checks the whole file before anything is written to it.
void BM_Open(benchmark::State& state)
{
    const std::string& path = FilledStore();
    for (auto _ : state) {
        auto opened = SqliteStore::Open(path);
        benchmark::DoNotOptimize(opened.store);
    }
}
BENCHMARK(BM_Open)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
