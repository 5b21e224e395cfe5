// Playing one rotation item at once in place of whatever is on air. The player cannot be told
// to play one file next, so its playlist is saved through the player (winamp.m3u in its
// folder), emptied, the item played alone, and the saved playlist handed back while the item
// plays; the player goes on with it when the item ends.
//
// Every wait is an EventLoop Pause, so timers (the scheduler tick included) and clicks are
// handled in the middle of an insert. No message is shown for any failure.
// User-interface thread only.
#pragma once

#include "platform/Dialogs.hxx"
#include "platform/EventLoop.hxx"
#include "player/Player.hxx"
#include "rotation/NextItem.hxx"
#include "store/Store.hxx"
#include "windows/state/MainWindows.hxx"

#include <functional>
#include <string>
#include <string_view>

namespace tessaril
{

class InsertPlayback
{
public:
    // player_folder gives the player's folder with its trailing separator, where the player
    // writes winamp.m3u.
    InsertPlayback(Store& store, EventLoop& loop, Player& player, Dialogs& dialogs,
                   MainWindows& windows, NextItem& next_item,
                   std::function<std::string()> player_folder);

    // True when the item was started and the saved playlist handed back. False at once, with
    // the player untouched, when the item's file is missing or its path holds a control
    // character (PlayerMayTake); false after six requests when the
    // player never wrote its playlist, the player's list untouched and the heavy-rotation
    // countdown restarted (whichever list the item came from). While the list is emptied the
    // store holds the record of the saved playlist, under the name what ("Jingle 4").
    bool PlayInsert(const std::string& path, std::string_view what = "Insert");

    // The "Run jingle" / "Run song" buttons: the item at the window list's current line, after
    // a question. An item whose file has gone is deleted from its list instead, silently.
    // Nothing is logged, no countdown restarted, no next item chosen. Does nothing while a
    // scheduled insert shows its notice line.
    void RunJingle();
    void RunSong();

private:
    void Run(RotationKind kind);

    Store& store_;
    EventLoop& loop_;
    Player& player_;
    Dialogs& dialogs_;
    MainWindows& windows_;
    NextItem& next_item_;
    std::function<std::string()> player_folder_;
};

} // namespace tessaril
