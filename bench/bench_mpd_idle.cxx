// What the program costs while nothing is due: MPD plays a long song, no job, jingle or insert
// comes, and the scheduler ticks ten times a second. Over stretches of the same length it
// measures MPD alone (no client at all), then MPD with the whole program running beside it:
//
// - the program's calls to its store and the SQLite lock calls they cost (every xLock,
//   xUnlock and xShmLock of the store's files, counted by a VFS wrapped round SQLite's own);
// - MPD's processor time (all its threads, from the scheduler's count) against MPD alone;
// - in a third stretch, MPD started again with log_level "verbose" (which costs MPD time of
//   its own, so not in the stretches above), what the program asks of MPD as MPD's log counts
//   it: exchanges (a command or a command list), the commands in them, connections opened.
//
//   bench_mpd_idle [SECONDS] [sound]      (default 60 seconds for each of the three stretches)
//
// Goal: no store access, at most 2 requests a second, MPD's processor time within 10 % of MPD
// alone.
#include "CountingVfs.hxx"
#include "ProgramWithMpd.hxx"
#include "Watch.hxx"

#include "store/RootKeys.hxx"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace
{

using namespace tessaril;
using namespace tessaril::bench;
using testing::ProgramWithMpd;

// Every lock call of SQLite in this process.
std::atomic<long long> g_lock_calls{0};

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(5.0, std::atof(argv[1])) : 60;
    const bool sound = argc > 2 && std::string(argv[2]) == "sound";
    InstallCountingVfs(g_lock_calls);
    ProgramWithMpd station(sound ? testing::MpdServer::Output::SoundServer
                                 : testing::MpdServer::Output::Null);
    if (!station.Ready() || (sound && !station.Server().HasSoundServer())) {
        std::fprintf(stderr, "bench_mpd_idle: no MPD (or sox, or sound server) to measure\n");
        return 1;
    }
    // Nothing else of the program's own runs on a counting pass: no jingles, no songs, no log.
    station.SetRoot(keys::root::kLogevents, "no");
    const std::string song =
        station.MakeTone("long.flac", 2 * seconds + 120); // outlasts both stretches
    const pid_t mpd = station.Server().Pid();
    std::printf("bench_mpd_idle: %.0f s of MPD alone, then %.0f s with the program, MPD playing "
                "to %s\n",
                seconds, seconds, sound ? "a sound server" : "its null output");
    std::fflush(stdout);

    if (!station.Server().PlayAlone(song)) {
        std::fprintf(stderr, "bench_mpd_idle: MPD would not play\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2)); // past the start of the song
    double cpu_before = ProcessSeconds(mpd);
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    const double alone = ProcessSeconds(mpd) - cpu_before;

    if (!station.StartProgram()) {
        std::fprintf(stderr, "bench_mpd_idle: the program did not start\n");
        return 1;
    }
    station.RunFor(std::chrono::seconds(3)); // the startup's own reads and the first passes
    const long long calls_before = station.Counted().Calls();
    const long long locks_before = g_lock_calls;
    cpu_before = ProcessSeconds(mpd);
    station.RunFor(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    const double with_program = ProcessSeconds(mpd) - cpu_before;
    const double store_calls = static_cast<double>(station.Counted().Calls() - calls_before);
    const double locks = static_cast<double>(g_lock_calls - locks_before);

    // The same again with MPD telling every request in its log. The program finds the new
    // MPD as it would after a restart.
    const std::string log = station.Server().PlayerFolder() + "mpd.log";
    std::ofstream(station.Server().PlayerFolder() + "mpd.conf", std::ios::app)
        << "log_level \"verbose\"\n";
    if (!station.Server().Start() || !station.Server().PlayAlone(song)) {
        std::fprintf(stderr, "bench_mpd_idle: MPD did not come back\n");
        return 1;
    }
    station.RunFor(std::chrono::seconds(5)); // found again, and the start's notices taken in
    const std::size_t log_before = FileSize(log);
    station.RunFor(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    const Requests asked = CountRequests(log, log_before, FileSize(log));

    auto per_second = [&](double n) { return n / seconds; };
    std::printf("%-44s %10s %10s\n", "while nothing is due, per second", "", "goal");
    std::printf("%-44s %10.2f %10s\n", "store calls", per_second(store_calls), "0");
    std::printf("%-44s %10.2f %10s\n", "SQLite lock calls", per_second(locks), "0");
    std::printf("%-44s %10.2f %10s\n", "MPD requests (a command or a command list)",
                per_second(static_cast<double>(asked.exchanges)), "<= 2");
    std::printf("%-44s %10.2f\n", "MPD commands in them",
                per_second(static_cast<double>(asked.commands)));
    std::printf("%-44s %10.2f\n", "MPD connections opened",
                per_second(static_cast<double>(asked.connections)));
    std::printf("%-44s %9.3f%% %10s\n", "MPD processor time, alone", 100 * alone / seconds, "");
    std::printf("%-44s %9.3f%% %10s\n", "MPD processor time, with the program",
                100 * with_program / seconds, "");
    std::printf("%-44s %+9.1f%% %10s\n", "MPD's time with the program against alone",
                alone > 0 ? 100 * (with_program - alone) / alone : 0.0, "<= +10%");
    return 0;
}
