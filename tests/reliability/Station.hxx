// The whole program on virtual time, as the reliability tests run it: the program's own
// composition root over a real SQLite store in a folder of the test's own (in memory where the
// machine has /dev/shm, so that a simulated week does not wait on the disk), the simulated
// player behind a door that can make it slow, scripted dialogs, and no system or launcher.
//
// Crash() drops the program without any of its ending steps, as SIGKILL would: the store, the
// player and the files stay, and Start() begins a fresh program on them.
#pragma once

#include "app/Application.hxx"
#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "base/Time.hxx"
#include "platform/Screen.hxx"
#include "platform/System.hxx"
#include "rotation/NextItem.hxx"
#include "sim/InertSystem.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/SqliteStore.hxx"
#include "store/posix/WriteBehindStore.hxx"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace tessaril::testing
{

// The simulated player behind a door that can take its time: adding one of the slow paths
// returns only that long after the player took it, as a real player whose reply comes at the
// adapter's bound.
class SlowPlayer final : public Player
{
public:
    SlowPlayer(SimulatedPlayer& player, EventLoop& loop) : player_(player), loop_(loop) {}

    // AddFile(path) returns ms after the player got it; 0 forgets the path.
    void SetSlowFile(const std::string& path, double ms)
    {
        if (ms > 0)
            slow_files_[path] = ms;
        else
            slow_files_.erase(path);
    }

    bool PlayerRunning() override { return player_.PlayerRunning(); }
    std::optional<std::string> PlayerWindowTitle() override { return player_.PlayerWindowTitle(); }
    long PlayerVersionNumber() override { return player_.PlayerVersionNumber(); }
    std::string PlayerVersion() override { return player_.PlayerVersion(); }
    std::string ShownVersion() override { return player_.ShownVersion(); }
    void AddFile(std::string_view path) override
    {
        player_.AddFile(path);
        if (const auto slow = slow_files_.find(std::string(path)); slow != slow_files_.end())
            loop_.Pause(slow->second);
    }
    void ClearPlaylist() override { player_.ClearPlaylist(); }
    void StartPlay() override { player_.StartPlay(); }
    void StopPlay() override { player_.StopPlay(); }
    int PlayState() override { return player_.PlayState(); }
    long PositionMs() override { return player_.PositionMs(); }
    long LengthSeconds() override { return player_.LengthSeconds(); }
    int WritePlaylist() override { return player_.WritePlaylist(); }
    long PlaylistLength() override { return player_.PlaylistLength(); }
    int ShuffleState() override { return player_.ShuffleState(); }
    int RepeatState() override { return player_.RepeatState(); }
    void ShuffleOn() override { player_.ShuffleOn(); }
    void ShuffleOff() override { player_.ShuffleOff(); }
    void RepeatOn() override { player_.RepeatOn(); }
    void RepeatOff() override { player_.RepeatOff(); }
    void ClosePlayer() override { player_.ClosePlayer(); }
    std::string ProgramFile() override { return player_.ProgramFile(); }
    std::string PlayerFolder() override { return player_.PlayerFolder(); }
    bool LaunchPlayer() override { return player_.LaunchPlayer(); }
    void BeginPass() override
    {
        in_pass_ = true;
        player_.BeginPass();
    }
    void EndPass() override
    {
        in_pass_ = false;
        player_.EndPass();
    }

    // A scheduler pass has begun and not ended: it waits inside a Pause.
    bool InPass() const { return in_pass_; }

private:
    SimulatedPlayer& player_;
    EventLoop& loop_;
    std::map<std::string, double> slow_files_;
    bool in_pass_ = false;
};

// One command the player was given, with the wall clock and the monotonic time it came at.
struct PlayerCommand {
    std::string command;
    DateTime wall;
    double monotonic_ms = 0;
};

class Station
{
public:
    // A station in a new folder of its own, removed with the station.
    explicit Station(const DateTime& start, std::string_view name = "station")
        : Station(start, MakeFolder(name), true)
    {
    }
    // A station in an existing folder (the player's folder, with the store and the log), which
    // stays.
    struct InFolder {
        std::filesystem::path folder;
    };
    Station(const DateTime& start, const InFolder& existing)
        : Station(start, existing.folder.string() + "/", false)
    {
    }

private:
    Station(const DateTime& start, std::string folder, bool owns_folder)
        : time(start), folder_(std::move(folder)), owns_folder_(owns_folder)
    {
        if (folder_.empty() || folder_ == "/")
            return;
        std::filesystem::create_directories(folder_ + "media");
        auto opened = SqliteStore::Open(folder_ + "store.db");
        if (!opened) {
            error_ = opened.error;
            return;
        }
        store = std::move(opened.store);
        program_store = std::make_unique<WriteBehindStore>(*store);
        simulated = std::make_unique<SimulatedPlayer>(
            [this] { return static_cast<long long>(time.NowMs()); }, folder_);
        simulated->SetEventLoop(&time);
        simulated->InstallProgramFile();
        simulated->SetCommandObserver([this](const std::string& command) {
            commands.push_back({command, time.Now(), time.NowMs()});
        });
        player = std::make_unique<SlowPlayer>(*simulated, time);
    }

public:
    ~Station()
    {
        app.reset();
        player.reset();
        simulated.reset();
        program_store.reset();
        store.reset();
        if (owns_folder_ && !folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // "" when the station is ready, else why not.
    std::string Error() const
    {
        if (folder_.empty() || folder_ == "/")
            return "no folder for the station";
        return store ? "" : error_;
    }
    const std::string& Folder() const { return folder_; }

    // A fresh program on the station's store and player, through its startup sequence.
    StartupResult Start()
    {
        FrontEnd front;
        const std::string own = folder_.substr(0, folder_.size() - 1);
        front.own_folder = [own] { return own; };
        app = std::make_unique<Application>(
            Ports{*program_store, time, time, dialogs, *player, system_, launcher_, screen_, &random},
            std::move(front));
        return app->Start();
    }

    // The process is gone at once: nothing of quitting runs, the player plays on.
    void Crash() { app.reset(); }

    // A file the player knows, in the station's media folder; its full path.
    std::string Media(const std::string& name, double seconds)
    {
        const std::string path = folder_ + "media/" + name;
        std::ofstream(path, std::ios::binary).put('\n');
        simulated->DeclareFile(path, seconds, "", name);
        return path;
    }

    void Set(std::string_view key, std::string_view name, std::string_view text)
    {
        store->WriteValue(Root::LocalMachine, key, name, text);
    }

    // A job that loads its own file at once and switches nothing off: every task off or none,
    // the file replacing the list behind nothing (no cue), the rotation switches left on.
    static JobRecord FileJob(const std::string& name, std::string_view jobdate,
                             std::string_view jobtime, const std::string& file)
    {
        JobRecord job;
        job.jobname = name;
        job.jobdate = jobdate;
        job.jobtime = jobtime;
        job.washuffle = job.warepeat = "off";
        job.waclear = "on";
        job.jingles = job.hvr = "on";
        job.cuejng = job.cuehvr = "off";
        job.shufjng = job.shufhvr = "off";
        job.live = job.cuejob = job.shutdown = "off";
        job.jingleint = job.hvrint = "0";
        job.wafile = file;
        job.walist = job.jnglist = job.hvrlist = "0";
        return job;
    }

    // Appends a job to the table as the editor would.
    void AddJob(const JobRecord& job)
    {
        const long long n = JobCount(*store) + 1;
        WriteJobRecord(*store, n, job);
        Set(keys::kJobs, keys::jobs::kJobno, std::to_string(n));
    }

    std::vector<std::string> LogLines() const
    {
        return ReadLines(folder_ + "tessaril.log").value_or(std::vector<std::string>{});
    }

    // The commands given to the player that begin with prefix ("AddFile /x/a.mp3").
    std::vector<PlayerCommand> CommandsStarting(std::string_view prefix) const
    {
        std::vector<PlayerCommand> found;
        for (const PlayerCommand& c : commands)
            if (c.command.starts_with(prefix))
                found.push_back(c);
        return found;
    }

    VirtualTime time;
    RandomNumbers random{20100305};
    ScriptedDialogs dialogs{&time};
    std::unique_ptr<SqliteStore> store;
    // The store as the program has it: writes that meet the file locked are kept for later.
    std::unique_ptr<WriteBehindStore> program_store;
    std::unique_ptr<SimulatedPlayer> simulated;
    std::unique_ptr<SlowPlayer> player;
    std::vector<PlayerCommand> commands;
    // How often the program asked the computer to shut down.
    int shutdowns = 0;
    std::unique_ptr<Application> app;

private:
    // No shutdown, but each request counted.
    class ShutdownCounter final : public System
    {
    public:
        explicit ShutdownCounter(int& shutdowns) : shutdowns_(shutdowns) {}
        bool ShutdownComputer() override
        {
            ++shutdowns_;
            return true;
        }
        bool IsNtFamily() override { return true; }

    private:
        int& shutdowns_;
    };

    // A new folder of the test's own, with a trailing slash; "" when none could be made.
    static std::string MakeFolder(std::string_view name)
    {
        std::error_code error;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, error) || ::access(base.c_str(), W_OK) != 0)
            base = std::filesystem::temp_directory_path(error);
        std::string pattern = (base / ("tessaril-" + std::string(name) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return "";
        return pattern + "/";
    }

    std::string folder_;
    bool owns_folder_ = false;
    std::string error_;
    ShutdownCounter system_{shutdowns};
    NoLauncher launcher_;
    FixedScreen screen_;
};

} // namespace tessaril::testing
