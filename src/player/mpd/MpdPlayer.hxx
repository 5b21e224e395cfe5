// The player of the Linux build: MPD, the Music Player Daemon, over its local socket (a local
// client may add files by absolute path). The rest of the program was written against Winamp,
// so this adapter makes MPD behave the way Winamp does where the program relies on it:
//
// - Clearing the list while a song is on air keeps that song playing: it stays alone in MPD's
//   queue, "set aside", and no longer counts as part of the list (PlaylistLength reads 0, an
//   entry added next plays after it, StartPlay starts the list's first entry). It leaves the
//   queue as soon as anything else plays or playback stops.
// - WritePlaylist writes the list (without a song set aside) as winamp.m3u in the player's
//   folder, with absolute paths; AddFile of a playlist file loads its entries.
// - The window title reads like Winamp's: "N. Artist - Title - MPD", "MPD" with no song.
//
// Settings are read from the store at each use. Every exchange with MPD is bounded by the
// `timeout` setting; on a timeout or a broken connection the connection is dropped, that call
// answers as if no player were there, and the next call connects again. A missing socket or one
// nobody listens on fails at once.
//
// A scheduler pass brackets its queries with BeginPass/EndPass: they are answered from one
// round trip (status and current song in one command list), kept until a command is sent or the
// pass ends. A player that does not answer costs a pass one timeout, not one per query.
// User-interface thread only.
#pragma once

#include "platform/Launcher.hxx"
#include "player/Player.hxx"
#include "store/Store.hxx"

#include <map>
#include <optional>
#include <string>

struct mpd_connection;

namespace tessaril
{

class MpdPlayer final : public Player
{
public:
    // Winamp 2.95's number. It passes every gate the program applies to a player's version
    // (5812 for saving the list, 8192 for its length, 1.7 for adding by name, 2.0 at startup),
    // and VersionText shows it as "2.05": an honest-looking 2.x that no caller refuses.
    static constexpr long kVersionNumber = 0x2095;

    MpdPlayer(Store& store, Launcher& launcher);
    ~MpdPlayer() override;
    MpdPlayer(const MpdPlayer&) = delete;
    MpdPlayer& operator=(const MpdPlayer&) = delete;

    bool PlayerRunning() override;
    std::optional<std::string> PlayerWindowTitle() override;
    long PlayerVersionNumber() override;
    std::string PlayerVersion() override;
    void AddFile(std::string_view path_or_stream) override;
    void ClearPlaylist() override;
    void StartPlay() override;
    void StopPlay() override;
    int PlayState() override;
    long PositionMs() override;
    long LengthSeconds() override;
    int WritePlaylist() override;
    long PlaylistLength() override;
    int ShuffleState() override;
    int RepeatState() override;
    void ShuffleOn() override;
    void ShuffleOff() override;
    void RepeatOn() override;
    void RepeatOff() override;
    void ClosePlayer() override;
    std::string ProgramFile() override;
    std::string PlayerFolder() override;
    bool LaunchPlayer() override;
    PlayerNames Names() const override { return kMpdNames; }
    void BeginPass() override;
    void EndPass() override;

    // Exchanges with MPD (one command or one command list each) and connections made since
    // construction: what a pass costs.
    long long RoundTrips() const { return round_trips_; }
    long long Connects() const { return connects_; }

private:
    // What one status + currentsong exchange tells.
    struct Snapshot {
        bool answered = false;     // the player answered at all
        bool query_failed = false; // it answered the status request with an error
        int state = 0;             // as PlayState reports it
        unsigned queue_length = 0; // MPD's queue, a song set aside included
        int song_pos = -1;
        int song_id = -1;
        unsigned elapsed_ms = 0;
        unsigned total_seconds = 0;
        bool random = false;
        bool repeat = false;
        bool has_song = false;
        std::string uri;
        std::string artist;
        std::string title;
        std::string name;
        unsigned duration_ms = 0;
    };

    mpd_connection* Connection();
    void Drop();
    // After an exchange: true when it worked. A refusal by MPD keeps the connection; anything
    // else (timeout, closed socket) drops it.
    bool Settle(bool ok);
    Snapshot Fetch();
    const Snapshot& Current();
    void Forget() { snapshot_.reset(); }
    // For a command: the state as it is now, not the pass's copy, and none kept afterwards
    // (the command changes it).
    Snapshot FreshSnapshot()
    {
        Forget();
        Snapshot s = Current();
        Forget();
        return s;
    }
    bool SetAside() const { return aside_id_ >= 0; }
    void ForgetAside();
    std::string DisplayName(const Snapshot& s) const;
    bool AddOne(mpd_connection* c, const std::string& uri);
    std::string ServerMusicDirectory(mpd_connection* c);
    // Shuffle or repeat, by the snapshot field that reads it: as ShuffleState reports it, and
    // turned on or off with run (mpd_run_random, mpd_run_repeat).
    int SwitchState(bool Snapshot::*field);
    void SetSwitch(bool Snapshot::*field, bool on, bool (*run)(mpd_connection*, bool));

    Store& store_;
    Launcher& launcher_;
    mpd_connection* connection_ = nullptr;
    std::string connection_socket_;
    bool in_pass_ = false;
    std::optional<Snapshot> snapshot_;

    // The song kept on air by ClearPlaylist: its queue id, its file (to recognise it after a
    // reconnect) and the number it had in the list, which its title keeps showing, as
    // Winamp's title does until the next song.
    int aside_id_ = -1;
    std::string aside_uri_;
    int aside_number_ = 0;
    // Queue ids of line-input entries and the titles their "line://" addresses gave them.
    std::map<int, std::string> line_titles_;

    long long round_trips_ = 0;
    long long connects_ = 0;
};

} // namespace tessaril
