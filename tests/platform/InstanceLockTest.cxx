/*
 * Checks that one process at a time can hold the lock for a store, and that the lock is taken only
 * in a folder private to the user. Acquire answers in three ways: a lock, taken_elsewhere when
 * somebody holds it, or an error text when no suitable folder can be had. Some tests pass the
 * folder themselves; others leave it out, so that it comes from the environment, with a second
 * folder below the cache as the way out. The lock is released when its object goes or its process
 * dies.
 */
#include "platform/posix/InstanceLock.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
        // Only the name is set here. Acquire has to create the folder itself, unless a test makes
        // it first.
        runtime_ = temp_.Path().string() + "/run";
    }

    testing::TempFolder temp_;
    std::string runtime_;
};

TEST_F(InstanceLockTest, OneHolderAtATimeForTheSameStore)
{
    InstanceLock::Result first = InstanceLock::Acquire("/home/a/store.db", runtime_);
    ASSERT_TRUE(first.lock) << first.error;

    // Both attempts come from this one process, so the lock must also shut out its own process,
    // which classic fcntl record locks would not do. Being taken is an ordinary answer, hence the
    // empty error.
    const InstanceLock::Result second = InstanceLock::Acquire("/home/a/store.db", runtime_);
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.taken_elsewhere);
    EXPECT_EQ(second.error, "");

    // Another store is another lock.
    EXPECT_TRUE(InstanceLock::Acquire("/home/a/other.db", runtime_).lock);

    // Giving up the lock object is enough to free the store; the lock taken on the next line is a
    // temporary and is gone again at once.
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
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child keeps this result alive while it pauses, so the lock is still held when the
        // signal comes. A killed process runs no destructors, so the release cannot depend on one.
        const InstanceLock::Result held = InstanceLock::Acquire("store", runtime_);
        const char answer = held.lock ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    // Waiting for the child's byte makes sure that it has the lock before the parent tries;
    // otherwise the parent might get there first.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    EXPECT_TRUE(InstanceLock::Acquire("store", runtime_).taken_elsewhere);

    ::kill(child, SIGKILL);
    int status = 0;
    // kill only sends the signal. Waiting for the child to end keeps the next attempt from running
    // while the lock is still held.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(InstanceLock::Acquire("store", runtime_).lock);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(InstanceLockTest, AFolderOthersCanWriteIsRefused)
{
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
    // The umask can take bits away from the mode given to mkdir, so chmod sets the open mode
    // exactly.
    ASSERT_EQ(::chmod(runtime_.c_str(), 0777), 0);
    const InstanceLock::Result result = InstanceLock::Acquire("store", runtime_);
    EXPECT_FALSE(result.lock);
    // A refused folder must not look like a running instance. A folder passed by the caller is
    // also not replaced by the one below the cache.
    EXPECT_FALSE(result.taken_elsewhere);
    EXPECT_NE(result.error.find("private"), std::string::npos) << result.error;
}

// The environment of a user without a runtime folder of the system's: the locks' usual folder
// and the cache folder below which the one that takes its place lies.
class UserFolderEnvironment
{
public:
    UserFolderEnvironment(const std::string& runtime, const std::string& cache)
    {
        // The values are copied into strings because setenv may invalidate the pointers that
        // getenv returned. A variable that was not set gets no entry.
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    }
    ~UserFolderEnvironment()
    {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("XDG_CACHE_HOME");
        // Both variables are unset by now, so one without an entry stays unset, as it was before
        // the test.
        for (const auto& [name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Someone else makes the lock's folder before the user's first start, in a shared folder where
// anyone may. The lock is then taken where nobody else can make a folder, and still keeps a
// second start out; where no folder of the user's own can be had, there is no lock at all.
TEST_F(InstanceLockTest, AFolderMadeFirstBySomeoneElseDoesNotDefeatTheLock)
{
    const std::string runtime = temp_.Path().string() + "/xdg-run";
    const std::string cache = temp_.Path().string() + "/cache";
    const std::string usual = runtime + "/tessaril";
    const std::string instead = cache + "/tessaril/locks";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    const UserFolderEnvironment environment(runtime, cache);

    struct Case {
        const char* what;
        std::function<bool()> make; // false: the case cannot be made here
    };
    const Case cases[] = {
        {"another user's", [&] { return ::geteuid() == 0 && ::mkdir(usual.c_str(), 0700) == 0 &&
                                        ::chown(usual.c_str(), 65534, 65534) == 0; }},
        {"open to everyone", [&] { return ::mkdir(usual.c_str(), 0700) == 0 &&
                                          ::chmod(usual.c_str(), 0777) == 0; }},
        {"open to the group", [&] { return ::mkdir(usual.c_str(), 0700) == 0 &&
                                           ::chmod(usual.c_str(), 0750) == 0; }},
        {"a link to another folder",
         [&] { return ::symlink(temp_.Path().c_str(), usual.c_str()) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the link case this removes the link itself, not the folder it points to, which holds
        // the whole test. The cache goes too, so each case has to create the replacement folder
        // anew.
        std::filesystem::remove_all(usual);
        std::filesystem::remove_all(cache);
        if (!c.make()) {
            // Only root can give a folder to another user.
            EXPECT_NE(::geteuid(), 0u);
            continue;
        }
        InstanceLock::Result first = InstanceLock::Acquire("store /home/a/store.db");
        ASSERT_TRUE(first.lock) << first.error;
        EXPECT_EQ(first.lock->Path().rfind(instead + "/", 0), 0u) << first.lock->Path();
        // The socket must move to the replacement folder along with the lock, or a second start
        // would look for the running one in the wrong place.
        EXPECT_EQ(InstanceLock::MeetingPoint("store /home/a/store.db").rfind(instead + "/", 0), 0u);
        struct stat info {
        };
        // lstat does not follow links, so a link in place of the folder would not pass with its
        // target's mode.
        ASSERT_EQ(::lstat(instead.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        const InstanceLock::Result second = InstanceLock::Acquire("store /home/a/store.db");
        EXPECT_FALSE(second.lock);
        EXPECT_TRUE(second.taken_elsewhere);
    }

    // Both folders spoilt: no lock, and why.
    std::filesystem::remove_all(usual);
    std::filesystem::remove_all(cache);
    ASSERT_EQ(::mkdir(usual.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(usual.c_str(), 0777), 0);
    std::filesystem::create_directories(instead);
    ASSERT_EQ(::chmod(instead.c_str(), 0777), 0);
    const InstanceLock::Result none = InstanceLock::Acquire("store /home/a/store.db");
    EXPECT_FALSE(none.lock);
    EXPECT_FALSE(none.taken_elsewhere);
    // The error names both folders, the usual one and its replacement, since each was refused.
    EXPECT_NE(none.error.find(usual + " is not the user's own private folder"), std::string::npos)
        << none.error;
    EXPECT_NE(none.error.find(instead + " is not the user's own private folder"),
              std::string::npos)
        << none.error;
}

TEST_F(InstanceLockTest, TheSameStoreByAnotherPathIsTheSameStore)
{
    const std::string real = temp_.Path().string() + "/config";
    const std::string link = temp_.Path().string() + "/link";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    // Different store names give different locks, so two paths to one file must first become the
    // same text. The folder's link is resolved even though store.db does not exist yet.
    EXPECT_EQ(RealPathOf(link + "/store.db"), RealPathOf(real + "/store.db"));
    // When the folder is missing as well, the path comes back unchanged.
    EXPECT_EQ(RealPathOf(temp_.Path().string() + "/missing/store.db"), temp_.Path().string() + "/missing/store.db");
}

} // namespace
} // namespace tessaril
