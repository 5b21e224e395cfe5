// How late jobs reach MPD: the whole program runs a series of jobs, one every two seconds, each
// loading a three-second file with the playlist cleared, while a second client asks MPD for its
// status after every change (as MPD clients do). A third client only notes when MPD reports the
// queue changed; a job's lateness is that moment minus the job's second. The same series is
// then played by a shell loop of `mpc clear; mpc add; mpc play` on the same MPD, for
// comparison. Each runs with shuffle and repeat on, then off, and a third time with files of
// 2.4 s, so that every job comes in the last 0.4 s of the song on air.
//
//   bench_mpd_jobs [JOBS] [sound]
//
// JOBS: per series (default 30; the run takes about 12 * JOBS seconds). MPD plays to its null
// output, as on a server; with "sound", to a sound server of its own (PulseAudio with a null
// sink, as on a desktop), which holds a while of audio that MPD waits for at a song's end.
//
// Prints median, p95, p99 and max per series (milliseconds) and the ratio of the program's to
// the shell loop's. Goal: p99 at most 20 ms, and no job later than 100 ms.
#include "ProgramWithMpd.hxx"
#include "Watch.hxx"

#include "player/mpd/MpdSettings.hxx"
#include "store/JobKeys.hxx"
#include "store/RootKeys.hxx"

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
using testing::ProgramWithMpd;

constexpr double kJobPeriod = 2.0;
constexpr double kFileSeconds = 3.0;
// The files of the third series: each job comes in the last 0.4 s of the song on air, when an
// output that holds audio has taken all of the song and MPD waits for it at the end.
constexpr double kShortFileSeconds = 2.4;
// A change seen this long after a job's second belongs to no job.
constexpr double kMatchWindow = 1.9;

struct Series {
    std::string name;
    bool shuffle_repeat = false;
    std::vector<std::string> files; // in the music folder, loaded in turn
    std::vector<double> due;        // wall seconds
    std::vector<double> late_ms;
    int missing = 0;
};

// Whole-second due times, the first a few seconds from now.
std::vector<double> DueTimes(double first, int jobs)
{
    std::vector<double> due;
    for (int k = 0; k < jobs; ++k)
        due.push_back(first + kJobPeriod * k);
    return due;
}

void WriteJobs(SqliteStore& store, const std::vector<Series*>& series, const std::string& music)
{
    Transaction t(store);
    int n = 0;
    auto put = [&](std::string_view name, const std::string& value) {
        store.WriteValue(Root::LocalMachine, keys::JobKey(n), name, value);
    };
    for (const Series* s : series) {
        for (std::size_t k = 0; k < s->due.size(); ++k) {
            ++n;
            const std::string on = s->shuffle_repeat ? "on" : "off";
            put(keys::job::kJobname, "Bench " + std::to_string(n));
            put(keys::job::kJobdate, "d");
            put(keys::job::kJobtime, TimeOfDayText(s->due[k]));
            put(keys::job::kWashuffle, on);
            put(keys::job::kWarepeat, on);
            put(keys::job::kWaclear, "on");
            put(keys::job::kWafile, music + "/" + s->files[k % s->files.size()]);
            for (auto off : {keys::job::kJingles, keys::job::kHvr, keys::job::kCuejng,
                             keys::job::kCuehvr, keys::job::kShufjng, keys::job::kShufhvr,
                             keys::job::kLive, keys::job::kCuejob, keys::job::kShutdown})
                put(off, "off");
        }
    }
    store.WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno, std::to_string(n));
    store.WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kEnabled, "yes");
    t.Commit();
}

void Collect(Series& s, MpdWatcher& watcher)
{
    for (double due : s.due) {
        const double seen = watcher.FirstChange(due, due + kMatchWindow, {"playlist"});
        if (seen < 0)
            ++s.missing;
        else
            s.late_ms.push_back((seen - due) * 1000);
    }
}

void PrintSeries(const Series& s)
{
    const Spread d = SpreadOf(s.late_ms);
    int over = 0;
    for (double v : s.late_ms)
        over += v > 100 ? 1 : 0;
    std::printf("%-46s %4zu %8.1f %8.1f %8.1f %8.1f %6d %7d\n", s.name.c_str(), s.late_ms.size(),
                d.p50, d.p95, d.p99, d.max, over, s.missing);
}

