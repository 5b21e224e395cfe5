// What the program did, told as it happens to whoever follows it: the jobs and inserts the
// scheduler runs, the live feed, the player going and coming back, the watchdogs' work, the
// song on air. A listener learns what happened from these, never from the windows' lines or the
// event log, whose texts are for people.
//
// Listeners are called at once, in the order they started listening, on the program's own
// thread, in the middle of the step that sends the event: a listener only takes note. It must
// not call back into the program (no commands, no player, no store writes), and it must not
// start or stop listening from inside a call. Without listeners no event is built.
#pragma once

#include "base/Time.hxx"
#include "store/RotationList.hxx"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaril
{

struct ProgramEvent {
    enum class What {
        // Job `number` (`text`: its name), or item `number` of `list` (`text`: its file), at
        // its second.
        Fired,
        // It waits for the song on air to end.
        CueWaitStarted,
        // The song on air has ended: the job runs, the item is on air.
        CueWaitEnded,
        // An insert's cue wait was abandoned for job `job`.
        CueWaitGivenUp,
        // The insert falls due again at `due`, for `reason`.
        PutOff,
        // The spacing step moved the insert's due time to `due`, for `reason`, away from
        // `near` (job `job`'s time, or the jingle's due time).
        Moved,
        // Job `number` (`text`: its name) has run: `ok`, or why not in `why`. `by_hand` for the
        // "Run job" button, which makes no insert wait.
        JobRan,
        // Item `number` of `list` (`text`: its file) is over: on air (`ok`), or why not in
        // `why` (empty when the file does not exist and was deleted from its list).
        InsertEnded,
        // Playlist entries saved for a cue wait that was cut short went back to the player
        // (`ok`), or were given up; `text`: what was under way.
        ListGivenBack,
        // Live-feed mode began, playing stream `text`; it ended.
        LiveFeedStarted,
        LiveFeedEnded,
        // The player stopped answering; it answers again; it answers with an error; it was
        // launched again by the auto-start.
        PlayerGone,
        PlayerBack,
        PlayerFailed,
        PlayerRelaunched,
        // The player stood stopped for `number` seconds and the silence detector sent play.
        SilenceRestarted,
        // The player stands stopped: its list ran dry, or it was told to stop.
        PlayerStopped,
        // It plays (or is paused, or plays a stream) again after it stood stopped, failed or
        // was gone.
        PlayerPlaying,
        // A shutdown job's countdown began.
        ShutdownStarted,
        // A new song is on air; `text`: the now-playing line.
        SongChanged,
    };
    enum class Reason { None, JobUnderWay, OtherInsertUnderWay, NearJob, NearJingle };

    What what = What::Fired;
    // The list for an insert; none for a job.
    std::optional<RotationKind> list;
    long long number = 0;
    std::string text;
    TimeOfDay due{};
    TimeOfDay near{};
    Reason reason = Reason::None;
    // The job a cue wait was given up for, or the one a due time was moved away from.
    long long job = 0;
    bool ok = true;
    std::string why;
    bool by_hand = false;
};

class ProgramEvents
{
public:
    using Listener = std::function<void(const ProgramEvent&)>;

    // Calls listener with every event from now on, until StopListening with the number
    // returned.
    int Listen(Listener listener);
    void StopListening(int id);

    // Someone listens: worth building an event for.
    bool Heard() const { return !listeners_.empty(); }
    void Send(const ProgramEvent& event) const;

private:
    struct Entry {
        int id = 0;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    int next_id_ = 1;
};

// Sends event when events is set and someone listens; make builds it only then.
template <typename Make>
void Tell(const ProgramEvents* events, Make&& make)
{
    if (events && events->Heard())
        events->Send(make());
}

} // namespace tessaril
