// A rehearsal of a whole day, as tessaril-sim --rehearse makes it: the snapshot of a real
// SQLite store and the day run on it. The station: 500 jobs in the table (every calendar
// rebuild reads them all), of which the 50 daily ones run today, every 29 minutes (some cued,
// most adding a song; weekly jobs for other days and fixed dates to come make up the rest), ten
// jingles every 5 minutes and five HVR songs every 25, a player with twenty songs on repeat.
// Lengths come from a table, as MPD's database gives them.
#include "rehearse/LiveRehearsal.hxx"
#include "rehearse/Rehearsal.hxx"
#include "rehearse/StoreSnapshot.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/RotationKeys.hxx"
#include "store/SqliteStore.hxx"

#include "rehearse/PlanFormat.hxx"
#include <benchmark/benchmark.h>
#include <iostream>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
using namespace tessaril::rehearse;

constexpr auto LM = Root::LocalMachine;
const DateTime kDayStart{{2010, 3, 5}, TimeOfDay::Hms(0, 0, 1), 0};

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
        auto opened = SqliteStore::Open((dir_ / "store.db").string());
        if (!opened) {
            error = opened.error;
            return;
        }
        SqliteStore& store = *opened.store;
        Transaction t(store);
        for (int i = 1; i <= 20; ++i)
            songs_.push_back(File("song" + std::to_string(i) + ".mp3", 150 + i * 7));
        for (int i = 1; i <= 10; ++i)
            store.WriteValue(LM, keys::kJingles, "jng" + std::to_string(i),
                             File("jingle" + std::to_string(i) + ".mp3", 5 + i));
        store.WriteValue(LM, keys::kJingles, keys::rotation::kJngno, "10");
        store.WriteValue(LM, keys::kJingles, keys::rotation::kInterval, "300");
        for (int i = 1; i <= 5; ++i)
            store.WriteValue(LM, keys::kHVRSongs, "song" + std::to_string(i),
                             File("hit" + std::to_string(i) + ".mp3", 200 + i * 10));
        store.WriteValue(LM, keys::kHVRSongs, keys::rotation::kSongno, "5");
        store.WriteValue(LM, keys::kHVRSongs, keys::rotation::kInterval, "1500");

        constexpr int kJobs = 500;
        for (int n = 1; n <= kJobs; ++n) {
            JobRecord r = JobRecord::Fallbacks(n, kDayStart);
            r.jobname = "Programme " + std::to_string(n);
            r.jobdate = n % 10 == 0 ? "d" : n % 2 == 0 ? "w  Monday Wednesday" : "12 March 2010";
            r.jobtime = FormatTime(TimeOfDay{60 + n * (kSecondsPerDay - 120) / kJobs});
            r.washuffle = "off";
            r.warepeat = "on";
            r.wafile = n % 5 == 0 ? "0" : songs_[static_cast<std::size_t>(n) % songs_.size()];
            r.waclear = n % 30 == 0 ? "on" : "off";
            r.cuejob = n % 20 == 0 ? "on" : "off";
            r.jingleint = "0";
            r.hvrint = "0";
            WriteJobRecord(store, n, r);
        }
        store.WriteValue(LM, keys::kJobs, keys::jobs::kJobno, std::to_string(kJobs));
        t.Commit();

        player_.source = "twenty songs";
        for (const std::string& song : songs_)
            player_.entries.push_back({song, lengths_[song], "", ""});
        player_.current = 0;
        player_.elapsed_seconds = 30;
        player_.status = PlayerStatus::Playing;
        player_.repeat = true;
    }
    ~Station()
    {
        if (!dir_.empty())
            fs::remove_all(dir_);
    }

    Plan RehearseDay()
    {
        StoreSnapshot snapshot = SnapshotStoreFile((dir_ / "store.db").string());
        Options options;
        options.from = kDayStart;
        options.player = player_;
        options.player_files = [this](const std::string& path) -> std::optional<FileFacts> {
            const auto it = lengths_.find(path);
            if (it == lengths_.end())
                return std::nullopt;
            return FileFacts{it->second, "", ""};
        };
        return Rehearse(std::move(snapshot.store), options);
    }

    std::string StorePath() const { return (dir_ / "store.db").string(); }

    std::string error;

private:
    std::string File(const std::string& name, double seconds)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary);
        lengths_[path] = seconds;
        return path;
    }

    fs::path dir_;
    std::vector<std::string> songs_;
    std::map<std::string, double> lengths_;
    PlayerStart player_;
};

void BM_RehearseDay(benchmark::State& state)
{
    Station station;
    if (!station.error.empty()) {
        state.SkipWithError(station.error.c_str());
        return;
    }
    std::size_t events = 0;
    std::size_t warnings = 0;
    for (auto _ : state) {
        const Plan plan = station.RehearseDay();
        events = plan.events.size();
        warnings = plan.warnings.size();
        benchmark::DoNotOptimize(events);
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["warnings"] = static_cast<double>(warnings);
}
BENCHMARK(BM_RehearseDay)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

class FixedClock final : public Clock
{
public:
    DateTime Now() override { return kDayStart; }
};

// What the user-interface thread of the windowed program does when "Rehearse today" starts:
// the copy of the store it has open, through its own connection, and the time; the day itself
// then runs on a worker. The scheduler's pass waits this long once (goal: well under one
// 100 ms pass).
void BM_RehearsalStartOnTheUiThread(benchmark::State& state)
{
    Station station;
    if (!station.error.empty()) {
        state.SkipWithError(station.error.c_str());
        return;
    }
    auto opened = SqliteStore::Open(station.StorePath());
    if (!opened) {
        state.SkipWithError(opened.error.c_str());
        return;
    }
    FixedClock clock;
    const LiveSources sources{*opened.store, clock, {}};
    for (auto _ : state) {
        LiveRehearsal rehearsal(sources, LiveState{});
        benchmark::DoNotOptimize(&rehearsal);
    }
}
BENCHMARK(BM_RehearsalStartOnTheUiThread)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessaril

BENCHMARK_MAIN();
