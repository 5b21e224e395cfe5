// The real headless program, run as a user would start it on a machine it has never seen: a
// fresh home folder, the default store, and (when mpd is installed) its own MPD. Every wait is
// bounded, and the MPD it started is stopped by its pid afterwards.
#include "store/RootKeys.hxx"
#include "store/SqliteStore.hxx"
#include "support/OtherWriter.hxx"
#include "support/Processes.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::ProcessGone;
using testing::ReadAll;

bool MpdInstalled()
{
    return testing::OnPath("mpd");
}

class HeadlessProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.Make("home"));
        home_ = temp_.Path();
    }
    void TearDown() override
    {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        StopPlayer();
        temp_.Remove();
    }

    fs::path PlayerFolder() const { return home_ / ".local/share/tessaril/player"; }
    fs::path Out() const { return home_ / "out.txt"; }
    fs::path Err() const { return home_ / "err.txt"; }

    // Starts the program with only this home, its output in two files (out, err: the first
    // start's files unless given), and arguments.
    pid_t Start(const std::vector<std::string>& args = {}, const fs::path& out = {},
                const fs::path& err = {})
    {
        std::vector<std::string> env{"HOME=" + home_.string(), "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                     "XDG_RUNTIME_DIR=" + home_.string()};
        if (const char* path = std::getenv("PATH"))
            env.push_back(std::string("PATH=") + path);
        const pid_t pid = testing::SpawnProcess(TESSARIL_PROGRAM, args, std::move(env),
                                                out.empty() ? Out() : out,
                                                err.empty() ? Err() : err);
        EXPECT_GT(pid, 0);
        return pid;
    }
    void Spawn() { ASSERT_GT(child_ = Start(), 0); }

    // The exit status of pid, or -1 when it did not end in time (it is then killed).
    static int WaitForExitOf(pid_t pid, std::chrono::seconds bound)
    {
        const auto until = Clock::now() + bound;
        while (Clock::now() < until) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }

    // The exit status, or -1 when the program did not end in time (it is then killed).
    int WaitForExit(std::chrono::seconds bound)
    {
        const int status = WaitForExitOf(child_, bound);
        child_ = -1;
        return status;
    }

    // True once the program's output holds that line.
    bool WaitForOutput(const std::string& line, std::chrono::seconds bound)
    {
        const auto until = Clock::now() + bound;
        while (Clock::now() < until) {
            if (ReadAll(Out()).find(line + "\n") != std::string::npos)
                return true;
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) == child_) {
                child_ = -1;
                return ReadAll(Out()).find(line + "\n") != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The MPD the program started, stopped by the pid it left in the player's folder.
    void StopPlayer()
    {
        const std::string text = ReadAll(PlayerFolder() / "pid");
        const pid_t pid = static_cast<pid_t>(std::atol(text.c_str()));
        if (pid <= 1)
            return;
        ::kill(pid, SIGTERM);
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (!ProcessGone(pid) && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!ProcessGone(pid))
            ::kill(pid, SIGKILL);
    }

    // A start beside the running program, with its output in out and err: it ends at once.
    void ExpectASecondStartRefused(const fs::path& out, const fs::path& err)
    {
        const pid_t second = Start({}, out, err);
        ASSERT_GT(second, 0);
        EXPECT_EQ(WaitForExitOf(second, std::chrono::seconds(20)), 1) << ReadAll(out);
        EXPECT_NE(ReadAll(err).find("tessaril: Tessaril is already running."), std::string::npos)
            << ReadAll(err);
    }

    std::string LastLogLine() const
    {
        std::string log = ReadAll(PlayerFolder() / "tessaril.log");
        while (!log.empty() && (log.back() == '\n' || log.back() == '\r'))
            log.pop_back();
        const std::size_t start = log.find_last_of('\n');
        return start == std::string::npos ? log : log.substr(start + 1);
    }

    testing::TempFolder temp_;
    fs::path home_;
    pid_t child_ = -1;
};

TEST_F(HeadlessProgramTest, AStartWithoutThePlayerProgramIsRefusedAndLogged)
{
    {
        auto opened = SqliteStore::Open((home_ / ".config/tessaril/store.db").string());
        ASSERT_TRUE(opened) << opened.error;
        opened.store->WriteValue(Root::LocalMachine, keys::kPlayer, "program",
                                 (home_ / "no-such-mpd").string());
    }

    Spawn();
    ASSERT_EQ(WaitForExit(std::chrono::seconds(30)), 1) << ReadAll(Out()) << ReadAll(Err());

    // The Linux program names the player it drives.
    EXPECT_NE(ReadAll(Err()).find("box \"Error !\" \"Could not find executable mpd. Make "
                                  "sure you have mpd installed.\" critical OK -> OK"),
              std::string::npos)
        << ReadAll(Err());
    // The player was never launched, yet the failed start is in the log where it belongs.
    EXPECT_NE(LastLogLine().find(" | FAILED Tessaril Startup"), std::string::npos) << LastLogLine();
    EXPECT_NE(ReadAll(Out()).find("exit\n"), std::string::npos) << ReadAll(Out());
}

TEST_F(HeadlessProgramTest, StartsItsOwnPlayerAndEndsOnASignalAsClosingDoes)
{
    if (!MpdInstalled())
        GTEST_SKIP() << "no mpd on PATH";

    static constexpr struct {
        int signal_number;
        bool launches; // false: the first run's player is still up
    } cases[] = {
        {SIGTERM, true},
        {SIGINT, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal_number);
        Spawn();
        ASSERT_TRUE(WaitForOutput("hide splash", std::chrono::seconds(30)))
            << ReadAll(Out()) << ReadAll(Err());
        ASSERT_EQ(::kill(child_, c.signal_number), 0);
        ASSERT_EQ(WaitForExit(std::chrono::seconds(10)), 0) << ReadAll(Out()) << ReadAll(Err());

        const std::string out = ReadAll(Out());
        // MPD's own version, not the Winamp level that stands in for it at the gates.
        const std::string version = testing::MpdOwnVersion();
        ASSERT_FALSE(version.empty());
        EXPECT_NE(out.find("splash Found MPD version " + version + "\n"), std::string::npos)
            << out;
        EXPECT_EQ(out.find("splash Attempting to launch MPD...\n") != std::string::npos, c.launches)
            << out;
        EXPECT_NE(out.find("show main\n"), std::string::npos) << out;
        EXPECT_NE(out.find("stopped by signal"), std::string::npos) << out;
        // Ended as closing the Jobs window ends it.
        EXPECT_NE(out.find("| OK Tessaril Startup\n"), std::string::npos) << out;
        EXPECT_NE(LastLogLine().find(" | OK Tessaril Exit"), std::string::npos) << LastLogLine();
        // Logged once, and printed as the line that was written.
        const std::string exit_line = "log " + LastLogLine() + "\n";
        EXPECT_NE(out.find(exit_line), std::string::npos) << out;
        EXPECT_EQ(out.find(exit_line), out.rfind(exit_line)) << out;
        EXPECT_EQ(out.find(" | OK Tessaril Exit"), out.rfind(" | OK Tessaril Exit")) << out;
        EXPECT_NE(out.find("exit\n"), std::string::npos) << out;
        EXPECT_TRUE(fs::exists(home_ / ".config/tessaril/store.db"));
    }
}

TEST_F(HeadlessProgramTest, ASecondStartForTheSameStoreIsRefusedUntilTheFirstIsGone)
{
    if (!MpdInstalled())
        GTEST_SKIP() << "no mpd on PATH";
    Spawn();
    ASSERT_TRUE(WaitForOutput("show main", std::chrono::seconds(30)))
        << ReadAll(Out()) << ReadAll(Err());
    const std::string log_before = ReadAll(PlayerFolder() / "tessaril.log");

    const fs::path out2 = home_ / "out2.txt";
    ExpectASecondStartRefused(out2, home_ / "err2.txt");
    // It ended before it opened the store or asked the player anything.
    EXPECT_EQ(ReadAll(out2), "");
    EXPECT_EQ(ReadAll(PlayerFolder() / "tessaril.log"), log_before);

    // A killed program leaves no lock behind: the next start runs.
    ASSERT_EQ(::kill(child_, SIGKILL), 0);
    ASSERT_EQ(WaitForExit(std::chrono::seconds(10)), 128 + SIGKILL);
    Spawn();
    EXPECT_TRUE(WaitForOutput("hide splash", std::chrono::seconds(30)))
        << ReadAll(Out()) << ReadAll(Err());
}

// The lock's folder was made first, open to everyone, as another user could make it where anyone
// may. The program takes its lock where nobody else can, and a second start still ends; with no
// private folder to be had at all it does not start.
TEST_F(HeadlessProgramTest, ALockFolderMadeFirstByOthersDoesNotLetTwoProgramsRun)
{
    const fs::path usual = home_ / "tessaril";
    ASSERT_EQ(::mkdir(usual.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(usual.c_str(), 0777), 0);

    if (MpdInstalled()) {
        Spawn();
        ASSERT_TRUE(WaitForOutput("show main", std::chrono::seconds(30)))
            << ReadAll(Out()) << ReadAll(Err());
        EXPECT_TRUE(fs::is_empty(usual));
        ExpectASecondStartRefused(home_ / "out2.txt", home_ / "err2.txt");
        ASSERT_EQ(::kill(child_, SIGTERM), 0);
        ASSERT_EQ(WaitForExit(std::chrono::seconds(10)), 0) << ReadAll(Out()) << ReadAll(Err());
    }

    const fs::path instead = home_ / ".cache/tessaril/locks";
    fs::create_directories(instead);
    ASSERT_EQ(::chmod(instead.c_str(), 0777), 0);
    const fs::path out3 = home_ / "out3.txt";
    const fs::path err3 = home_ / "err3.txt";
    const pid_t refused = Start({}, out3, err3);
    ASSERT_GT(refused, 0);
    EXPECT_EQ(WaitForExitOf(refused, std::chrono::seconds(20)), 1) << ReadAll(out3);
    EXPECT_NE(ReadAll(err3).find("tessaril: Tessaril cannot take its one-instance lock, and does "
                                 "not start without it"),
              std::string::npos)
        << ReadAll(err3);
    EXPECT_EQ(ReadAll(out3), "");
}

// Another program holds the store's write lock when the program is told to stop. What the
// program writes on its way out is kept, and written as soon as the lock goes while it waits at
// its end (up to 5 s); a lock held past that is said in one line. Either way it ends.
TEST_F(HeadlessProgramTest, AStopWhileAnotherProgramHoldsTheStoreWritesWhatItCanAndSaysTheRest)
{
    if (!MpdInstalled())
        GTEST_SKIP() << "no mpd on PATH";
    const std::string store = (home_ / ".config/tessaril/store.db").string();
    const std::string unwritten = "not written: the store is busy (another program is writing it).";
    for (const bool let_go : {false, true}) {
        SCOPED_TRACE(let_go ? "let go during the wait" : "held past the wait");
        Spawn();
        ASSERT_TRUE(WaitForOutput("show main", std::chrono::seconds(30)))
            << ReadAll(Out()) << ReadAll(Err());
        testing::OtherWriter writer(store);
        ASSERT_TRUE(writer.Locked());
        ASSERT_EQ(::kill(child_, SIGTERM), 0);
        // "exit" comes before the wait for the store (the process is not reaped here).
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (ReadAll(Out()).find("\nexit\n") == std::string::npos && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (let_go)
            writer.Release();
        EXPECT_EQ(WaitForExit(std::chrono::seconds(20)), 0) << ReadAll(Out()) << ReadAll(Err());
        EXPECT_EQ(ReadAll(Err()).find(unwritten) != std::string::npos, !let_go) << ReadAll(Err());
        // The window's place, written on the way out: in the file only once the lock went.
        auto file = SqliteStore::OpenReadOnly(store);
        ASSERT_TRUE(file) << file.error;
        EXPECT_EQ(file.store->ReadValue(Root::LocalMachine, keys::kWindowPosition, "Left", "-") !=
                      "-",
                  let_go);
        EXPECT_NE(LastLogLine().find(" | OK Tessaril Exit"), std::string::npos) << LastLogLine();
    }
}

} // namespace
} // namespace tessaril
