// Inserts against MPD with a short and a long playlist: the whole program (Application,
// MpdPlayer, the system clock and the live event loop) beside a real MPD, with 10 and then
// 1,000 entries in the playlist on air. At the start of a second the program makes an insert
// (PlayInsert, as the tick does when a jingle falls due); a client that asks for the status
// after every change MPD reports shows when the jingle is on air, and when the saved entries
// stand behind it again; a client that only waits in `idle`, when MPD reported the insert's
// first change.
//
//   bench_mpd_inserts [INSERTS]      (default 20 for each playlist)
//
// The insert's own pauses set a floor: 200 ms before the jingle is started, 400 ms before the
// saved playlist is given back (and 10 ms for every attempt to empty the list); the figures are
// given above that floor. Goal: the 1,000-entry playlist costs no more than 50 ms above the
// 10-entry one.
#include "ProgramWithMpd.hxx"
#include "Watch.hxx"

#include "rotation/InsertPlayback.hxx"
#include "store/RootKeys.hxx"

#include <mpd/client.h>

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

constexpr double kOnAirFloor = 0.2;
constexpr double kRestoredFloor = 0.4;

// The station's playlist: entries copies of one song, playing from the first.
bool LoadPlaylist(const std::string& socket, int entries)
{
    mpd_connection* c = mpd_connection_new(socket.c_str(), 0, 10000);
    if (c == nullptr)
        return false;
    bool ok = mpd_connection_get_error(c) == MPD_ERROR_SUCCESS && mpd_run_clear(c) &&
              mpd_command_list_begin(c, false);
    for (int k = 0; ok && k < entries; ++k)
        ok = mpd_send_add(c, "station.flac");
    ok = ok && mpd_command_list_end(c) && mpd_response_finish(c) && mpd_run_play(c);
    mpd_connection_free(c);
    return ok;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct Figures {
    int entries = 0;
    std::vector<double> first_ms;    // the first change MPD reports
    std::vector<double> on_air_ms;   // above the floor
    std::vector<double> restored_ms; // above the floor
    std::vector<double> call_ms;     // PlayInsert, from call to return
    int unseen = 0;
};

void Insert(ProgramWithMpd& station, MpdWatcher& observer, MpdWatcher& watcher,
            const std::string& jingle, Figures& f)
{
    // Into the second after the next, so that nothing of the loading is still settling.
    const double second = std::floor(WallSeconds()) + 2;
    station.RunFor(std::chrono::milliseconds(
        static_cast<long long>(std::max(0.0, second - WallSeconds()) * 1000)));
    const double called = WallSeconds();
    station.App().Inserts().PlayInsert(jingle, "Jingle 1");
    f.call_ms.push_back((WallSeconds() - called) * 1000);
    station.RunFor(std::chrono::milliseconds(500));
    double on_air = -1;
    double restored = -1;
    const double first = watcher.FirstChange(second, second + 1, CommandSubsystems());
    for (const Change& c : observer.Changes()) {
        if (c.at < second || !c.read || !EndsWith(c.current, "jingle.flac") || !c.playing)
            continue;
        if (on_air < 0)
            on_air = c.at;
        if (c.queue_length >= static_cast<unsigned>(f.entries) + 1) {
            restored = c.at;
            break;
        }
    }
    if (first < 0 || on_air < 0 || restored < 0) {
        ++f.unseen;
        return;
    }
    f.first_ms.push_back((first - second) * 1000);
    f.on_air_ms.push_back((on_air - second - kOnAirFloor) * 1000);
    f.restored_ms.push_back((restored - second - kRestoredFloor) * 1000);
}

void Print(const char* what, const Figures& f, const std::vector<double> Figures::*values)
{
    const Spread s = SpreadOf(f.*values);
    std::printf("%5d entries, %-38s %4zu %8.1f %8.1f %8.1f %8.1f %6d\n", f.entries, what,
                (f.*values).size(), s.p50, s.p95, s.p99, s.max, f.unseen);
}

} // namespace

int main(int argc, char** argv)
{
    const int inserts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    ProgramWithMpd station;
    if (!station.Ready()) {
        std::fprintf(stderr, "bench_mpd_inserts: no MPD (or sox) to measure\n");
        return 1;
    }
    // Nothing of the program's own comes between: no jobs, jingles or songs of its lists.
    station.SetRoot(keys::root::kLogevents, "no");
    station.MakeTone("station.flac", 600);
    const std::string jingle = station.MakeTone("jingle.flac", 30);
    MpdWatcher observer(station.Server().Socket(), true);
    MpdWatcher watcher(station.Server().Socket(), false);
    if (!station.StartProgram()) {
        std::fprintf(stderr, "bench_mpd_inserts: the program did not start\n");
        return 1;
    }
    std::printf("bench_mpd_inserts: %d inserts with each playlist\n", inserts);
    std::fflush(stdout);

    std::vector<Figures> all;
    for (const int entries : {10, 1000}) {
        Figures f;
        f.entries = entries;
        for (int k = 0; k < inserts; ++k) {
            if (!LoadPlaylist(station.Server().Socket(), entries)) {
                std::fprintf(stderr, "bench_mpd_inserts: MPD would not take the playlist\n");
                return 1;
            }
            station.RunFor(std::chrono::milliseconds(300));
            Insert(station, observer, watcher, jingle, f);
        }
        all.push_back(f);
    }

    std::printf("\n%-52s %4s %8s %8s %8s %8s %6s\n", "ms from the insert's second", "n", "p50",
                "p95", "p99", "max", "unseen");
    for (const Figures& f : all) {
        Print("first change", f, &Figures::first_ms);
        Print("jingle on air, above 200 ms", f, &Figures::on_air_ms);
        Print("saved entries behind it, above 400 ms", f, &Figures::restored_ms);
        Print("PlayInsert, call to return", f, &Figures::call_ms);
    }
    const double short_list = SpreadOf(all[0].restored_ms).p50;
    const double long_list = SpreadOf(all[1].restored_ms).p50;
    std::printf("\n1000 against 10 entries, saved entries behind the jingle (p50): %+.1f ms, "
                "ratio %.2f (goal: at most +50 ms)\n",
                long_list - short_list, Ratio(long_list + 400, short_list + 400));
    std::printf("1000 against 10 entries, jingle on air (p50): %+.1f ms\n",
                SpreadOf(all[1].on_air_ms).p50 - SpreadOf(all[0].on_air_ms).p50);
    return 0;
}
