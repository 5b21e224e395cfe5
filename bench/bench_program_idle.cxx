// What the real program costs while nothing is due: the benchmarks' build of tessaril2
// (offscreen) beside an MPD of its own that plays a song on repeat; no job, jingle or insert
// comes. Stretches of the same length, one after the other:
//
// - MPD alone, with no client at all;
// - the program with its Jobs window open;
// - the program hidden in the notification area (started with minimizedtotray "yes": no
//   window shown; the offscreen platform has no notification area to show the icon in);
// - the same two in low-CPU mode (lowcpu "yes", a pass every 500 ms);
// - MPD alone again, so that a drift of the machine's over the run shows.
//
// For each: the processor time of the program and of MPD (all their threads, from the
// scheduler's nanosecond count), MPD's against the mean of MPD alone, the requests MPD's
// verbose log tells (MPD runs at log_level "verbose" in every stretch, alone too), the store's
// SQLite lock calls (every access to the store takes one; counted by the benchmarks' build),
// the program's resident memory and its peak.
//
//   bench_program_idle [SECONDS]      (default 600 seconds a stretch; a run takes 6 times that)
//
// Goals: the program below 0.5 % of one core with its windows open, MPD within 10 % of MPD
// alone, resident memory below 80 MB, no store access, at most 2 requests a second.
#include "RealProgram.hxx"
#include "Watch.hxx"

#include "store/RootKeys.hxx"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace tessaril;
using namespace tessaril::bench;

struct Stretch {
    std::string name;
    bool program = false;
    bool tray = false;
    bool low_cpu = false;
    double program_cpu = 0; // seconds
    double mpd_cpu = 0;
    Requests asked;
    long long store_locks = 0;
    Memory memory;
    // From the start to the stretch: shows that the counts count.
    long long startup_locks = 0;
    long long startup_requests = 0;
};

void Wait(double seconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
}

bool Measure(RealProgram& station, Stretch& s, double seconds)
{
    const pid_t mpd = station.Server().Pid();
    const std::string log = station.Server().PlayerFolder() + "mpd.log";
    if (s.program) {
        station.PrepareStore([&](SqliteStore& store) {
            auto put = [&](std::string_view key, std::string_view name, const char* value) {
                store.WriteValue(Root::LocalMachine, key, name, value);
            };
            put(keys::kWindowPosition, keys::window_position::kMinimizedtotray,
                s.tray ? "yes" : "no");
            put(keys::kWindowPosition, keys::window_position::kLastopen, "jobs");
            put(keys::kTessaril, keys::root::kLowcpu, s.low_cpu ? "yes" : "no");
        });
        const std::size_t log_at_start = FileSize(log);
        if (!station.Start())
            return false;
        Wait(5); // the startup's own reads and first passes
        s.startup_locks = station.StoreLockCalls();
        s.startup_requests = CountRequests(log, log_at_start, FileSize(log)).exchanges;
    }
    const pid_t program = station.Pid();
    const double mpd_before = ProcessSeconds(mpd);
    const double program_before = s.program ? ProcessSeconds(program) : 0;
    const long long locks_before = station.StoreLockCalls();
    const std::size_t log_before = FileSize(log);
    Wait(seconds);
    s.mpd_cpu = ProcessSeconds(mpd) - mpd_before;
    s.asked = CountRequests(log, log_before, FileSize(log));
    if (s.program) {
        s.program_cpu = ProcessSeconds(program) - program_before;
        s.store_locks = station.StoreLockCalls() - locks_before;
        s.memory = MemoryOf(program);
        station.Stop();
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(5.0, std::atof(argv[1])) : 600;
    RealProgram station(testing::MpdServer::Output::Null, "log_level \"verbose\"\n");
    if (!station.Ready()) {
        std::fprintf(stderr, "bench_program_idle: no MPD (or sox) to measure\n");
        return 1;
    }
    // Nothing is due: no jobs, no jingles, no heavy rotation; the song repeats.
    station.PrepareStore([](SqliteStore& store) {
        store.WriteValue(Root::LocalMachine, keys::kTessaril, keys::root::kLogsongs, "no");
    });
    const std::string song = station.MakeTone("long.flac", 300);
    ::setenv("MPD_HOST", station.Server().Socket().c_str(), 1);
    if (!station.Server().PlayAlone(song) || !Mpc({"repeat", "on"})) {
        std::fprintf(stderr, "bench_program_idle: MPD would not play\n");
        return 1;
    }
    std::printf("bench_program_idle: stretches of %.0f s, MPD playing to its null output\n",
                seconds);
    std::fflush(stdout);
    Wait(2);

    std::vector<Stretch> stretches{
        {"MPD alone", false, false, false, 0, 0, {}, 0, {}},
        {"program, Jobs window open", true, false, false, 0, 0, {}, 0, {}},
        {"program, hidden (tray)", true, true, false, 0, 0, {}, 0, {}},
        {"low CPU, Jobs window open", true, false, true, 0, 0, {}, 0, {}},
        {"low CPU, hidden (tray)", true, true, true, 0, 0, {}, 0, {}},
        {"MPD alone, again", false, false, false, 0, 0, {}, 0, {}},
    };
    for (Stretch& s : stretches)
        if (!Measure(station, s, seconds)) {
            std::fprintf(stderr, "bench_program_idle: the program did not start\n");
            return 1;
        }

    // MPD alone before and after: the machine's own drift over the run shows as their gap.
    const double alone = (stretches.front().mpd_cpu + stretches.back().mpd_cpu) / 2;
    std::printf("\n%-28s %9s %9s %8s %9s %9s %9s %8s %8s\n", "stretch", "program", "MPD", "MPD vs",
                "requests", "commands", "store", "RSS", "peak");
    std::printf("%-28s %9s %9s %8s %9s %9s %9s %8s %8s\n", "", "% core", "% core", "alone", "/ s",
                "/ s", "locks/s", "MiB", "MiB");
    for (const Stretch& s : stretches) {
        std::printf("%-28s %9.3f %9.3f %+7.1f%% %9.3f %9.3f %9.3f %8.1f %8.1f\n", s.name.c_str(),
                    100 * s.program_cpu / seconds, 100 * s.mpd_cpu / seconds,
                    alone > 0 ? 100 * (s.mpd_cpu - alone) / alone : 0.0,
                    static_cast<double>(s.asked.exchanges) / seconds,
                    static_cast<double>(s.asked.commands) / seconds,
                    static_cast<double>(s.store_locks) / seconds, s.memory.resident, s.memory.peak);
    }
    std::printf("\nduring each start, for comparison: store lock calls");
    for (const Stretch& s : stretches)
        if (s.program)
            std::printf(" %lld", s.startup_locks);
    std::printf("; MPD requests");
    for (const Stretch& s : stretches)
        if (s.program)
            std::printf(" %lld", s.startup_requests);
    std::printf("\nratios: low CPU / normal, program's processor time: windows open %.2f, hidden "
                "%.2f; hidden / open: %.2f\n",
                Ratio(stretches[3].program_cpu, stretches[1].program_cpu),
                Ratio(stretches[4].program_cpu, stretches[2].program_cpu),
                Ratio(stretches[2].program_cpu, stretches[1].program_cpu));
    std::printf("goals: program < 0.5 %% of a core with its windows open; MPD within +10 %% of "
                "MPD alone; RSS < 80 MiB; no store access; <= 2 requests a second\n");
    return 0;
}
