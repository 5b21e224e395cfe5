// Getting the player ready before anything else runs: one of its settings corrected, the
// player found or launched and waited for, and a player older than 2.0 refused. Every step is
// a line in the startup window's list and a step of its progress bar, given through
// StartupProgress so that this folder needs no window. User-interface thread only; the pauses
// process events.
#pragma once

#include "platform/Dialogs.hxx"
#include "platform/EventLoop.hxx"
#include "player/Player.hxx"
#include "store/Store.hxx"

#include <cstdint>
#include <functional>
#include <string_view>

namespace tessaril
{

// What the startup window offers to the steps that report on it.
class StartupProgress
{
public:
    virtual ~StartupProgress() = default;
    // A new line at the end of the startup list.
    virtual void AddLine(std::string_view line) = 0;
    // Grows the bar to percent (0..100; other values do nothing; never shrinks).
    virtual void AdvanceProgress(std::int16_t percent) = 0;
    // Redraws the startup window at once.
    virtual void Repaint() {}
};

enum class PlayerSetupResult {
    // A player window exists and its version is 2.0 or above.
    Ready,
    // The player gave no version (0): startup goes on without it.
    Silent,
    // The program must end now: the message has been shown and the start logged as failed.
    Abort,
};

// Writes one line of the event log (text, ok).
using LogEventFunction = std::function<void(std::string_view text, bool ok)>;

// The settings file's name and the key that Tessaril cannot work with.
inline constexpr std::string_view kPlayerSettingsFile = "winamp.ini";
inline constexpr std::string_view kAutoscrollSection = "Winamp";
inline constexpr std::string_view kAutoscrollKey = "autoscrollname";

// The wait for a launched player: from 40, 3 more per round of 250 ms, given up above 88.
inline constexpr int kLaunchWaitStart = 40;
inline constexpr int kLaunchWaitStep = 3;
inline constexpr int kLaunchWaitLimit = 88;
inline constexpr double kLaunchWaitRoundMs = 250;

PlayerSetupResult PreparePlayer(Store& store, Player& player, EventLoop& loop, Dialogs& dialogs,
                                StartupProgress& progress, const LogEventFunction& log_event);

} // namespace tessaril
