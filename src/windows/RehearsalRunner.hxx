// How the "Rehearse today" window has the rest of the day rehearsed, and what comes back. A
// runner takes what it needs of the running program when a rehearsal starts (on the
// user-interface thread, and quickly: a copy of the store, the player's list, the clock), runs
// the rehearsal where it likes (a worker thread in the windowed program, a timer of the virtual
// clock in tessaril-sim) and hands the day back on the user-interface thread. The live
// scheduler never waits for it.
#pragma once

#include "base/Time.hxx"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaril
{

// The bands of the timeline, top to bottom.
enum class TimelineBand { Jobs, Jingles, Songs, LiveFeed, Watchdogs };
inline constexpr int kTimelineBands = 5;

struct RehearsedEvent {
    // Seconds after midnight of the rehearsed day.
    int time = 0;
    TimelineBand band = TimelineBand::Jobs;
    // The plan's word for it ("job", "jingle", "cue", ...) and its text after that word.
    std::string kind;
    std::string text;
    // The job's name, the item's file or the live stream; "" for none.
    std::string name;
    // As the event log marks it: OK or FAILED.
    bool ok = true;
    // A cue wait: how many seconds it held.
    int seconds = 0;
};

struct RehearsedWarning {
    // When it happens; nothing for what holds all day.
    std::optional<int> time;
    // The band it concerns; nothing for the day as a whole.
    std::optional<TimelineBand> band;
    std::string kind;
    std::string text;
};

// What a rehearsal found, in time order.
struct RehearsedDay {
    Date date;
    int from = 0;
    int until = kSecondsPerDay;
    std::vector<RehearsedEvent> events;
    std::vector<RehearsedWarning> warnings;
    // Stopped before its end (the plan covers the day only as far as it got).
    bool cancelled = false;
    // The time the computer shuts down, when a shutdown job ends the day early.
    std::optional<int> ended_at;
};

// What only the running program knows: when its next jingle and HVR song fall due
// ("HH:mm:ss") and which items come next.
struct RehearsalRequest {
    std::string lbljngcnt;
    std::string lblhvrcnt;
    std::string nextjng;
    std::string nextsong;
};

class RehearsalRunner
{
public:
    struct Callbacks {
        // The part of the day done, 0 .. 1.
        std::function<void(double fraction)> progress;
        // Once, at the end (or with what it has, when it could not go on).
        std::function<void(RehearsedDay day)> done;
    };

    virtual ~RehearsalRunner() = default;
    // Starts a rehearsal from now until midnight, one still running cancelled first, and
    // answers the moment it starts from. The callbacks come on the user-interface thread,
    // never from inside Start.
    virtual DateTime Start(const RehearsalRequest& request, Callbacks callbacks) = 0;
    // No callback of the running rehearsal comes after this; it stops as soon as it can.
    virtual void Cancel() = 0;
};

} // namespace tessaril
