// The player of the Linux build: MPD, the Music Player Daemon, over its local socket (a local
// client may add files by absolute path). The rest of the program was written against Winamp,
// so this adapter makes MPD behave the way Winamp does where the program relies on it:
//
// - Clearing the list while a song is on air keeps that song playing: it stays in MPD's queue,
//   "set aside", and no longer counts as part of the list (PlaylistLength reads 0, an entry
//   added next plays after it, StartPlay starts the list's first entry). It leaves the queue as
//   soon as anything else plays or playback stops.
// - WritePlaylist writes the list (without a song set aside) as winamp.m3u in the player's
//   folder, with absolute paths; AddFile of a playlist file loads its entries (those of
//   winamp.m3u each exactly as written, whatever its file name holds).
// - SetNextEntry moves a song set aside in front of the entry named, so the list keeps its
//   order and MPD plays that entry next.
// - The window title reads like Winamp's: "N. Artist - Title - MPD", "MPD" with no song.
//
// Nothing waits on MPD longer than it must:
//
// - The settings (socket, timeout, folder...) are read from the store when the player is made
//   and on ReloadSettings, never per call.
// - A second connection waits in MPD's `idle`; what it reports marks the kept state stale, and
//   the state is read again (status and current song in one exchange) only then, or after a
//   command. In between the position is carried forward from the status's own clock, so a pass
//   while nothing happens sends MPD nothing. A connection closed by MPD (it ended) is seen at
//   the next call, and the player then reads as gone, never as it was.
// - A daemon stopped by a signal is seen in its process state and answers as missing at once.
//   Any other exchange is bounded by the `timeout` setting, for its whole reply however it is
//   spread out; one that times out makes the player read as missing without waiting until a
//   new connection is greeted and answers, which is tried at most about once a second and
//   never waited on for long (MpdLink).
// - With an output that holds audio (a sound server), MPD's player thread would wait for it at
//   the end of its queue and every command with it; pieces of silence are kept queued behind a
//   song that has nothing after it (MpdEndOfList.hxx). They are never part of the list; while
//   one plays, the song before it reads as on air at its end for a moment (the output still
//   plays it), and then the player stops as it would have.
// - LaunchPlayer never starts a daemon on a configuration whose daemon is alive: one that does
//   not answer is still running, as a Winamp window that hangs still exists.
//
// A scheduler pass brackets its queries with BeginPass/EndPass: they are answered from the kept
// state, read anew only when something changed. User-interface thread only.
//
// Its parts: MpdLink (one connection), MpdStatus (reading MPD's state), MpdSilenceTail (the
// silence behind the end of the queue), MpdCommands.cxx (the commands), MpdCorrection (setting
// mpd.conf right); this class keeps them together and answers the queries.
#pragma once

#include "platform/Launcher.hxx"
#include "player/Player.hxx"
#include "player/PlayerVersion.hxx"
#include "player/mpd/MpdEndOfList.hxx"
#include "player/mpd/MpdLink.hxx"
#include "player/mpd/MpdSettings.hxx"
#include "player/mpd/MpdSilenceTail.hxx"
#include "player/mpd/MpdStatus.hxx"
#include "store/Store.hxx"

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct mpd_connection;

namespace tessaril
{

class MpdPlayer final : public Player
{
public:
    // An honest-looking 2.x that no caller refuses.
    static constexpr long kVersionNumber = kWinamp295Version;
    // How long after MPD has handed the end of the queue to an output that holds audio the
    // player still reads as playing, for the output to play it out.
    static constexpr long kEndOfQueueMs = MpdSilenceTail::kEndOfQueueMs;

    MpdPlayer(Store& store, Launcher& launcher);
    ~MpdPlayer() override;
    MpdPlayer(const MpdPlayer&) = delete;
    MpdPlayer& operator=(const MpdPlayer&) = delete;

    bool PlayerRunning() override;
    std::optional<std::string> PlayerWindowTitle() override;
    long PlayerVersionNumber() override;
    std::string PlayerVersion() override;
    // MPD's own version ("0.23.12"), as its program prints it; when the daemon does not run
    // from the program file, the protocol version its greeting gave ("0.23.5 (protocol)").
    std::string ShownVersion() override;
    // A path or address with a control character is refused without a word to MPD, which
    // would take what follows a line break for a command.
    void AddFile(std::string_view path_or_stream) override;
    std::optional<AddRefusal> TakeAddRefusal() override { return std::exchange(add_refusal_, {}); }
    void ClearPlaylist() override;
    void StartPlay() override;
    void StopPlay() override;
    int PlayState() override;
    long PositionMs() override;
    long LengthSeconds() override;
    int WritePlaylist() override;
    std::optional<PlaylistWrite> LastPlaylistWrite() override;
    long PlaylistLength() override;
    int ShuffleState() override;
    int RepeatState() override;
    void ShuffleOn() override;
    void ShuffleOff() override;
    void RepeatOn() override;
    void RepeatOff() override;
    void ClosePlayer() override;
    long NextEntry() override;
    void SetNextEntry(long index) override;
    std::string ProgramFile() override;
    std::string PlayerFolder() override;
    bool LaunchPlayer() override;
    PlayerNames Names() const override { return kMpdNames; }
    // The suffixes MPD's decoders name (`decoders`), asked once; a list of the usual audio
    // files while MPD does not answer.
    std::vector<std::string> PlayableSuffixes() override;
    // The first of these that is a folder: MPD's own music_directory (only a local client may
    // ask), the one in the mpd.conf of the player's folder, the user's XDG music folder; else
    // the home folder.
    std::string MusicFolder() override;
    void BeginPass() override;
    void EndPass() override;
    void ReloadSettings() override;