void PrintRatio(const Series& program, const Series& shell)
{
    const Spread a = SpreadOf(program.late_ms);
    const Spread b = SpreadOf(shell.late_ms);
    std::printf("ratio program/mpc, %-27s      %8.2f %8.2f %8.2f %8.2f\n",
                (program.name.substr(program.name.find(',') + 2) + ":").c_str(),
                Ratio(a.p50, b.p50), Ratio(a.p95, b.p95), Ratio(a.p99, b.p99), Ratio(a.max, b.max));
}

} // namespace

int main(int argc, char** argv)
{
    const int jobs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    if (FindOnPath("mpc").empty()) {
        std::fprintf(stderr, "bench_mpd_jobs: mpc is not installed (scripts/setup installs it)\n");
        return 1;
    }
    const bool sound = argc > 2 && std::string(argv[2]) == "sound";
    ProgramWithMpd station(sound ? testing::MpdServer::Output::SoundServer
                                 : testing::MpdServer::Output::Null);
    if (sound && !station.Server().HasSoundServer()) {
        std::fprintf(stderr, "bench_mpd_jobs: no sound server (pulseaudio) to play to\n");
        return 1;
    }
    if (!station.Ready()) {
        std::fprintf(stderr, "bench_mpd_jobs: no MPD (or sox) to measure\n");
        return 1;
    }
    for (const char* name : {"job-a.flac", "job-b.flac"})
        station.MakeTone(name, kFileSeconds);
    for (const char* name : {"late-a.flac", "late-b.flac"})
        station.MakeTone(name, kShortFileSeconds);
    const std::vector<std::string> three_seconds{"job-a.flac", "job-b.flac"};
    const std::vector<std::string> late{"late-a.flac", "late-b.flac"};
    ::setenv("MPD_HOST", station.Server().Socket().c_str(), 1);

    MpdWatcher watcher(station.Server().Socket(), false);
    MpdWatcher observer(station.Server().Socket(), true);

    std::vector<Series> program{
        {"program, shuffle+repeat on", true, three_seconds, {}, {}, 0},
        {"program, shuffle+repeat off", false, three_seconds, {}, {}, 0},
        {"program, last 0.4 s of the song", false, late, {}, {}, 0},
    };
    std::vector<Series*> all;
    double start = std::floor(WallSeconds()) + 8;
    for (Series& s : program) {
        s.due = DueTimes(start, jobs);
        start += kJobPeriod * jobs + 4;
        all.push_back(&s);
    }
    WriteJobs(station.RawStore(), all, station.Server().MusicFolder());
    std::printf("bench_mpd_jobs: %d jobs per series, one every %.0f s, %.1f s files (%.1f s in the "
                "last), MPD playing to %s\n",
                jobs, kJobPeriod, kFileSeconds, kShortFileSeconds,
                sound ? "a sound server" : "its null output");
    std::fflush(stdout);

    if (!station.StartProgram()) {
        std::fprintf(stderr, "bench_mpd_jobs: the program did not start\n");
        return 1;
    }
    const double end = program.back().due.back() + 3;
    station.RunFor(std::chrono::milliseconds(static_cast<long long>((end - WallSeconds()) * 1000)));
    for (Series& s : program)
        Collect(s, watcher);

    // The shell loop, with the program gone, on the same MPD.
    station.StopProgram();
    std::vector<Series> shell{
        {"mpc clear; add; play, shuffle+repeat on", true, three_seconds, {}, {}, 0},
        {"mpc clear; add; play, shuffle+repeat off", false, three_seconds, {}, {}, 0},
        {"mpc clear; add; play, last 0.4 s of the song", false, late, {}, {}, 0},
    };
    for (Series& s : shell) {
        const std::string mode = s.shuffle_repeat ? "on" : "off";
        Mpc({"random", mode});
        Mpc({"repeat", mode});
        s.due = DueTimes(std::floor(WallSeconds()) + 3, jobs);
        for (std::size_t k = 0; k < s.due.size(); ++k) {
            SleepUntilWall(s.due[k]);
            Mpc({"clear"});
            Mpc({"add", s.files[k % s.files.size()]});
            Mpc({"play"});
        }
        SleepUntilWall(s.due.back() + 2);
        Collect(s, watcher);
    }

    std::printf("%-46s %4s %8s %8s %8s %8s %6s %7s\n", "series (lateness in ms)", "jobs", "p50",
                "p95", "p99", "max", ">100", "missing");
    for (const auto* series : {&program, &shell})
        for (const Series& s : *series)
            PrintSeries(s);
    for (std::size_t i = 0; i < program.size(); ++i)
        PrintRatio(program[i], shell[i]);
    return 0;
}
