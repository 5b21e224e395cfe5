// The only door to the player program. Every operation finds the player anew, so a player that
// was restarted is found by the next call. With no player answering, every operation returns at
// once with the results of a missing window: PlayerVersion "0.", PlayState 0, PositionMs and
// LengthSeconds 0, WritePlaylist 0, PlaylistLength -1, ShuffleState and RepeatState 0,
// NextEntry -1, and commands do nothing. No call waits on a hung player longer than the adapter's bound.
// Called from the user-interface thread only.
#pragma once

#include "base/Text.hxx"
#include "player/PlayerNames.hxx"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

// Why a path or address is never given to a player: a player that takes commands as lines of
// text (MPD) would read what follows a line break in a file name as commands of its own.
inline constexpr std::string_view kControlCharacterRefusal =
    "the file name holds a control character";

// A path or address that may be given to a player (AddFile): one without control characters.
inline bool PlayerMayTake(std::string_view path_or_stream)
{
    return !HasControlCharacter(path_or_stream);
}

// A path or address a player would not take.
struct AddRefusal {
    std::string path;
    // Without control characters.
    std::string reason;
    // "No such song: /music/news.mp3"; the reason alone where it names the path itself, or for
    // a path that holds control characters, which has no place in a line of text.
    std::string Text() const
    {
        if (!PlayerMayTake(path) || reason.find(path) != std::string::npos)
            return reason;
        return reason + ": " + path;
    }
};

class Player
{
public:
    virtual ~Player() = default;

    // The player's main window (or what stands for it) exists.
    virtual bool PlayerRunning() = 0;
    // The title of the player's main window ("3. Artist - Title - Winamp"), or nothing when
    // there is no player window.
    virtual std::optional<std::string> PlayerWindowTitle() = 0;

    // The version number the player reports (0 when none answers) and its text form.
    virtual long PlayerVersionNumber() = 0;
    virtual std::string PlayerVersion() = 0;
    // The version the startup window names. The gates compare PlayerVersion; a player whose
    // number only stands in for a Winamp level there (MPD) names its own version here.
    virtual std::string ShownVersion() { return PlayerVersion(); }

    virtual void AddFile(std::string_view path_or_stream) = 0;
    // The last AddFile the player refused since this was last asked, and why in the player's
    // own words ("No such song"); asking forgets it. Nothing when every one was taken, or
    // when the player cannot tell: Winamp takes whatever it is given, and a player that does
    // not answer has refused nothing.
    virtual std::optional<AddRefusal> TakeAddRefusal() { return std::nullopt; }
    virtual void ClearPlaylist() = 0;
    virtual void StartPlay() = 0;
    virtual void StopPlay() = 0;
    // 1 playing, 3 paused, 0 stopped (or no player), 2 a reply that makes no sense.
    virtual int PlayState() = 0;
    virtual long PositionMs() = 0;
    // -1 when the player cannot tell (streams, line input).
    virtual long LengthSeconds() = 0;
    // Asks the player to write its playlist as winamp.m3u into its folder; the file appears
    // once the player has done it. Returns the playlist position, or 0 below the version gate.
    virtual int WritePlaylist() = 0;
    // How the last WritePlaylist came out, for a player that writes the file itself before
    // WritePlaylist returns: written, or why not (a full disk, a listing the player refused).
    // Nothing for a player that writes the file on its own some time after the request, whose
    // file has to be watched for.
    struct PlaylistWrite {
        bool written = false;
        std::string failure;
    };
    virtual std::optional<PlaylistWrite> LastPlaylistWrite() { return std::nullopt; }
    // Number of entries, or -1 when the player cannot tell.
    virtual long PlaylistLength() = 0;
    // 1 on, 0 off (or no player), -1 on a failure inside the query.
    virtual int ShuffleState() = 0;
    virtual int RepeatState() = 0;
    virtual void ShuffleOn() = 0;
    virtual void ShuffleOff() = 0;
    virtual void RepeatOn() = 0;
    virtual void RepeatOff() = 0;
    virtual void ClosePlayer() = 0;

    // The list's entry (from 0) the player goes on with when the song on air ends: the one
    // after it, the first after the last with repeat on, and after a song the list no longer
    // holds (a clear set it aside) the one SetNextEntry named, else the first. -1 when nothing
    // follows (the last entry with repeat off, an empty list), when nothing is on air, in
    // shuffle order, or when the player cannot tell.
    virtual long NextEntry() { return -1; }
    // While a song set aside by a clear is on air, the list's entry at index follows it when it
    // ends; the list keeps its entries and their order. Meant for that moment only: at other
    // times what it does is the player's (Winamp moves its list position). An index outside
    // the list does nothing.
    virtual void SetNextEntry(long /*index*/) {}

    // The player's program file (winamp.exe, mpd) and its folder (with a trailing separator),
    // where winamp.m3u, the settings file and the event log live.
    virtual std::string ProgramFile() = 0;
    virtual std::string PlayerFolder() = 0;
    // Starts the player program minimized and without taking the focus. False when the
    // launch itself failed (no process).
    virtual bool LaunchPlayer() = 0;

    // How the program's texts name this player ("Winamp is stopped.", "Clear &Winamp
    // playlist"). Winamp's names unless the player is another.
    virtual PlayerNames Names() const { return kWinampNames; }

    // What the file dialogs for songs offer first: the file name suffixes of the audio this
    // player can play, lower case and without the dot ("flac", "mp3"). None when the player
    // does not tell; the dialogs then offer MP3 files first, as Winamp's always have.
    virtual std::vector<std::string> PlayableSuffixes() { return {}; }
    // The folder the player's music lives in, where those dialogs first open; "" when the
    // player keeps none (they then open in the current folder).
    virtual std::string MusicFolder() { return {}; }

    // A scheduler pass brackets its queries with these, so an adapter may answer all of one
    // pass's queries from one round trip. Any command drops what was kept.
    virtual void BeginPass() {}
    virtual void EndPass() {}

    // The player's settings file, as the startup checks it before anything else (PlayerSetup):
    // whether it holds what the program cannot work with. Winamp's rule unless the player is
    // another: winamp.ini in the player's folder with autoscrollname 3. A file that is missing
    // or cannot be read is good.
    virtual bool SettingsNeedCorrecting();
    // Stops the player that runs on those settings before they are corrected, as far as the
    // program may stop it. Winamp: ClosePlayer when it runs (it writes its settings back as it
    // closes, which would undo the correction).
    virtual void StopForCorrecting();
    // Corrects the settings file, changing nothing else in it.
    virtual void CorrectSettings();
    // The configuration was saved: an adapter that keeps its own settings (where the player
    // listens, how long a call may wait) reads them again. Nothing else reads them per call.
    virtual void ReloadSettings() {}
};

} // namespace tessaril
