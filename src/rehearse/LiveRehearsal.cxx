/*
 * Rehearses the day on a copy of the live program's state and turns the resulting plan into rows
 * for a window. The LiveRehearsal constructor gathers the store copy, the time and the player
 * source; Run reads the player, gives the store copy to Rehearse and passes the plan to DayOf.
 * LoopRehearsals drives both from the event loop: Start gathers and starts a timer, and Fire runs
 * what is pending unless Cancel dropped it first. The last functions build player sources, from
 * copied data or an MPD reader.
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

namespace
{

TimelineBand TimelineBandOf(Band band)
{
    switch (band) {
    case Band::Jobs:
        return TimelineBand::Jobs;
    case Band::Jingles:
        return TimelineBand::Jingles;
    case Band::Songs:
        return TimelineBand::Songs;
    case Band::LiveFeed:
        return TimelineBand::LiveFeed;
    case Band::Watchdogs:
        return TimelineBand::Watchdogs;
    }
    return TimelineBand::Jobs;
}

} // namespace

LiveRehearsal::LiveRehearsal(const LiveSources& sources, const RehearsalRequest& request)
    : store_(SnapshotStore(sources.store).store)
{
    options_.from = sources.clock.Now();
    options_.live =
        LiveState{request.lbljngcnt, request.lblhvrcnt, request.nextjng, request.nextsong};
    if (sources.player)
        player_ = sources.player();
}

RehearsedDay LiveRehearsal::Run(std::function<void(double)> progress,
                                std::function<bool()> cancelled)
{
    // Without a player source read is empty, and options_.player stays as it was constructed.
    if (player_.read)
        options_.player = player_.read();
    options_.player_files = player_.lookup;
    options_.progress = std::move(progress);
    options_.cancelled = std::move(cancelled);
    // The store copy is moved out here, so a second Run would have no store to work on.
    return DayOf(Rehearse(std::move(store_), options_));
}

RehearsedDay DayOf(const Plan& plan)
{
    RehearsedDay day;
    day.date = plan.date;
    day.from = plan.from;
    day.until = plan.until;
    day.cancelled = plan.cancelled;
    day.ended_at = plan.ended_at;
    for (const Event& event : plan.events)
        day.events.push_back({event.time, TimelineBandOf(event.band),
                              std::string(KindWord(event.kind)), event.text, event.name, event.ok,
                              event.seconds});
    for (const Warning& warning : plan.warnings) {
        RehearsedWarning line;
        line.time = warning.time;
        // A warning need not belong to a band; line.band is then left as constructed.
        if (warning.band)
            line.band = TimelineBandOf(*warning.band);
        line.kind = std::string(KindWord(warning.kind));
        line.text = warning.text;
        day.warnings.push_back(std::move(line));
    }
    return day;
}

LoopRehearsals::LoopRehearsals(LiveSources sources, EventLoop& loop)
    : sources_(std::move(sources)), timer_(loop.CreateTimer([this] { Fire(); }))
{
    timer_->SetSingleShot(true);
    timer_->SetInterval(0);
}

LoopRehearsals::~LoopRehearsals() = default;

DateTime LoopRehearsals::Start(const RehearsalRequest& request, Callbacks callbacks)
{
    // A rehearsal still waiting is dropped together with its callbacks, and its done is never
    // called.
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
    // Both are moved to locals before the run, so a callback that calls Start or Cancel cannot
    // destroy the rehearsal or the function being run.
    std::unique_ptr<LiveRehearsal> rehearsal = std::move(pending_);
    Callbacks callbacks = std::move(callbacks_);
    callbacks_ = {};
    if (!rehearsal)
        return;
    // No cancel check is passed: Cancel can stop a rehearsal only until the timer fires.
    RehearsedDay day = rehearsal->Run(callbacks.progress, {});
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
            // An entry with no known facts keeps only its path.
            if (const auto known = standing.files.find(path); known != standing.files.end()) {
                entry.seconds = known->second.seconds;
                entry.artist = known->second.artist;
                entry.title = known->second.title;
            }
            start.entries.push_back(std::move(entry));
        }
        start.current = standing.current;
        // A position of 83500 ms becomes 83.5 s.
        start.elapsed_seconds = static_cast<double>(standing.position_ms) / 1000.0;
        start.status = standing.state == 1   ? PlayerStatus::Playing
                       : standing.state == 3 ? PlayerStatus::Paused
                                             : PlayerStatus::Stopped;
        start.shuffle = standing.shuffle;
        start.repeat = standing.repeat;
    }
    // Moved only now, after the loop above has looked the entries up in it. Copies of the lookup
    // share this one map and keep it alive.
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
    // Both closures hold the same reader, which lives until the last of them goes. The store is
    // used only here, for the socket and the timeout; neither closure captures it.
    auto reader = std::make_shared<MpdPlaylistReader>(MpdSocket(store), MpdTimeoutSeconds(store));
    PlayerSource source;
    source.read = [reader] { return reader->Read(); };
    source.lookup = [reader](const std::string& path) { return reader->Lookup(path); };
    return source;
}
#endif

} // namespace tessaril::rehearse
