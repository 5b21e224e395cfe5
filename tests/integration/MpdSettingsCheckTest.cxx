// The startup's settings check on a real MPD: the mpd.conf in the player's folder is the
// settings file. An MPD that Tessaril started on a file with a playlist folder or socket of
// another place is stopped, the file corrected with the user's own lines left as they were,
// and MPD launched again; an MPD that someone else started is never stopped.
#include "MpdServer.hxx"

#include "platform/posix/PosixEventLoop.hxx"
#include "platform/posix/PosixLauncher.hxx"
#include "player/PlayerSetup.hxx"
#include "player/mpd/MpdConfig.hxx"
#include "player/mpd/MpdPlayer.hxx"
#include "player/mpd/MpdSettings.hxx"
#include "store/SqliteStore.hxx"
#include "support/Processes.hxx"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

class NoBoxes final : public Dialogs
{
public:
    BoxAnswer MessageBox(const std::string& text, const std::string&, BoxIcon, BoxButtons) override
    {
        boxes.push_back(text);
        return BoxAnswer::Ok;
    }
    std::string ChooseFile(const std::string&, FileMode, const std::string&, const std::string&,
                           const FileFilter&, const std::string&, const std::string&) override
    {
        return "";
    }
    std::vector<std::string> boxes;
};

class Lines final : public StartupProgress
{
public:
    void AddLine(std::string_view line) override { lines.emplace_back(line); }
    void AdvanceProgress(std::int16_t) override {}
    std::vector<std::string> lines;
};

class MpdSettingsCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (testing::MpdServer::MpdProgram().empty() || testing::MpdServer::SoxProgram().empty())
            GTEST_SKIP() << "mpd or sox is not installed";
        opened_ = SqliteStore::Open(server_.Root() + "/store.db");
        ASSERT_TRUE(opened_) << opened_.error;
        // Tessaril's own player folder, beside the test's MPD.
        folder_ = server_.Root() + "/tessaril/player/";
        Set(keys::player::kFolder, folder_);
        Set(keys::player::kProgram, testing::MpdServer::MpdProgram());
        Set(keys::player::kMusicdir, server_.MusicFolder());
        Set(keys::player::kTimeout, "2");
        player_ = std::make_unique<MpdPlayer>(*opened_.store, launcher_);
        ASSERT_TRUE(EnsureMpdConfig(MpdSettings::Read(*opened_.store)));
    }
    void TearDown() override
    {
        // The MPDs started on Tessaril's file, whichever is left.
        for (pid_t pid : started_)
            if (!testing::ProcessGone(pid))
                ::kill(pid, SIGKILL);
    }

    // A player setting, as the configuration's Save leaves it: the player reads it again.
    void Set(std::string_view name, const std::string& value)
    {
        opened_.store->WriteValue(Root::LocalMachine, keys::kPlayer, name, value);
        if (player_)
            player_->ReloadSettings();
    }
    std::string Conf() const { return testing::ReadAll(folder_ + "mpd.conf"); }
    void WriteConf(const std::string& text) const { std::ofstream(folder_ + "mpd.conf") << text; }
    pid_t RunningPid() const
    {
        return static_cast<pid_t>(MpdProcessRunningOn(folder_ + "mpd.conf", Conf()));
    }
    static bool WaitUntil(const std::function<bool()>& done, int seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    PlayerSetupResult Prepare()
    {
        return PreparePlayer(*opened_.store, *player_, loop_, boxes_, lines_,
                             [this](std::string_view text, bool ok) {
                                 logged_.push_back(std::string(ok ? "OK " : "FAILED ") +
                                                   std::string(text));
                             });
    }

    testing::MpdServer server_;
    OpenedStore opened_;
    PosixLauncher launcher_;
    PosixEventLoop loop_;
    NoBoxes boxes_;
    Lines lines_;
    std::vector<std::string> logged_;
    std::unique_ptr<MpdPlayer> player_;
    std::string folder_;
    std::vector<pid_t> started_;
};

TEST_F(MpdSettingsCheckTest, ItsOwnMpdOnABadFileIsStoppedTheFileCorrectedAndMpdLaunchedAgain)
{
    // The user gave the file an output of their own and pointed its playlists elsewhere.
    const std::string good = Conf();
    const std::string wrong_line = "playlist_directory \"" + server_.Root() + "/elsewhere/\"";
    const std::string right_line = "playlist_directory \"" + folder_ + "\"";
    ASSERT_NE(good.find(right_line + "\n"), std::string::npos) << good;
    std::string bad = good;
    bad.replace(bad.find(right_line), right_line.size(), wrong_line);
    const std::string user = "audio_output {\n  type \"null\"\n  name \"Studio\"\n}\n";
    fs::create_directories(server_.Root() + "/elsewhere");
    WriteConf(bad + user);
    ASSERT_TRUE(player_->LaunchPlayer());
    ASSERT_TRUE(WaitUntil([&] { return RunningPid() > 0 && player_->PlayerRunning(); }, 10));
    const pid_t old_pid = RunningPid();
    started_.push_back(old_pid);

    EXPECT_EQ(Prepare(), PlayerSetupResult::Ready);

    EXPECT_EQ(lines_.lines,
              (std::vector<std::string>{"Checking for MPD settings...", "Found bad settings !",
                                        "Correcting...", "Done !", "Searching for MPD...",
                                        "Attempting to launch MPD...",
                                        "Found MPD version " + testing::MpdOwnVersion()}));
    EXPECT_TRUE(testing::ProcessGone(old_pid));
    // Only that line changed: the user's output is still there.
    EXPECT_EQ(Conf(), good + user);
    const pid_t new_pid = RunningPid();
    EXPECT_GT(new_pid, 0);
    EXPECT_NE(new_pid, old_pid);
    started_.push_back(new_pid);
    EXPECT_TRUE(player_->PlayerRunning());
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_TRUE(logged_.empty());
}

