// One scheduler pass's questions to MPD (is it there, its title, state, position, length, list
// length), against a local MPD playing a song, with the settings in a real store file. The tick
// runs ten passes a second, so a pass must cost one round trip and a fraction of a millisecond.
//
// Arg 1: the pass brackets its queries (BeginPass/EndPass) as the scheduler does; arg 0: every
// query on its own, for comparison.
#include "MpdServer.hxx"

#include "platform/posix/PosixLauncher.hxx"
#include "player/mpd/MpdPlayer.hxx"
#include "player/mpd/MpdSettings.hxx"
#include "store/SqliteStore.hxx"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{

using namespace tessaril;

struct Station {
    testing::MpdServer server;
    OpenedStore opened;
    PosixLauncher launcher;
    std::unique_ptr<MpdPlayer> player;
    bool ready = false;

    Station()
    {
        if (testing::MpdServer::MpdProgram().empty() || !server.Start())
            return;
        opened = SqliteStore::Open(server.Root() + "/store.db");
        if (!opened)
            return;
        server.PointStoreAtIt(*opened.store, 2);
        player = std::make_unique<MpdPlayer>(*opened.store, launcher);
        // Long enough to play through the whole run.
        std::string song = server.MakeTone("song.flac", 600, "Artist", "Title");
        server.Update("song.flac");
        player->AddFile(song);
        player->StartPlay();
        for (int i = 0; i < 100 && player->PlayState() != 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ready = player->PlayState() == 1;
    }
};

Station& TheStation()
{
    static Station station;
    return station;
}

void BM_SchedulerPass(benchmark::State& state)
{
    Station& station = TheStation();
    if (!station.ready) {
        state.SkipWithError("no MPD to measure");
        return;
    }
    MpdPlayer& p = *station.player;
    const bool bracketed = state.range(0) != 0;
    const long long trips_before = p.RoundTrips();
    for (auto _ : state) {
        if (bracketed)
            p.BeginPass();
        benchmark::DoNotOptimize(p.PlayerRunning());
        benchmark::DoNotOptimize(p.PlayerWindowTitle());
        benchmark::DoNotOptimize(p.PlayState());
        benchmark::DoNotOptimize(p.PositionMs());
        benchmark::DoNotOptimize(p.LengthSeconds());
        benchmark::DoNotOptimize(p.PlayState());
        benchmark::DoNotOptimize(p.PlaylistLength());
        if (bracketed)
            p.EndPass();
    }
    state.counters["round_trips_per_pass"] = static_cast<double>(p.RoundTrips() - trips_before) /
                                             static_cast<double>(state.iterations());
}
BENCHMARK(BM_SchedulerPass)
    ->Arg(1)
    ->Arg(0)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
