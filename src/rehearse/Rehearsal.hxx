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
#include "windows/RehearsalPlan.hxx"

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

// --- What the rehearsal starts from. What only the running program knows (LiveState) and what
// the rehearsal finds (Plan) are in windows/RehearsalPlan.hxx, shared with the window that
// draws the plan.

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

// Runs the rehearsal on store, a private copy of the station's store: it is written to as the
// program writes, and nothing of it reaches the station. Never throws; a rehearsal that cannot
// set itself up gives a plan with a warning saying why.
Plan Rehearse(std::unique_ptr<Store> store, const Options& options);

// Reads "HH:MM:SS" (and "24:00:00" for midnight at the day's end) as seconds after midnight.
std::optional<int> ParseClockTime(std::string_view text);
// "HH:MM:SS" of seconds after midnight; 86400 is "24:00:00".
std::string ClockText(int seconds);

} // namespace tessaril::rehearse
