// Firing precision of the real program: the benchmarks' build of tessaril2 (offscreen) with an
// MPD of its own runs jobs that each load a file with the playlist cleared, and a jingle insert
// every minute. Four series of jobs:
//
// - early in the song: one every 2 s, each loading a 30 s file, so every job comes 2 s into it;
// - in the song's last second: one every 2 s, files of 2.4 s, so every job comes in the last
//   0.4 s of the song on air;
// - the same two cued (the job waits for the song on air to end): one every 3 s, files of 3 s,
//   led in by an uncued job 1 s (early) or 2 s (last second) before the first.
//
// A job's lateness is the first change MPD reports to its clients (queue, saved playlists or
// options) minus the job's second; an insert's, that change minus the start of its second (an
// insert is made in the second it falls due, or not at all). One client waits in MPD's `idle`
// only to note when; another asks for the status and the current song after every change, as
// the usual clients do, and shows when a jingle is on air. Jingles come first: jobs a minute
// ahead would put them off.
//
// The same runs twice, with the tick on the wall clock's grid and with a free-running 100 ms
// tick, and then the uncued series are played by a shell loop of `mpc clear; mpc add; mpc
// play` on the same MPD. All of it once with the machine as it is and once under a load of one
// busy process per processor.
//
//   bench_program_jobs [JOBS] [JINGLES] [idle]
//
// JOBS per series (default 60), JINGLES per run of the program (default 5); with "idle", only
// the half without the load. A run takes about 4 * (10 * JOBS + 61 * JINGLES + 90) + 16 * JOBS
// seconds (half that with "idle").
//
// Prints p50 / p95 / p99 / max (ms), how many were later than 100 ms and how many were never
// seen, the ratios program/mpc and grid/free. Goals: p99 at most 20 ms idle and 50 ms loaded,
// none later than 100 ms, for the jobs and for the inserts' first change.
#include "RealProgram.hxx"
#include "Watch.hxx"

#include "player/mpd/MpdSettings.hxx"
#include "store/JobKeys.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace tessaril;
using namespace tessaril::bench;

constexpr double kUncuedPeriod = 2.0;
constexpr double kCuedPeriod = 3.0;
constexpr double kEarlyFileSeconds = 30.0;
constexpr double kLastFileSeconds = 2.4;
constexpr double kCuedFileSeconds = 3.0;
constexpr double kJingleSeconds = 3.0;
constexpr int kJingleInterval = 60;
// From the program's start to its first jingle, and from its last jingle to the first job:
// a jingle due within a minute of a planned job is moved behind it.
constexpr double kStartupSeconds = 15;
constexpr double kJinglesToJobs = 62;
constexpr double kSeriesGap = 4;

struct Series {
    std::string name;
    std::string file;  // in the music folder
    double period = 0; // between two jobs
    bool cued = false;
    double lead_in = 0; // an uncued job this long before the first, when above 0
    std::vector<double> due;
    std::vector<double> late_ms;
    int missing = 0;
};

std::vector<Series> ProgramSeries()
{
    return {
        {"early in the song", "early.flac", kUncuedPeriod, false, 0, {}, {}, 0},
        {"last second of the song", "last.flac", kUncuedPeriod, false, 0, {}, {}, 0},
        {"cued, early in the song", "cued.flac", kCuedPeriod, true, 1, {}, {}, 0},
        {"cued, last second of the song", "cued.flac", kCuedPeriod, true, 2, {}, {}, 0},
    };
}

// Lays the series out from first on; the wall time after the last.
double Schedule(std::vector<Series>& all, double first, int jobs)
{
    double start = first;
    for (Series& s : all) {
        start += s.lead_in;
        s.due.clear();
        for (int k = 0; k < jobs; ++k)
            s.due.push_back(start + s.period * k);
        start = s.due.back() + s.period + kSeriesGap;
    }
    return start;
}

