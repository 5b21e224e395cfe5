/*
 * Copies what a rehearsal needs from the live program when a LiveRehearsal is made, so that Run
 * can work without it later. LoopRehearsals holds at most one of them pending and runs it from a
 * timer. A PlayerSource is a pair of functions that own their data: the simulated player's answer
 * from a copy taken at once, MPD's through a reader that is asked when Run needs it.
 */
#include "rehearse/LiveRehearsal.hxx"

#include "rehearse/StoreSnapshot.hxx"

#ifdef TESSARIL_HAVE_MPD
#include "player/mpd/MpdSettings.hxx"
#include "rehearse/MpdPlaylistReader.hxx"
#endif

#include <map>
#include <utility>

namespace tessaril::rehearse
{

LiveRehearsal::LiveRehearsal(const LiveSources& sources, const LiveState& request)
    : store_(SnapshotStore(sources.store).store)
{
    options_.from = sources.clock.Now();
    options_.live = request;
    if (sources.player)
        player_ = sources.player();
}

// Moves the store away, so a second call would have none to rehearse. The player is read here
// rather than in the constructor, so MPD's queue can be later than From().
Plan LiveRehearsal::Run(std::function<void(double)> progress, std::function<bool()> cancelled)
{
    if (player_.read)
        options_.player = player_.read();
    options_.player_files = player_.lookup;
    options_.progress = std::move(progress);
    options_.cancelled = std::move(cancelled);
    return Rehearse(std::move(store_), options_);
}

LoopRehearsals::LoopRehearsals(LiveSources sources, EventLoop& loop)
    : sources_(std::move(sources)), timer_(loop.CreateTimer([this] { Fire(); }))
{
    timer_->SetSingleShot(true);
    timer_->SetInterval(0);
}

LoopRehearsals::~LoopRehearsals() = default;

// Drops a request that has not fired yet, its callbacks uncalled, so only the newest one runs.
DateTime LoopRehearsals::Start(const LiveState& request, Callbacks callbacks)
{
    Cancel();
    pending_ = std::make_unique<LiveRehearsal>(sources_, request);
    callbacks_ = std::move(callbacks);
    timer_->Start();
    return pending_->From();
}

void LoopRehearsals::Cancel()
{
    timer_->Stop();
    pending_.reset();
    callbacks_ = {};
}

void LoopRehearsals::Fire()
{
    // Both are moved out first because a callback may call Start or Cancel, which replace the
    // members. From here on Cancel no longer reaches this rehearsal.
    std::unique_ptr<LiveRehearsal> rehearsal = std::move(pending_);
    Callbacks callbacks = std::move(callbacks_);
    // A moved-from std::function has no promised value, so the members are emptied explicitly.
    callbacks_ = {};
    if (!rehearsal)
        return;
    Plan day = rehearsal->Run(callbacks.progress, {});
    if (callbacks.done)
        callbacks.done(std::move(day));
}

PlayerSource SimulatedPlayerSource(SimulatedPlayer& player)
{
    SimulatedPlayer::Standing standing = player.Stand();
    PlayerStart start;
    if (!standing.answering) {
        start.source = "an empty player: the player does not answer";
    } else {
        start.source = "the simulated player";
        for (const std::string& path : standing.entries) {
            PlayerEntry entry;
            entry.path = path;
            if (const auto known = standing.files.find(path); known != standing.files.end()) {
                entry.seconds = known->second.seconds;
                entry.artist = known->second.artist;
                entry.title = known->second.title;
            }
            start.entries.push_back(std::move(entry));
        }
        start.current = standing.current;
        start.elapsed_seconds = static_cast<double>(standing.position_ms) / 1000.0;
        start.status = standing.state == 1   ? PlayerStatus::Playing
                       : standing.state == 3 ? PlayerStatus::Paused
                                             : PlayerStatus::Stopped;
        start.shuffle = standing.shuffle;
        start.repeat = standing.repeat;
    }
    // The map is moved only now, as the entries above took their facts from it. Sharing it lets
    // every copy of lookup use the one map.
    auto files =
        std::make_shared<const std::map<std::string, FileFacts>>(std::move(standing.files));
    PlayerSource source;
    source.read = [start = std::move(start)] { return start; };
    source.lookup = [files](const std::string& path) -> std::optional<FileFacts> {
        if (const auto known = files->find(path); known != files->end())
            return known->second;
        return std::nullopt;
    };
    return source;
}

#ifdef TESSARIL_HAVE_MPD
PlayerSource MpdPlayerSource(Store& store)
{
    // Only the socket and the timeout are taken from the store, which the functions do not keep.
    // They share one reader, so once MPD fails to answer Read, lookups ask it nothing more either.
    auto reader = std::make_shared<MpdPlaylistReader>(MpdSocket(store), MpdTimeoutSeconds(store));
    PlayerSource source;
    source.read = [reader] { return reader->Read(); };
    source.lookup = [reader](const std::string& path) { return reader->Lookup(path); };
    return source;
}
#endif

} // namespace tessaril::rehearse
