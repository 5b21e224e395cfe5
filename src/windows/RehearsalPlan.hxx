// The plan of a rehearsed day: what the rehearsal (src/rehearse) finds and the "Rehearse today"
// window draws, one set of types for both. It lives with the window models because they lie
// below the rehearsal, which runs the whole program; the rehearsal includes it from here.
#pragma once

#include "base/Time.hxx"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril::rehearse
{

// --- What the rehearsal starts from, besides the store and the player.

// What only a running program knows: when the next jingle and HVR song fall due and which
// items come next. A front end that has a live program passes them; without them the
// rehearsal starts them afresh, as the program does at its start.
struct LiveState {
    std::string lbljngcnt;
    std::string lblhvrcnt;
    std::string nextjng;
    std::string nextsong;
};

// --- What it found.

enum class EventKind {
    Start,    // what the rehearsal starts from
    Job,      // a job ran, with its outcome as the event log writes it
    Cue,      // a job or insert waited for the song on air, and how long
    Jingle,   // a jingle was inserted (or failed)
    Hvr,      // a heavy-rotation song was inserted (or failed)
    PutOff,   // an insert was put off by a minute
    Spacing,  // an insert's due time was moved away from a job or a jingle
    Live,     // live feed started or ended
    Silence,  // the silence detector sent the play command
    Relaunch, // the player was started again
    Stopped,  // the player came to the end of its list
    Shutdown, // the computer shuts down; the rehearsal ends here
};

// The bands of the timeline, top to bottom.
enum class Band { Jobs, Jingles, Songs, LiveFeed, Watchdogs };
inline constexpr int kBands = 5;

struct Event {
    // Seconds after midnight of the rehearsed day.
    int time = 0;
    EventKind kind = EventKind::Start;
    Band band = Band::Jobs;
    // The plan line's text, after the time and the kind's word.
    std::string text;
    // The job's or the item's number, 0 when there is none.
    long long number = 0;
    // The job's name, the item's file or the live stream.
    std::string name;
    // As the event log marks it: OK or FAILED.
    bool ok = true;
    // Cue waits: how many seconds the wait held.
    int seconds = 0;
};

enum class WarningKind {
    Missed,     // a job that will not run today
    Past,       // a fixed-date job whose date and time have passed
    Missing,    // an item or job file that does not exist
    RunsOut,    // a list that will run out
    SameSecond, // two or more jobs at the same second
    Length,     // a file whose length is not known
    Box,        // a message box the program would show
    Failed,     // the rehearsal itself could not run to its end
};

struct Warning {
    // When it happens, seconds after midnight; nothing for what holds all day.
    std::optional<int> time;
    WarningKind kind = WarningKind::Missed;
    std::string text;
    // The band of the timeline it concerns; nothing for the day as a whole (a box, a length).
    std::optional<Band> band;
};

struct Plan {
    Date date;
    int from = 0;
    int until = kSecondsPerDay;
    std::vector<Event> events;
    std::vector<Warning> warnings;
    // The rehearsal was cancelled: the plan covers the day only up to where it got.
    bool cancelled = false;
    // The time the computer shuts down, when a shutdown job ends the day early.
    std::optional<int> ended_at;
};

// The words of the plan's lines (stable: other tools read them).
std::string_view KindWord(EventKind kind);
std::string_view KindWord(WarningKind kind);

} // namespace tessaril::rehearse