// What MPD's clients saw from shortly before a late or unseen one's second: the why of it.
void PrintChanges(const std::string& what, double second, MpdWatcher& observer)
{
    std::printf("  %s at %s: changes seen, ms from its second:", what.c_str(),
                TimeOfDayText(second).c_str());
    for (const Change& c : observer.Changes()) {
        if (c.at < second - 0.5 || c.at > second + 2)
            continue;
        std::printf(" %+.0f", (c.at - second) * 1000);
        for (const std::string& name : c.subsystems)
            std::printf(" %s", name.c_str());
        const auto slash = c.current.rfind('/');
        std::printf(" (%s %s, %u queued);", c.playing ? "playing" : "not playing",
                    c.current.substr(slash == std::string::npos ? 0 : slash + 1).c_str(),
                    c.queue_length);
    }
    std::printf("\n");
}

// Changes are printed for the ones later than trace_ms, or never seen.
void Measure(Series& s, MpdWatcher& watcher, MpdWatcher& observer, double trace_ms)
{
    s.late_ms.clear();
    s.missing = 0;
    for (double due : s.due) {
        const double seen = watcher.FirstChange(due, due + s.period - 0.1, CommandSubsystems());
        if (seen < 0)
            ++s.missing;
        else
            s.late_ms.push_back((seen - due) * 1000);
        if (seen < 0 || (seen - due) * 1000 > trace_ms)
            PrintChanges(s.name, due, observer);
    }
}

// The jingles the observer saw on air in [from, to): each one's first change, as lateness
// into its second.
Series MeasureJingles(MpdWatcher& watcher, MpdWatcher& observer, double from, double to,
                      double trace_ms)
{
    Series s{"jingle insert, first change", "jingle.flac", 60, false, 0, {}, {}, 0};
    double last_on_air = -100;
    for (const Change& c : observer.Changes()) {
        const bool jingle =
            c.current.size() >= s.file.size() &&
            c.current.compare(c.current.size() - s.file.size(), s.file.size(), s.file) == 0;
        if (c.at < from || c.at >= to || !jingle || !c.playing || c.at - last_on_air < 10)
            continue;
        last_on_air = c.at;
        const double first = watcher.FirstChange(c.at - 2, c.at + 0.001, CommandSubsystems());
        if (first < 0) {
            ++s.missing;
            continue;
        }
        s.due.push_back(std::floor(first));
        s.late_ms.push_back((first - std::floor(first)) * 1000);
        if (s.late_ms.back() > trace_ms)
            PrintChanges(s.name, s.due.back(), observer);
    }
    return s;
}

void WriteStation(SqliteStore& store, const std::vector<Series>& all, const std::string& music,
                  int jingles)
{
    int n = 0;
    auto job = [&](double at, const std::string& file, bool cued) {
        ++n;
        auto put = [&](std::string_view name, const std::string& value) {
            store.WriteValue(Root::LocalMachine, keys::JobKey(n), name, value);
        };
        put(keys::job::kJobname, "Bench " + std::to_string(n));
        put(keys::job::kJobdate, "d");
        put(keys::job::kJobtime, TimeOfDayText(at));
        put(keys::job::kCuejob, cued ? "on" : "off");
        put(keys::job::kWaclear, "on");
        put(keys::job::kWafile, music + "/" + file);
        for (auto off : {keys::job::kWashuffle, keys::job::kWarepeat, keys::job::kHvr,
                         keys::job::kCuejng, keys::job::kCuehvr, keys::job::kShufjng,
                         keys::job::kShufhvr, keys::job::kLive, keys::job::kShutdown})
            put(off, "off");
        // Jingles stay on: they are put off while jobs are planned close together.
        put(keys::job::kJingles, "on");
        for (auto zero : {keys::job::kJingleint, keys::job::kHvrint, keys::job::kWalist,
                          keys::job::kJnglist, keys::job::kHvrlist})
            put(zero, "0");
    };
    for (const Series& s : all) {
        if (s.lead_in > 0)
            job(s.due.front() - s.lead_in, s.file, false);
        for (double at : s.due)
            job(at, s.file, s.cued);
    }
    auto put = [&](std::string_view key, std::string_view name, const std::string& value) {
        store.WriteValue(Root::LocalMachine, key, name, value);
    };
    put(keys::kJobs, keys::jobs::kJobno, std::to_string(n));
    put(keys::kJobs, keys::jobs::kEnabled, "yes");
    put(keys::kJingles, keys::rotation::kEnabled, jingles > 0 ? "yes" : "no");
    put(keys::kJingles, keys::rotation::kJngno, "1");
    put(keys::kJingles, std::string(keys::rotation::kJngPrefix) + "1", music + "/jingle.flac");
    put(keys::kJingles, keys::rotation::kInterval, std::to_string(kJingleInterval));
    put(keys::kJingles, keys::rotation::kCue, "no");
    put(keys::kJingles, keys::rotation::kShuffle, "no");
    put(keys::kHVRSongs, keys::rotation::kEnabled, "no");
}

