// A process killed in the middle of a transaction must leave the store as it was before the
// transaction: here a child process writes and is killed with SIGKILL, and the parent reopens
// the file.
#include "store/SqliteStore.hxx"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

constexpr auto LM = Root::LocalMachine;
constexpr const char* kKey = "SOFTWARE\\Mirelda\\Tessaril\\Jobs";

std::string JobKey(int n)
{
    return std::string(kKey) + "\\Job" + std::to_string(n);
}

// Runs in the child: commits one transaction, then writes half of a second one, tells the
// parent, and goes on writing until it is killed. Never returns.
[[noreturn]] void Child(const std::string& path, int report)
{
    auto opened = SqliteStore::Open(path);
    if (!opened)
        ::_exit(3);
    auto& store = *opened.store;
    {
        Transaction done(store);
        store.WriteValue(LM, kKey, "jobno", "1");
        store.WriteValue(LM, JobKey(1), "jobname", "committed");
        done.Commit();
    }
    Transaction open(store);
    store.WriteValue(LM, kKey, "jobno", "1000");
    store.DeleteKey(LM, JobKey(1));
    for (int n = 2; n <= 1000; ++n) {
        store.WriteValue(LM, JobKey(n), "jobname", "half");
        if (n == 500) {
            char byte = 'x';
            if (::write(report, &byte, 1) != 1)
                ::_exit(4);
        }
    }
    for (;;)
        ::pause(); // the transaction stays open until the kill
}

TEST(StoreCrashTest, KillInsideATransactionLeavesTheStoreAsBefore)
{
    std::string pattern = (fs::temp_directory_path() / "tessaril-crash-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fs::path dir = pattern;
    std::string path = (dir / "store.db").string();

    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[0]);
        Child(path, pipe_fds[1]);
    }
    ::close(pipe_fds[1]);

    // Bounded, so that a child that never gets there fails the test instead of hanging it.
    pollfd wait_for{pipe_fds[0], POLLIN, 0};
    int ready = ::poll(&wait_for, 1, 20000);
    char byte = 0;
    bool midway = ready == 1 && ::read(pipe_fds[0], &byte, 1) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipe_fds[0]);
    ASSERT_TRUE(midway) << "the child did not reach the middle of its transaction";
    ASSERT_TRUE(WIFSIGNALED(status));

    auto opened = SqliteStore::Open(path);
    ASSERT_TRUE(opened) << opened.error;
    auto& store = *opened.store;
    EXPECT_EQ(store.ReadValue(LM, kKey, "jobno", ""), "1");
    EXPECT_EQ(store.ReadValue(LM, JobKey(1), "jobname", ""), "committed");
    EXPECT_EQ(store.SubkeyNames(LM, kKey), std::vector<std::string>{"Job1"});
    for (int n : {2, 500, 501})
        EXPECT_FALSE(store.KeyExists(LM, JobKey(n))) << n;

    opened.store.reset();
    fs::remove_all(dir);
}

} // namespace
} // namespace tessaril
