// How the store-side work grows with the size of the station, on real files: deleting the first
// job of a table (every later job is copied down), replacing a rotation list from a list file,
// and writing an event to a log that is kept trimmed. Each runs over a range of sizes; the
// fitted growth and the time per item show whether it stays linear. Wall-clock times: the
// disk's syncs are part of what the user waits for.
#include "JobTableFile.hxx"
#include "PerItem.hxx"
#include "base/TextFile.hxx"
#include "log/EventLog.hxx"
#include "rotation/ListFiles.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/VirtualTime.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace tessaril
{
namespace
{

using bench::JobTableFile;
using bench::PerItem;
constexpr auto LM = Root::LocalMachine;

// DeleteJobs (0) on a table of N jobs, as the Jobs window's delete command and a fixed job's
// run call it: every later job's 21 values copied one number down, in one transaction. The
// table is filled up again to N jobs between iterations, outside the timing.
void BM_DeleteFirstJob(benchmark::State& state)
{
    const long long count = state.range(0);
    JobTableFile file(count);
    SqliteStore* opened = file.StoreOrSkip(state);
    if (opened == nullptr)
        return;
    SqliteStore& store = *opened;
    long long appended = count;
    for (auto _ : state) {
        DeleteJobs(store, 0, bench::kTableStart);
        state.PauseTiming();
        Transaction t(store);
        WriteJobRecord(store, count, bench::TableJob(++appended));
        store.WriteValue(LM, keys::kJobs, keys::jobs::kJobno, std::to_string(count));
        t.Commit();
        state.ResumeTiming();
    }
    if (JobCount(store) != count || store.ReadValue(LM, keys::JobKey(1), keys::job::kJobname, "") !=
                                        bench::TableJob(appended - count + 1).jobname)
        state.SkipWithError("the table was not renumbered");
    PerItem(state, count);
}
BENCHMARK(BM_DeleteFirstJob)
    ->Apply(bench::TenToTenThousand)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// LoadJingleList of a "#JLSLIST" file of N items over a list of N items, as the menu command
// and a job's list task do: the file read, the old items removed and the new ones written in
// one transaction, the window's list rebuilt and the countdown restarted.
void BM_LoadJingleList(benchmark::State& state)
{
    const long long count = state.range(0);
    JobTableFile file(0);
    SqliteStore* opened = file.StoreOrSkip(state);
    if (opened == nullptr)
        return;
    std::string text = "#JLSLIST\r\n";
    for (long long n = 1; n <= count; ++n)
        text += "/srv/station/jingles/station-ident-" + std::to_string(n) + ".mp3\r\n";
    const std::string list_path = file.Folder() + "jingles.jls";
    if (!ReplaceFileContents(list_path, text)) {
        state.SkipWithError("the list file could not be written");
        return;
    }

    SqliteStore& store = *opened;
    VirtualTime time(bench::kTableStart);
    MainWindows windows;
    ScriptedDialogs dialogs(&time);
    RandomNumbers random(1);
    NextItem next_item(store, time, windows, random);
    ListFiles files(store, dialogs, windows, next_item);
    files.LoadJingleList(list_path); // the list the first timed load replaces
    for (auto _ : state)
        files.LoadJingleList(list_path);
    if (ItemCount(store, kJingleList) != count || windows.jingles.List1.Count() != count)
        state.SkipWithError("the list was not loaded");
    PerItem(state, count);
}
BENCHMARK(BM_LoadJingleList)
    ->Apply(bench::TenToTenThousand)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A log of that many bytes in lines of an event's length.
std::string LogText(std::size_t bytes)
{
    const DateTime when{{2010, 3, 5}, TimeOfDay::Hms(14, 3, 0), 0};
    std::string text;
    for (long long n = 1; text.size() < bytes; ++n) {
        text += LogLine(when, "Hourly news and weather " + std::to_string(n), true);
        text += "\r\n";
    }
    return text;
}

// LogEvent on a log of about KB kilobytes. Kept at that size by trimlog, each event drops the
// first line, which rewrites the whole log, and appends its own; with trimming off it appends
// only, for comparison.
void LogEvents(benchmark::State& state, bool trimmed)
{
    const long long kilobytes = state.range(0);
    JobTableFile file(0);
    SqliteStore* store = file.StoreOrSkip(state);
    if (store == nullptr)
        return;
    const std::string log_path = file.Folder() + "tessaril.log";
    const std::size_t bytes = static_cast<std::size_t>(kilobytes) * 1024;
    if (!ReplaceFileContents(log_path, LogText(bytes))) {
        state.SkipWithError("the log could not be written");
        return;
    }
    store->WriteValue(LM, keys::kTessaril, keys::root::kTrimlog,
                      trimmed ? std::to_string(kilobytes) : "0");
    VirtualTime time(bench::kTableStart);
    EventLog log(*store, time, [&] { return log_path; });
    for (auto _ : state)
        log.LogEvent("Jingle 4", true);
    if (trimmed && std::filesystem::file_size(log_path) > bytes + 100)
        state.SkipWithError("the log was not kept at its limit");
    PerItem(state, kilobytes);
}

void BM_LogEventTrimmed(benchmark::State& state)
{
    LogEvents(state, true);
}
BENCHMARK(BM_LogEventTrimmed)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->ArgName("KB")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_LogEventUntrimmed(benchmark::State& state)
{
    LogEvents(state, false);
}
BENCHMARK(BM_LogEventUntrimmed)
    ->Arg(1000)
    ->ArgName("KB")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessaril

BENCHMARK_MAIN();