TEST_F(MpdSettingsCheckTest, AnMpdSomeoneElseStartedIsLeftRunning)
{
    // The store names the test's own MPD, which Tessaril did not start; Tessaril's file still
    // names the socket of its own folder.
    ASSERT_TRUE(server_.Start());
    Set(keys::player::kSocket, server_.Socket());
    const std::string before = Conf();

    EXPECT_EQ(Prepare(), PlayerSetupResult::Ready);

    ASSERT_GE(lines_.lines.size(), 6u);
    EXPECT_EQ(lines_.lines[1], "Found bad settings !");
    EXPECT_FALSE(testing::ProcessGone(server_.Pid()));
    EXPECT_TRUE(player_->PlayerRunning());
    // Found running: not launched again.
    EXPECT_EQ(lines_.lines[5], "Found MPD version " + testing::MpdOwnVersion());
    const std::string after = Conf();
    EXPECT_NE(after.find("bind_to_address \"" + server_.Socket() + "\"\n"), std::string::npos)
        << after;
    EXPECT_FALSE(MpdConfigNeedsCorrecting(MpdSettings::Read(*opened_.store), after));
    EXPECT_EQ(after.size() - before.size(), server_.Socket().size() - (folder_ + "socket").size());
}

// The file includes one that gives both settings right, as a user who keeps the station's
// lines apart would write it: good, and the running MPD goes on.
TEST_F(MpdSettingsCheckTest, SettingsAnIncludeGivesRightAreGoodAndItsMpdRunsOn)
{
    const std::string good = Conf();
    std::ofstream(folder_ + "tessaril.conf") << good;
    const std::string including = "# the station's lines are kept apart\ninclude \"tessaril.conf\"\n";
    WriteConf(including);
    ASSERT_TRUE(player_->LaunchPlayer());
    ASSERT_TRUE(WaitUntil([&] { return RunningPid() > 0 && player_->PlayerRunning(); }, 10));
    const pid_t pid = RunningPid();
    started_.push_back(pid);

    EXPECT_FALSE(player_->SettingsNeedCorrecting());
    EXPECT_EQ(Prepare(), PlayerSetupResult::Ready);

    ASSERT_GE(lines_.lines.size(), 2u);
    EXPECT_EQ(lines_.lines[1], "Searching for MPD...");
    EXPECT_EQ(RunningPid(), pid);
    EXPECT_FALSE(testing::ProcessGone(pid));
    EXPECT_EQ(Conf(), including);
    EXPECT_EQ(testing::ReadAll(folder_ + "tessaril.conf"), good);
}

// mpd.conf is a link to the file the user keeps: that file is corrected and the link stays.
TEST_F(MpdSettingsCheckTest, ALinkedFileIsCorrectedThroughItsLink)
{
    const std::string good = Conf();
    const std::string right_line = "playlist_directory \"" + folder_ + "\"";
    std::string bad = good;
    bad.replace(bad.find(right_line), right_line.size(),
                "playlist_directory \"" + server_.Root() + "/elsewhere/\"");
    fs::create_directories(server_.Root() + "/elsewhere");
    const std::string kept = server_.Root() + "/dotfiles/mpd.conf";
    fs::create_directories(server_.Root() + "/dotfiles");
    std::ofstream(kept) << bad;
    fs::remove(folder_ + "mpd.conf");
    fs::create_symlink(kept, folder_ + "mpd.conf");
    ASSERT_TRUE(player_->LaunchPlayer());
    ASSERT_TRUE(WaitUntil([&] { return RunningPid() > 0 && player_->PlayerRunning(); }, 10));
    const pid_t old_pid = RunningPid();
    started_.push_back(old_pid);

    EXPECT_EQ(Prepare(), PlayerSetupResult::Ready);

    ASSERT_GE(lines_.lines.size(), 2u);
    EXPECT_EQ(lines_.lines[1], "Found bad settings !");
    EXPECT_TRUE(fs::is_symlink(folder_ + "mpd.conf"));
    EXPECT_EQ(testing::ReadAll(kept), good);
    const pid_t new_pid = RunningPid();
    EXPECT_GT(new_pid, 0);
    started_.push_back(new_pid);
    EXPECT_TRUE(player_->PlayerRunning());
}

TEST_F(MpdSettingsCheckTest, AGoodFileOrNoneIsLeftAlone)
{
    const std::string good = Conf();
    for (bool present : {true, false}) {
        SCOPED_TRACE(present);
        if (!present)
            fs::remove(folder_ + "mpd.conf");
        lines_.lines.clear();
        EXPECT_FALSE(player_->SettingsNeedCorrecting());
        EXPECT_EQ(Prepare(), PlayerSetupResult::Ready);
        ASSERT_GE(lines_.lines.size(), 2u);
        EXPECT_EQ(lines_.lines[1], "Searching for MPD...");
        started_.push_back(RunningPid());
        EXPECT_EQ(Conf(), good);
        player_->ClosePlayer();
        ASSERT_TRUE(WaitUntil([&] { return RunningPid() == 0; }, 10));
    }
}

} // namespace
} // namespace tessaril