struct Run {
    std::string name;
    std::vector<Series> series;
};

// One run of the program: jingles, then the four series of jobs.
bool RunProgram(RealProgram& program, MpdWatcher& watcher, MpdWatcher& observer, bool free_tick,
                int jobs, int jingles, Run& run)
{
    std::vector<Series> all = ProgramSeries();
    const double begin = WallSeconds();
    const double jobs_from = std::floor(begin) + kStartupSeconds +
                             (jingles > 0 ? (kJingleInterval + 1) * jingles + kJinglesToJobs : 0);
    const double end = Schedule(all, jobs_from, jobs);
    const std::string music = program.Server().MusicFolder();
    if (!program.PrepareStore([&](SqliteStore& s) { WriteStation(s, all, music, jingles); }))
        return false;
    // The station's own programme, which the first jingle and the first job interrupt: a few
    // entries, so that the insert's first step, which empties the list behind the song on air,
    // is a change MPD reports.
    program.Server().PlayAlone("station.flac");
    for (int k = 0; k < 4; ++k)
        Mpc({"add", "early.flac"});
    if (!program.Start(free_tick ? std::vector<std::string>{"TESSARIL_BENCH_TICK=free"}
                                 : std::vector<std::string>{}))
        return false;
    if (WallSeconds() > all.front().due.front() - 2 - all.front().lead_in) {
        std::fprintf(stderr, "bench_program_jobs: the program took too long to start\n");
        return false;
    }
    SleepUntilWall(end);
    program.Stop();
    run.series.clear();
    // Past the goal; a free tick is up to a period late by design.
    const double trace_ms = free_tick ? 100 : 20;
    if (jingles > 0)
        run.series.push_back(MeasureJingles(watcher, observer, begin, jobs_from - 1, trace_ms));
    for (Series& s : all) {
        Measure(s, watcher, observer, trace_ms);
        run.series.push_back(s);
    }
    return true;
}

// The uncued series by a shell loop of mpc, on the same MPD with the program gone.
void RunShell(MpdWatcher& watcher, MpdWatcher& observer, int jobs, Run& run)
{
    std::vector<Series> all = ProgramSeries();
    all.resize(2);
    Mpc({"random", "off"});
    Mpc({"repeat", "off"});
    Schedule(all, std::floor(WallSeconds()) + 3, jobs);
    for (Series& s : all) {
        for (double due : s.due) {
            SleepUntilWall(due);
            Mpc({"clear"});
            Mpc({"add", s.file});
            Mpc({"play"});
        }
    }
    SleepUntilWall(all.back().due.back() + kUncuedPeriod);
    run.series.clear();
    for (Series& s : all) {
        Measure(s, watcher, observer, 20);
        run.series.push_back(s);
    }
}

const Series* Find(const Run& run, const std::string& name)
{
    for (const Series& s : run.series)
        if (s.name == name)
            return &s;
    return nullptr;
}

void PrintHeading()
{
    std::printf("%-22s %-31s %4s %7s %7s %7s %7s %5s %5s\n", "run", "series (lateness, ms)", "n",
                "p50", "p95", "p99", "max", ">100", "unseen");
    std::fflush(stdout);
}

void PrintRun(const Run& run)
{
    for (const Series& s : run.series) {
        const Spread d = SpreadOf(s.late_ms);
        const auto over =
            std::count_if(s.late_ms.begin(), s.late_ms.end(), [](double v) { return v > 100; });
        std::printf("%-22s %-31s %4zu %7.1f %7.1f %7.1f %7.1f %5ld %5d\n", run.name.c_str(),
                    s.name.c_str(), s.late_ms.size(), d.p50, d.p95, d.p99, d.max,
                    static_cast<long>(over), s.missing);
    }
    std::fflush(stdout);
}