    // The settings file is the mpd.conf in the player's folder (MpdCorrection.hxx): only an MPD
    // the program started on that file is stopped, and the correction changes nothing else.
    bool SettingsNeedCorrecting() override;
    void StopForCorrecting() override;
    void CorrectSettings() override;

    // What talking to MPD has cost since construction: exchanges on the command connection,
    // and connection attempts of both connections.
    long long RoundTrips() const { return round_trips_; }
    long long Connects() const { return command_.Attempts() + idle_.Attempts(); }
    // The folder the pieces of silence are played from (one file for each form of audio).
    std::string SilenceFolder() const { return settings_.folder + "silence/"; }

private:
    using Clock = std::chrono::steady_clock;

    using Status = MpdStatus;

    // The state the queries report: MPD's, or while silence plays at the end of the queue,
    // the song before it at its end.
    const Status& Shown();
    // Keeps the connections going and the state fresh; what every call outside a pass, and
    // every command, does first.
    void Service();
    bool Usable() const;
    void ArmIdle();
    void TakeIdle();
    void WatchProcess();
    // After an exchange: true when it worked. A refusal by MPD keeps the connection, and its
    // message is kept in refusal_; anything else (timeout, closed socket) drops it.
    bool Settle(bool ok);
    // One exchange on the command connection: send is given the connection and tells whether
    // all of it went well. It is counted in RoundTrips and, unless settle is false (the
    // connection is closed right after anyway), settled. False without a connection.
    template <typename F> bool Exchange(F&& send, bool settle = true)
    {
        mpd_connection* c = command_.Get();
        if (c == nullptr)
            return false;
        ++round_trips_;
        const bool ok = send(c);
        return settle ? Settle(ok) : ok;
    }
    void DropCommand(bool soon);
    bool Fetch();
    void ReadOutputs();
    // What follows a fresh read: the song set aside leaves once it is over, the silence
    // behind the end of the queue is kept up, and the end of the queue becomes a stop.
    void Reconcile();
    void ReconcileAside();
    void KeepSilence();
    // The player stops and the queue loses its silence (and a song set aside).
    void StopHere();
    // Queues that many pieces of silence in the form of the audio on air, in an exchange of
    // its own, and the state is read again.
    void AppendSilence(int pieces);
    bool DeleteIds(const std::vector<int>& ids);
    static bool SendDeleteIds(mpd_connection* c, const std::vector<int>& ids);
    bool NextIsListEntry(const Status& s) const;
    long ListLength(const Status& s) const;
    // The queue positions that are not entries of the list: silence and a song set aside on air.
    std::set<unsigned> NotListed(const Status& s) const;
    void Stale() { stale_ = true; }

    bool SetAside() const { return aside_id_ >= 0; }
    void ForgetAside();
    std::string DisplayName(const Status& s) const;
    bool AddOne(const std::string& uri);
    // Adds the entries of a list WritePlaylist wrote (our saved playlist) itself, each as it
    // was written: MPD's playlist loader would drop a line whose file name begins with a blank.
    // True when any entry went in.
    bool AddSavedEntries(const std::string& file);
    std::string ServerMusicDirectory();
    // MPD's answer alone: "" when it does not tell.
    std::string AskedMusicDirectory();
    int SwitchState(bool Status::*field);
    void SetSwitch(bool Status::*field, bool on, bool (*send)(mpd_connection*, bool));
    bool DaemonAlive();
    // The end of WritePlaylist's listing (ok: it went well so far), noting why it failed;
    // whether it went well.
    bool ListingWent(mpd_connection* c, bool ok);
    void NoteFileWritten(bool written, int error_number);

    Store& store_;
    Launcher& launcher_;
    MpdSettings settings_;
    MpdLink command_;
    MpdLink idle_;
    bool idle_armed_ = false;
    bool in_pass_ = false;
    bool stale_ = true;
    // The daemon was stopped by a signal: it answers nothing until it runs again.
    bool hung_ = false;
    std::optional<ProcessId> daemon_;
    Status status_;
    Status missing_;

    // The silence behind the end of the queue, where MPD's outputs hold audio.
    MpdSilenceTail tail_;

    // The song kept on air by ClearPlaylist: its queue id, its file (to recognise it after a
    // reconnect) and the number it had in the list, which its title keeps showing, as
    // Winamp's title does until the next song.
    int aside_id_ = -1;
    std::string aside_uri_;
    int aside_number_ = 0;
    // Queue ids of line-input entries and the titles their "line://" addresses gave them.
    std::map<int, std::string> line_titles_;

    // MPD's message of the last refusal Settle saw, and why the last AddFile was refused.
    std::string refusal_;
    std::optional<AddRefusal> add_refusal_;

    long long round_trips_ = 0;
    // What MPD's decoders can read, once it has told.
    std::vector<std::string> suffixes_;
    // The daemon whose version was asked, and what it said.
    std::optional<ProcessId> versioned_daemon_;
    std::string daemon_version_;
    // What the last WritePlaylist came to.
    PlaylistWrite last_write_;
};

} // namespace tessaril
