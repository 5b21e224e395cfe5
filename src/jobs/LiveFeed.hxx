// Live-feed mode: the player plays its line input (a "line://" address) while the scheduler's
// own inserts are kept out. Entering it saves the jingle and HVR switches (jngstat, hvrstat)
// and switches both off; leaving it switches on again what was on. The mode is on exactly
// while the three "Stop live feed" buttons are enabled; it is not kept across a restart.
// User-interface thread only; the pauses let the scheduler tick run.
#pragma once

#include "events/ProgramEvents.hxx"
#include "jobs/Switches.hxx"
#include "platform/EventLoop.hxx"
#include "player/Player.hxx"
#include "store/Store.hxx"
#include "windowstate/MainWindows.hxx"

#include <functional>
#include <string>

namespace tessaril
{

class LiveFeed
{
public:
    // player_folder gives the player's folder with its trailing separator (where the player
    // keeps winamp.m3u).
    LiveFeed(Store& store, MainWindows& windows, Switches& switches, Player& player,
             EventLoop& loop, std::function<std::string()> player_folder);

    // Enters the mode and plays the stream in place of the player's playlist, which the
    // player first saves as winamp.m3u. Entered even when no player answers.
    void StartLiveFeed(const std::string& stream);

    // Leaves the mode and gives back the switches saved on entering; the player is not touched.
    void EndLiveFeed();

    // The "Stop live feed" button of any main window: leaves the mode and gives the player back
    // the playlist it had before the live feed.
    void StopLiveFeedCommand();

    // All three "Stop live feed" buttons enabled.
    bool IsLiveFeedOn() const;

    // Where entering the mode (every time, with its stream) and leaving it (when it was on) are
    // told; nothing tells no one.
    void SetEvents(const ProgramEvents* events) { events_ = events; }

private:
    void SetLocked(bool locked);

    Store& store_;
    MainWindows& windows_;
    Switches& switches_;
    Player& player_;
    EventLoop& loop_;
    std::function<std::string()> player_folder_;
    const ProgramEvents* events_ = nullptr;
};

} // namespace tessaril
