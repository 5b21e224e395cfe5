/*
 * Launches real programs and judges the launcher by what they leave behind: the arguments as they
 * arrived, the result of a start that fails, and the session and end of a child. Each test has a
 * fresh folder under /tmp that is deleted afterwards. A child runs alongside the test, so its
 * results are awaited by polling for about 5 seconds at most.
 */
#include "platform/posix/PosixLauncher.hxx"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

class PosixLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the folder's real name
        // over the X's.
        char pattern[] = "/tmp/tessaril-launch-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    static bool WaitForPath(const std::string& path)
    {
        for (int i = 0; i < 500 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Asked once more after the loop, so a path that appears during the last sleep still
        // counts.
        return fs::exists(path);
    }

    // Waits (bounded) for a file the child writes.
    std::string WaitForFile(const std::string& path)
    {
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(path);
            std::string text;
            // The shell creates the file before anything is written to it, so an empty one means
            // wait and open it again.
            if (in && std::getline(in, text) && !text.empty())
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }

    std::string dir_;
    PosixLauncher launcher_;
};

TEST_F(PosixLauncherTest, ArgumentsReachTheProgramAsTheyAreWithNoShellBetween)
{
    // Through a shell this would be two commands, a substitution and four words.
    const std::string odd = "a;b $(echo c) 'd' *";
    ASSERT_TRUE(launcher_.Launch("/usr/bin/touch", {dir_ + "/" + odd}, true));
    ASSERT_TRUE(WaitForPath(dir_ + "/" + odd));
    // Exactly one entry: an argument split into words would have made several files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PosixLauncherTest, AProgramThatCannotBeStartedIsAFailedLaunch)
{
    static constexpr const char* missing[] = {"/nonexistent/mpd", "tessaril-no-such-program", ""};
    for (const char* program : missing) {
        SCOPED_TRACE(program);
        EXPECT_FALSE(launcher_.Launch(program, {}, true));
    }
    // A bare name is found on PATH.
    EXPECT_TRUE(launcher_.Launch("true", {}, true));
}

TEST_F(PosixLauncherTest, TheChildHasASessionOfItsOwnAndIsReapedWhenItEnds)
{
    // The child writes "<its pid> <its session>" and ends.
    const std::string out = dir_ + "/ids";
    // After -c and its script, sh takes the next argument as $0, so the path reaches the script
    // without being quoted into it.
    ASSERT_TRUE(
        launcher_.Launch("/bin/sh", {"-c", "echo $$ $(ps -o sid= -p $$) > \"$0\"", out}, true));
    std::string ids = WaitForFile(out);
    ASSERT_FALSE(ids.empty());
    pid_t pid = 0;
    pid_t session = 0;
    ASSERT_EQ(std::sscanf(ids.c_str(), "%d %d", &pid, &session), 2);
    // A process that leads its own session has its pid as the session's number.
    EXPECT_EQ(pid, session);
    EXPECT_NE(session, ::getsid(0));

    // Once it has ended nothing of it stays behind, not even a zombie.
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        // An ended child keeps its entry in /proc until its parent has waited for it, so the
        // entry's going shows that it was reaped.
        gone = !fs::exists("/proc/" + std::to_string(pid));
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
}

} // namespace
} // namespace tessaril
