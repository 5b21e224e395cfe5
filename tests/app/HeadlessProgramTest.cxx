// The real headless program, run as a user would start it on a machine it has never seen: a
// fresh home folder, the default store, and (when mpd is installed) its own MPD. Every wait is
// bounded, and the MPD it started is stopped by its pid afterwards.
#include "store/RootKeys.hxx"
#include "store/SqliteStore.hxx"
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

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool MpdInstalled()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / "mpd";
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool ProcessGone(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    // Not our child: once it has ended it may linger as a zombie until init reaps it.
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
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
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = TESSARIL_PROGRAM;
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);

        const fs::path out_file = out.empty() ? Out() : out;
        const fs::path err_file = err.empty() ? Err() : err;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int error =
            ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0) << program;
        return error == 0 ? pid : -1;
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
        EXPECT_NE(out.find("splash Found MPD version 2.05\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("splash Attempting to launch MPD...\n") != std::string::npos, c.launches)
            << out;
        EXPECT_NE(out.find("show main\n"), std::string::npos) << out;
        EXPECT_NE(out.find("stopped by signal"), std::string::npos) << out;
        // Ended as closing the Jobs window ends it.
        EXPECT_NE(out.find("| OK Tessaril Startup\n"), std::string::npos) << out;
        EXPECT_NE(LastLogLine().find(" | OK Tessaril Exit"), std::string::npos) << LastLogLine();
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
    const fs::path err2 = home_ / "err2.txt";
    const pid_t second = Start({}, out2, err2);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForExitOf(second, std::chrono::seconds(20)), 1) << ReadAll(out2);
    EXPECT_NE(ReadAll(err2).find("tessaril: Tessaril is already running."), std::string::npos)
        << ReadAll(err2);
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

} // namespace
} // namespace tessaril
