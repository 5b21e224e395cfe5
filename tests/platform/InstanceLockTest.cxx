/*
 * Checks the lock that lets one holder at a time use a store, with lock files kept in a runtime
 * folder under a temporary one. Acquire gives back either a lock, a note that another holder has
 * it, or an error text, and the tests tell these three apart. Destroying the lock or killing its
 * process must free the store again.
 */
#include "platform/posix/InstanceLock.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaril
{
namespace
{

class InstanceLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.Make("lock"));
        // The folder is only named here; Acquire has to make it, except in the test that sets its
        // permissions.
        runtime_ = temp_.Path().string() + "/run";
    }

    testing::TempFolder temp_;
    std::string runtime_;
};

TEST_F(InstanceLockTest, OneHolderAtATimeForTheSameStore)
{
    InstanceLock::Result first = InstanceLock::Acquire("/home/a/store.db", runtime_);
    ASSERT_TRUE(first.lock) << first.error;

    // This call comes from the same process, so the refusal must not depend on the holder being
    // another one.
    const InstanceLock::Result second = InstanceLock::Acquire("/home/a/store.db", runtime_);
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.taken_elsewhere);
    EXPECT_EQ(second.error, "");

    // Another store is another lock.
    EXPECT_TRUE(InstanceLock::Acquire("/home/a/other.db", runtime_).lock);

    first.lock.reset();
    EXPECT_TRUE(InstanceLock::Acquire("/home/a/store.db", runtime_).lock);
    // A second start finds the running one's socket beside the lock.
    const std::string meeting = InstanceLock::MeetingPoint("/home/a/store.db", runtime_);
    EXPECT_EQ(meeting.substr(0, runtime_.size() + 1), runtime_ + "/");
    EXPECT_EQ(meeting.substr(meeting.size() - 5), ".sock");
    EXPECT_NE(meeting, InstanceLock::MeetingPoint("/home/a/other.db", runtime_));
}

TEST_F(InstanceLockTest, AKilledHolderLeavesNoLockBehind)
{
    // The child reports through the pipe once it has tried for the lock, so the parent's attempt
    // cannot come too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const InstanceLock::Result held = InstanceLock::Acquire("store", runtime_);
        const char answer = held.lock ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    EXPECT_TRUE(InstanceLock::Acquire("store", runtime_).taken_elsewhere);

    ::kill(child, SIGKILL);
    int status = 0;
    // kill returns before the child is surely gone; waiting for it makes the next Acquire a fair
    // test. SIGKILL runs no destructors, so the system's own cleanup must free the lock.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(InstanceLock::Acquire("store", runtime_).lock);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(InstanceLockTest, AFolderOthersCanWriteIsRefused)
{
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
    // The umask can take bits away from the mode given to mkdir, but not from chmod.
    ASSERT_EQ(::chmod(runtime_.c_str(), 0777), 0);
    const InstanceLock::Result result = InstanceLock::Acquire("store", runtime_);
    EXPECT_FALSE(result.lock);
    EXPECT_FALSE(result.taken_elsewhere);
    EXPECT_NE(result.error.find("private"), std::string::npos) << result.error;
}

TEST_F(InstanceLockTest, TheSameStoreByAnotherPathIsTheSameStore)
{
    const std::string real = temp_.Path().string() + "/config";
    const std::string link = temp_.Path().string() + "/link";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    // Neither folder holds a store.db, so the link must be resolved in the folder part alone.
    EXPECT_EQ(RealPathOf(link + "/store.db"), RealPathOf(real + "/store.db"));
    EXPECT_EQ(RealPathOf(temp_.Path().string() + "/missing/store.db"), temp_.Path().string() + "/missing/store.db");
}

} // namespace
} // namespace tessaril
