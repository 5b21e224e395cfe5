// A rehearsal of the rest of a day: the whole program, as the station runs it, on a private copy
// of its settings store, on virtual time, with the simulated player loaded with the player's
// playlist as it stands. What the program does is watched from outside (the program's events,
// the player's commands, and the window state for the player's line and the lists) and written
// down as a plan: the events in time order, then warnings about what will go wrong.
//
// A rehearsal owns everything it touches: the store copy it is given, its clock and event
// loop, its player, its dialogs (which answer every box at once and never wait), a recording
// system (the computer is never shut down) and launcher (nothing is started), a folder of its
// own for the player's files and the event log. It shares nothing mutable with a live program
// in the same process, so it may run on a worker thread while the live scheduler goes on.
#pragma once

#include "base/Time.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "store/Store.hxx"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril::rehearse
{

// --- What the rehearsal starts from.

enum class PlayerStatus { Stopped, Playing, Paused };

struct PlayerEntry {
    std::string path;
    // The length as the player knows it; nothing: looked up (see Options::player_files).
    std::optional<double> seconds;
    std::string artist;
    std::string title;
};

// The player's playlist as it stands.
struct PlayerStart {
    std::vector<PlayerEntry> entries;
    // The entry on air (or paused, or where play would begin), when there is one.
    std::optional<std::size_t> current;
    double elapsed_seconds = 0;
    PlayerStatus status = PlayerStatus::Stopped;
    bool shuffle = false;
    bool repeat = false;
    // Where it was read from, for the plan's first line ("MPD at /run/mpd/socket", "an empty
    // player: MPD at ... does not answer").
    std::string source = "an empty player";
};

// What only a running program knows: when the next jingle and HVR song fall due and which
// items come next. A front end that has a live program passes them; without them the
// rehearsal starts them afresh, as the program does at its start.
struct LiveState {
    std::string lbljngcnt;
    std::string lblhvrcnt;
    std::string nextjng;
    std::string nextsong;
};

using FileFacts = SimulatedPlayer::FileFacts;
using FileLookup = std::function<std::optional<FileFacts>(const std::string& path)>;

// Used where neither the player nor the file itself tells a file's length.
inline constexpr double kDefaultLengthSeconds = SimulatedPlayer::kDefaultLengthMs / 1000.0;

struct Options {
    // The day and the time of day the rehearsal starts at.
    DateTime from;
    // The time of day it ends at, seconds after midnight (kSecondsPerDay: midnight).
    int until = kSecondsPerDay;
    PlayerStart player;
    // The player's own knowledge of a file (its database); may be empty. Otherwise the file's
    // tags are read (where the build has TagLib), otherwise kDefaultLengthSeconds is used.
    FileLookup player_files;
    std::optional<LiveState> live;
    // The shuffled lists' draws and the shuffled player's order: one possible day of many.
    std::uint32_t seed = 20100305;
    // The part of the day done so far, 0 .. 1; called on the rehearsal's own thread.
    std::function<void(double fraction)> progress;
    // Asked between steps; true ends the rehearsal with what it has so far.
    std::function<bool()> cancelled;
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

// The bands of the timeline.
enum class Band { Jobs, Jingles, Songs, LiveFeed, Watchdogs };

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

// Runs the rehearsal on store, a private copy of the station's store: it is written to as the
// program writes, and nothing of it reaches the station. Never throws; a rehearsal that cannot
// set itself up gives a plan with a warning saying why.
Plan Rehearse(std::unique_ptr<Store> store, const Options& options);

// Reads "HH:MM:SS" (and "24:00:00" for midnight at the day's end) as seconds after midnight.
std::optional<int> ParseClockTime(std::string_view text);
// "HH:MM:SS" of seconds after midnight; 86400 is "24:00:00".
std::string ClockText(int seconds);

} // namespace tessaril::rehearse
