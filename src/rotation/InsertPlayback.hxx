// Playing one rotation item at once in place of whatever is on air. The player cannot be told
// to play one file next, so its playlist is saved through the player (winamp.m3u in its
// folder), emptied, the item played alone, and the saved playlist handed back while the item
// plays; the player goes on with it when the item ends, at the entry that followed the song
// the item took off the air.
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
#include "windowstate/MainWindows.hxx"

#include <functional>
#include <optional>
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
    // store holds the record of the saved playlist, under the name what ("Jingle 4"). A player
    // that writes the file itself and failed to is not asked again: false at once, the list
    // untouched. False too when the player went away before the entries were back: the record
    // then stays until they are (Scheduler gives them back once the player answers).
    bool PlayInsert(const std::string& path, std::string_view what = "Insert");
    // Why the last PlayInsert (or SavePlaylist) failed, as the event log says it.
    const std::string& FailureReason() const { return failure_; }
    // A PlayInsert is under way (waiting in one of its pauses).
    bool Underway() const { return underway_; }
    // A saved playlist's record was left in the store because the player went away before its
    // entries were back; whoever sees the player answer again gives them back and clears this.
    bool RecordLeft() const { return record_left_; }
    void SetRecordLeft(bool left) { record_left_ = left; }

    // Has the player save its playlist into the playlist file and gives back what the file
    // holds, written for this request and no earlier one. Nothing, with the reason in
    // FailureReason, when the player did not write it (a full or read-only folder, a list it
    // would not give), or while the saved playlist of an earlier insert waits to go back.
    std::optional<std::string> SavePlaylist(const std::string& playlist);

    // The "Run jingle" / "Run song" buttons: the item at the window list's current line, after
    // a question. An item whose file has gone is deleted from its list instead, silently.
    // Nothing is logged, no countdown restarted, no next item chosen. Does nothing while a
    // scheduled insert shows its notice line.
    void RunJingle();
    void RunSong();

private:
    void Run(RotationKind kind);
    std::optional<std::string> ReadSaved(const std::string& playlist);
    // The saved entries are in the player's list again: the record goes. False, the record
    // kept, when the player is gone.
    bool SavedPlaylistBack(const std::string& saved, long next_entry);

    Store& store_;
    EventLoop& loop_;
    Player& player_;
    Dialogs& dialogs_;
    MainWindows& windows_;
    NextItem& next_item_;
    std::function<std::string()> player_folder_;
    std::string failure_;
    bool underway_ = false;
    bool record_left_ = false;
};

} // namespace tessaril
