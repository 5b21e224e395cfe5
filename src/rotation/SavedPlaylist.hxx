// The record of a saved playlist not yet given back. An insert or a cue wait saves the player's
// playlist to a file, empties the list and plays the item before it gives the entries back; a
// crash in between would leave the station on the one item. So the store is told before the
// list is emptied, and told again once the entries are back; a start that finds the record
// gives them back itself (Startup). Each call is one write that lands whole.
// User-interface thread only.
#pragma once

#include "platform/EventLoop.hxx"
#include "player/Player.hxx"
#include "store/Store.hxx"

#include <optional>
#include <string>
#include <string_view>

namespace tessaril
{

struct SavedPlaylist {
    // As the event log names it: "Jingle 4", "HVR Song 2", "Job 3".
    std::string underway;
    // The playlist file that holds the saved entries.
    std::string playlist_file;
    // The saved entry play goes on with once they are back (EntryToFollow); -1: the first.
    long next_entry = -1;
};

// Where the player writes its playlist when asked to save it, and so where the entries of an
// insert or a cue wait wait to go back: winamp.m3u in its folder.
std::string SavedPlaylistFile(Player& player);

// what is about to empty the player's playlist, whose entries wait in playlist_file.
void NoteSavedPlaylist(Store& store, std::string_view what, std::string_view playlist_file);
// The same, with the entry play is to go on with once they are back (EntryToFollow).
void NoteSavedPlaylist(Store& store, std::string_view what, std::string_view playlist_file,
                       long next_entry);

// An insert takes the song on air off and plays its item; the station then goes on with what
// would have followed that song, not with the top of the list. Asked before the list is saved:
// the entry that follows the song on air (the first after the last with repeat on); -1 when
// nothing does (the last entry with repeat off, a stopped player, an empty list, shuffle).
long EntryToFollow(Player& player);
// Once the saved entries are back behind the item on air: play goes on with next_entry after
// the item, or with the first entry when next_entry is -1 (nothing followed: a station that
// loses its last song to an insert starts its list again rather than fall silent).
void GoOnWith(Player& player, long next_entry);

// The entries are back (or were given up on purpose): nothing is left to give back.
void ForgetSavedPlaylist(Store& store);

// The record, when one was left; nothing when the playlist is the player's own.
std::optional<SavedPlaylist> ReadSavedPlaylist(Store& store);

// Whether the entries of a saved playlist (its text) are in the player's list after it was
// added: the player answers, and its list is not empty when the text names any entry. A player
// too old to count its list is taken at its word.
bool SavedEntriesBack(Player& player, std::string_view saved_text);

// What a pass does with a record left while the player was gone (an insert or a cue wait it
// did not see to its end).
enum class LeftRecord {
    None,      // no record
    Waiting,   // the player does not answer yet: the record stays
    GivenBack, // the entries replaced the player's list; the record is gone
    Lost,      // the record names no file to read; the record is gone
};
// Once the player answers, the record's entries replace whatever its list holds, as a start
// after a crash gives them back.
LeftRecord GiveBackLeftRecord(Store& store, Player& player, EventLoop& loop, std::string* underway);

} // namespace tessaril
