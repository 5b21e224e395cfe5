// The whole program as a station runs it, beside a real MPD of its own (in a temporary folder,
// MpdServer): a real store file, MpdPlayer, the system clock and the live event loop, wired by
// Application exactly as the headless program does. For the tests that need the program and
// MPD together, and for the end-to-end benchmarks. The store is wrapped so that every call to
// it is counted, and the player so that every pass of the tick is timed.
#pragma once

#include "MpdServer.hxx"

#include "app/Application.hxx"
#include "platform/Screen.hxx"
#include "platform/posix/PosixEventLoop.hxx"
#include "platform/posix/PosixLauncher.hxx"
#include "platform/posix/PosixSystem.hxx"
#include "platform/posix/SystemClock.hxx"
#include "player/mpd/MpdPlayer.hxx"
#include "store/SqliteStore.hxx"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril::testing
{

// Counts every call that reaches the store (reads, writes, transactions), then passes it on.
class CountingStore final : public Store
{
public:
    explicit CountingStore(Store& inner) : inner_(inner) {}
    long long Calls() const { return calls_; }

    std::string ReadValue(Root r, std::string_view k, std::string_view n,
                          std::string_view f) override;
    std::vector<std::string> ReadValues(Root r, std::string_view k,
                                        std::span<const std::string_view> n,
                                        std::span<const std::string_view> f) override;
    void WriteValue(Root r, std::string_view k, std::string_view n, std::string_view t) override;
    void DeleteValue(Root r, std::string_view k, std::string_view n) override;
    void DeleteKey(Root r, std::string_view k) override;
    bool KeyExists(Root r, std::string_view k) override;
    std::vector<std::string> ValueNames(Root r, std::string_view k) override;
    std::vector<std::string> SubkeyNames(Root r, std::string_view k) override;
    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    void BeginReadTransaction() override;

private:
    Store& inner_;
    long long calls_ = 0;
};

// Passes every call on to the player, and keeps how long each pass of the tick took (from
// BeginPass to EndPass) and how often the player was launched.
class TimedPlayer final : public Player
{
public:
    explicit TimedPlayer(Player& inner) : inner_(inner) {}
    const std::vector<double>& PassSeconds() const { return passes_; }
    double LongestPass() const;
    void ForgetPasses() { passes_.clear(); }
    int Launches() const { return launches_; }

    bool PlayerRunning() override { return inner_.PlayerRunning(); }
    std::optional<std::string> PlayerWindowTitle() override { return inner_.PlayerWindowTitle(); }
    long PlayerVersionNumber() override { return inner_.PlayerVersionNumber(); }
    std::string PlayerVersion() override { return inner_.PlayerVersion(); }
    std::string ShownVersion() override { return inner_.ShownVersion(); }
    void AddFile(std::string_view path) override { inner_.AddFile(path); }
    std::optional<AddRefusal> TakeAddRefusal() override { return inner_.TakeAddRefusal(); }
    void ClearPlaylist() override { inner_.ClearPlaylist(); }
    void StartPlay() override { inner_.StartPlay(); }
    void StopPlay() override { inner_.StopPlay(); }
    int PlayState() override { return inner_.PlayState(); }
    long PositionMs() override { return inner_.PositionMs(); }
    long LengthSeconds() override { return inner_.LengthSeconds(); }
    int WritePlaylist() override { return inner_.WritePlaylist(); }
    std::optional<PlaylistWrite> LastPlaylistWrite() override { return inner_.LastPlaylistWrite(); }
    long PlaylistLength() override { return inner_.PlaylistLength(); }
    int ShuffleState() override { return inner_.ShuffleState(); }
    int RepeatState() override { return inner_.RepeatState(); }
    void ShuffleOn() override { inner_.ShuffleOn(); }
    void ShuffleOff() override { inner_.ShuffleOff(); }
    void RepeatOn() override { inner_.RepeatOn(); }
    void RepeatOff() override { inner_.RepeatOff(); }
    void ClosePlayer() override { inner_.ClosePlayer(); }
    std::string ProgramFile() override { return inner_.ProgramFile(); }
    std::string PlayerFolder() override { return inner_.PlayerFolder(); }
    bool LaunchPlayer() override;
    void BeginPass() override;
    void EndPass() override;
    void ReloadSettings() override { inner_.ReloadSettings(); }
    std::vector<std::string> PlayableSuffixes() override { return inner_.PlayableSuffixes(); }
    std::string MusicFolder() override { return inner_.MusicFolder(); }

private:
    Player& inner_;
    std::chrono::steady_clock::time_point pass_start_{};
    std::vector<double> passes_;
    int launches_ = 0;
};

class ProgramWithMpd
{
public:
    // output: MPD's null output, or a sound server of its own (as on a desktop); extra_conf:
    // lines added to MPD's configuration before it starts.
    explicit ProgramWithMpd(MpdServer::Output output = MpdServer::Output::Null,
                            const std::string& extra_conf = "");
    ~ProgramWithMpd();
    ProgramWithMpd(const ProgramWithMpd&) = delete;
    ProgramWithMpd& operator=(const ProgramWithMpd&) = delete;

    // MPD answers and the store is open.
    bool Ready() const { return ready_; }
    MpdServer& Server() { return server_; }
    SqliteStore& RawStore() { return *opened_.store; }
    CountingStore& Counted() { return *counting_; }
    // A tone in MPD's music folder, scanned.
    std::string MakeTone(const std::string& name, double seconds);
    void SetRoot(std::string_view name, const std::string& value);

    // Builds the program and runs its startup. False when it did not start.
    bool StartProgram();
    // Ends the program (as a kill would: no quit steps); MPD goes on.
    void StopProgram();
    // Runs the program's event loop for that long (wall time), then returns.
    void RunFor(std::chrono::milliseconds how_long);
    Application& App() { return *app_; }
    MpdPlayer& Player() { return *player_; }
    TimedPlayer& Timed() { return *timed_; }

private:
    class QuietDialogs;

    MpdServer server_;
    OpenedStore opened_;
    std::unique_ptr<CountingStore> counting_;
    SystemClock clock_;
    PosixEventLoop loop_;
    PosixLauncher launcher_;
    PosixSystem system_;
    FixedScreen screen_;
    std::unique_ptr<QuietDialogs> dialogs_;
    std::unique_ptr<MpdPlayer> player_;
    std::unique_ptr<TimedPlayer> timed_;
    std::unique_ptr<Application> app_;
    bool ready_ = false;
};

} // namespace tessaril::testing