// a against b, series by series. Against the shell, the cued series and the inserts are set
// beside its series of the same place in the song: the shell has no cue, and its first change
// is its clear, as theirs is.
void PrintRatios(const std::string& what, const Run& a, const Run& b, bool shell)
{
    for (const Series& s : a.series) {
        std::string other = s.name;
        if (shell && other.rfind("cued, ", 0) == 0)
            other = other.substr(6);
        if (shell && other.rfind("jingle", 0) == 0)
            other = "early in the song";
        const Series* t = Find(b, other);
        if (t == nullptr)
            continue;
        const Spread x = SpreadOf(s.late_ms);
        const Spread y = SpreadOf(t->late_ms);
        std::printf("%-22s %-31s      %7.2f %7.2f %7.2f %7.2f\n", what.c_str(), s.name.c_str(),
                    Ratio(x.p50, y.p50), Ratio(x.p95, y.p95), Ratio(x.p99, y.p99),
                    Ratio(x.max, y.max));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int jobs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int jingles = argc > 2 ? std::max(0, std::atoi(argv[2])) : 5;
    const bool idle_only = argc > 3 && std::string(argv[3]) == "idle";
    if (FindOnPath("mpc").empty()) {
        std::fprintf(stderr,
                     "bench_program_jobs: mpc is not installed (scripts/setup installs it)\n");
        return 1;
    }
    const double per_program = 10.0 * jobs + 61.0 * jingles + 90;
    const double total = (4 * per_program + 16.0 * jobs + 20) / (idle_only ? 2 : 1);
    // Daily jobs of today: a run that would cross midnight waits for the new day.
    if (SecondsToMidnight() < total + 60) {
        std::printf("bench_program_jobs: waiting for midnight to pass (%.0f s)\n",
                    SecondsToMidnight() + 5);
        std::fflush(stdout);
        SleepUntilWall(WallSeconds() + SecondsToMidnight() + 5);
    }
    RealProgram program;
    if (!program.Ready()) {
        std::fprintf(stderr, "bench_program_jobs: no MPD (or sox) to measure\n");
        return 1;
    }
    program.MakeTone("station.flac", per_program + 60);
    program.MakeTone("early.flac", kEarlyFileSeconds);
    program.MakeTone("last.flac", kLastFileSeconds);
    program.MakeTone("cued.flac", kCuedFileSeconds);
    program.MakeTone("jingle.flac", kJingleSeconds);
    ::setenv("MPD_HOST", program.Server().Socket().c_str(), 1);
    MpdWatcher watcher(program.Server().Socket(), false);
    MpdWatcher observer(program.Server().Socket(), true);

    std::printf("bench_program_jobs: %d jobs per series, %d jingles a run, %d processors; about "
                "%.0f minutes\n",
                jobs, jingles, CpuLoad::Processors(), total / 60);
    PrintHeading();
    std::vector<Run> runs;
    CpuLoad load;
    for (const bool loaded : {false, true}) {
        if (loaded && idle_only)
            break;
        if (loaded)
            load.Start();
        const std::string how = loaded ? ", loaded" : ", idle";
        for (const bool free_tick : {false, true}) {
            Run run{(free_tick ? "free tick" : "grid tick") + how, {}};
            if (!RunProgram(program, watcher, observer, free_tick, jobs, jingles, run))
                return 1;
            PrintRun(run);
            runs.push_back(run);
        }
        Run shell{"mpc loop" + how, {}};
        RunShell(watcher, observer, jobs, shell);
        PrintRun(shell);
        runs.push_back(shell);
        load.Stop();
    }

    std::printf("\nall together:\n");
    PrintHeading();
    for (const Run& run : runs)
        PrintRun(run);
    std::printf("\n%-22s %-31s      %7s %7s %7s %7s\n", "ratio", "series", "p50", "p95", "p99",
                "max");
    for (std::size_t at = 0; at < runs.size(); at += 3) {
        const std::string how = at == 0 ? ", idle" : ", loaded";
        PrintRatios("grid/mpc" + how, runs[at], runs[at + 2], true);
        PrintRatios("free/mpc" + how, runs[at + 1], runs[at + 2], true);
        PrintRatios("grid/free" + how, runs[at], runs[at + 1], false);
    }
    std::printf("\ngoals: p99 <= 20 ms idle, <= 50 ms loaded; none later than 100 ms\n");
    return 0;
}
