// A player that lives in virtual time, for tests and tessaril-sim. It behaves like the Winamp the
// scheduler was written for, as MpdPlayer reproduces it: clearing the list while a song is on
// air leaves that song playing with the list reading empty, the entry added next follows it,
// winamp.m3u is written as a real file into the player's folder and adding it (or any other
// playlist file) reads its entries back. Position is worked out from the time source on each
// call, so no timer is needed to make songs end and the next one start.
//
// Besides the Player operations it offers the controls a test or a scenario needs: files with
// lengths and tags, the user's own clicks, a player that vanishes, freezes, comes back, fails on
// request, and a record of every command it was given. Single-threaded, like the real door.
#pragma once

#include "player/Player.hxx"
#include "player/PlayerVersion.hxx"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaril
{

class EventLoop;
class Timer;

class SimulatedPlayer : public Player
{
public:
    // Milliseconds on the virtual clock; only differences matter.
    using TimeSource = std::function<long long()>;
    using CommandObserver = std::function<void(const std::string&)>;

    static constexpr long kDefaultVersion = kWinamp295Version;
    static constexpr long long kDefaultLengthMs = 180'000;
    static constexpr long long kDefaultLaunchDelayMs = 1000;

    // folder: an existing folder with a trailing separator; winamp.m3u is written there. The
    // player starts running, stopped, with an empty list.
    SimulatedPlayer(TimeSource now_ms, std::string folder);
    ~SimulatedPlayer() override;

    SimulatedPlayer(const SimulatedPlayer&) = delete;
    SimulatedPlayer& operator=(const SimulatedPlayer&) = delete;

    // --- What the world around the player is made of.

    // A file the player knows: its length and tags ("" for none). Undeclared paths play for
    // kDefaultLengthMs without tags, unless the file lookup knows them; addresses with "://"
    // are streams of unknown length.
    void DeclareFile(const std::string& path, double seconds, const std::string& artist,
                     const std::string& title);
    // What a real player would find in a file: asked once for each undeclared file, when the
    // player first needs its length or name. Nothing: the defaults.
    struct FileFacts {
        double seconds = kDefaultLengthMs / 1000.0;
        std::string artist;
        std::string title;
    };
    using FileLookup = std::function<std::optional<FileFacts>(const std::string& path)>;
    void SetFileLookup(FileLookup lookup) { lookup_ = std::move(lookup); }
    void SetVersionNumber(long number) { version_ = number; }
    // As MPD does, AddFile refuses a file that is not on the disk (a relative path from the
    // current folder), with MPD's words ("No such song", "No such playlist"); streams and the line
    // input are always taken. Off, any path is taken, declared or not.
    void SetRefuseMissingFiles(bool refuse) { refuse_missing_ = refuse; }
    // The seed of the shuffle order, so a run can be repeated.
    void SetSeed(std::uint32_t seed) { rng_.seed(seed); }
    // WritePlaylist's file appears that long after the request. With an event loop the file is
    // written by a timer of that loop, as a real player would while the caller pauses; without
    // one it is written on the first call to the player once the time has come.
    void SetWritePlaylistDelayMs(long long ms) { write_delay_ms_ = ms; }
    void SetEventLoop(EventLoop* loop);
    // How long after LaunchPlayer the window comes up; negative: never (a player that hangs
    // while loading).
    void SetLaunchDelayMs(long long ms) { launch_delay_ms_ = ms; }
    // Writes an empty program file into the folder, for code that checks it is installed.
    void InstallProgramFile();

    // --- The player's life.

    // The window goes away (a crash or the user closing the player).
    void Vanish();
    // A fresh player: empty list, stopped, shuffle and repeat off, as after a relaunch.
    void ComeBack();
    // The process stops answering: every call returns at once with the results of a missing
    // window, and playback stands still until Thaw, as for a stopped process.
    void Freeze();
    void Thaw();

    // --- The user at the player.

    void UserAdd(std::string_view path_or_stream);
    void UserClear();
    void UserPlay(); // resumes when paused, else like the play button
    // Entry index of the list on air from that far into it, as after a seek; nothing when the
    // list has no such entry.
    void UserPlayAt(std::size_t index, long long position_ms);
    void UserPause();
    void UserStop();
    void UserShuffle(bool on);
    void UserRepeat(bool on);

    // --- Failures on request.

    // PlayState's raw reply, before it is mapped (7 reads as 2); nothing: the real state.
    void FailPlayStateWith(std::optional<int> raw_reply) { play_state_reply_ = raw_reply; }
    // WritePlaylist answers as usual but the file is never written.
    void FailWritePlaylist(bool fail) { fail_write_ = fail; }
    // LaunchPlayer starts no process.
    void FailLaunch(bool fail) { fail_launch_ = fail; }
    // The window-menu reads fail inside the query (ShuffleState and RepeatState give -1).
    void FailMenuState(bool fail) { fail_menu_ = fail; }
    // AddFile refuses that path with that reason, as a player that may not read the file.
    void RefuseAdding(const std::string& path, const std::string& reason)
    {
        refused_[path] = reason;
    }

    // --- What happened.

    // Every command operation called, in order, whether or not a player was there to take it:
    // "AddFile <text>", "ClearPlaylist", "StartPlay", "StopPlay", "WritePlaylist", "ShuffleOn",
    // "ShuffleOff", "RepeatOn", "RepeatOff", "ClosePlayer", "LaunchPlayer", "ReloadSettings",
    // "SetNextEntry <index>".
    const std::vector<std::string>& Commands() const { return commands_; }
    void ClearCommands() { commands_.clear(); }
    void SetCommandObserver(CommandObserver observer) { observer_ = std::move(observer); }

    // The list as the player shows it, and the entry on air (also one set aside by a clear).
    std::vector<std::string> Entries();
    std::optional<std::string> OnAir();
    bool Frozen() const { return frozen_; }
    bool WindowShown() const { return window_; }

    // The player as it stands, for a rehearsal of the day to start from: its list, the entry
    // on air (none for a song set aside by a clear) and how far into it, the play state,
    // shuffle and repeat, and every file declared to it. A copy: it can go to another thread.
    struct Standing {
        // False for a player that is gone or does not answer.
        bool answering = false;
        std::vector<std::string> entries;
        std::optional<std::size_t> current;
        long long position_ms = 0;
        // As PlayState reads it: 0 stopped, 1 playing, 3 paused.
        int state = 0;
        bool shuffle = false;
        bool repeat = false;
        std::map<std::string, FileFacts> files;
    };
    Standing Stand();

    // --- Player.

    bool PlayerRunning() override;
    std::optional<std::string> PlayerWindowTitle() override;
    long PlayerVersionNumber() override;
    std::string PlayerVersion() override;
    void AddFile(std::string_view path_or_stream) override;
    std::optional<AddRefusal> TakeAddRefusal() override { return std::exchange(add_refusal_, {}); }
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
    long NextEntry() override;
    void SetNextEntry(long index) override;
    // Only recorded: the simulated player has no settings of its own.
    void ReloadSettings() override;
    std::string ProgramFile() override;
    std::string PlayerFolder() override;
    bool LaunchPlayer() override;

private:
    enum class Playback { Stopped, Playing, Paused };
    struct Entry {
        std::string path;
        bool played = false; // in this round of shuffle
    };
    struct FileInfo {
        long long length_ms = kDefaultLengthMs;
        std::string artist;
        std::string title;
    };

    // Brings the player up to the time source's now: a launched window comes up, due playlist
    // files are written, songs end and the next ones start.
    void Update();
    void AdvancePlayback(long long elapsed_ms);
    // Moves on after the entry on air ended; false when playback stops. May shorten
    // elapsed_ms by whole turns of a repeated list, so a long jump costs no more than one turn.
    bool MoveToNext(long long& elapsed_ms);
    void StartEntry(std::size_t index);
    void ResetRound();
    void Record(std::string command);
    void ResetPlayer();
    // Answering: the window is there and the process not frozen.
    bool Answering();
    void Append(std::string_view path_or_stream);
    void Clear();
    void Start();
    void Stop();
    void WriteFile();
    void AimWriteTimer();

    const FileInfo* Declared(const std::string& path) const;
    long long LengthMsOf(const std::string& path) const; // -1 for streams
    std::string DisplayName(const std::string& path) const;
    std::optional<std::string> CurrentPath() const;

    TimeSource now_ms_;
    std::string folder_;
    std::map<std::string, FileInfo> files_;
    FileLookup lookup_;
    // What the lookup told, or the defaults where it knew nothing.
    mutable std::map<std::string, FileInfo> looked_up_;
    long version_ = kDefaultVersion;
    long long write_delay_ms_ = 0;
    long long launch_delay_ms_ = kDefaultLaunchDelayMs;
    EventLoop* loop_ = nullptr;
    std::unique_ptr<Timer> write_timer_;
    std::mt19937 rng_{20100305};

    bool window_ = true;
    bool frozen_ = false;
    std::optional<long long> window_due_ms_;
    std::deque<long long> writes_due_ms_;
    long long last_ms_ = 0;

    std::vector<Entry> entries_;
    std::size_t cursor_ = 0; // the current entry of the list, when it has one
    // The song left on air by a clear: it plays on outside the list.
    std::optional<std::string> set_aside_;
    // The number the song set aside had in the list, which its title keeps.
    std::size_t aside_number_ = 1;
    Playback state_ = Playback::Stopped;
    long long position_ms_ = 0;
    bool shuffle_ = false;
    bool repeat_ = false;

    bool refuse_missing_ = false;
    std::map<std::string, std::string> refused_;
    std::optional<AddRefusal> add_refusal_;

    std::optional<int> play_state_reply_;
    bool fail_write_ = false;
    bool fail_launch_ = false;
    bool fail_menu_ = false;

    std::vector<std::string> commands_;
    CommandObserver observer_;
};

} // namespace tessaril
