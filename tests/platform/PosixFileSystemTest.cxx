// The POSIX adapters: the file questions against a real file system, and the system clock.
#ifndef _WIN32

#include "platform/FileSystem.hxx"
#include "platform/posix/SystemClock.hxx"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

class FileSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tessaril-fs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = (dir_ / "jingle.mp3").string();
        std::ofstream(file_) << "x";
    }
    void TearDown() override
    {
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            ::chmod(entry.path().c_str(), 0700);
        fs::remove_all(dir_);
    }

    fs::path dir_;
    std::string file_;
};

TEST_F(FileSystemTest, FalseOnlyWhenTheFileOrItsFolderIsNotThere)
{
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    std::ofstream((locked / "song.mp3").string()) << "x";
    ::chmod(locked.c_str(), 0);
    fs::create_symlink(dir_ / "gone.mp3", dir_ / "dangling.mp3");
    std::ofstream((dir_ / "\xC3\xA9t\xC3\xA9 \xE2\x99\xAA.mp3").string()) << "x";

    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {file_, true},
        {dir_.string(), true},
        {dir_.string() + "/", true},
        {(dir_ / "\xC3\xA9t\xC3\xA9 \xE2\x99\xAA.mp3").string(), true},
        {(dir_ / "missing.mp3").string(), false},
        {(dir_ / "no-folder" / "a.mp3").string(), false},
        {file_ + "/a.mp3", false}, // a file where a folder should be
        {(dir_ / "dangling.mp3").string(), false},
        {"", false},
        // Not readable, or not even reachable for an ordinary user (root reaches it): the file
        // is still there.
        {(locked / "song.mp3").string(), true},
        // A name too long for the file system is another failure, not a missing file.
        {(dir_ / std::string(300, 'n')).string(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
}

TEST_F(FileSystemTest, CurrentFolderEndsWithOneSeparator)
{
    const fs::path before = fs::current_path();
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    const std::string in_dir = CurrentFolder();
    ASSERT_EQ(::chdir("/"), 0);
    const std::string in_root = CurrentFolder();
    ASSERT_EQ(::chdir(before.c_str()), 0);

    EXPECT_EQ(in_dir, fs::canonical(dir_).string() + "/");
    EXPECT_EQ(in_root, "/");
}

std::time_t PreciseSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

TEST(SystemClock, GivesTheLocalTimeNow)
{
    SystemClock clock;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Not std::time: it reads the kernel's coarse clock, which may still show the last
        // second for a few milliseconds after the precise one has moved on.
        const std::time_t before = PreciseSeconds();
        const DateTime now = clock.Now();
        const std::time_t after = PreciseSeconds();
        if (before != after)
            continue; // a second boundary fell in between: try again
        std::tm local{};
        ASSERT_NE(::localtime_r(&before, &local), nullptr);
        EXPECT_EQ(now.date, (Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}));
        EXPECT_EQ(now.time, TimeOfDay::Hms(local.tm_hour, local.tm_min, local.tm_sec));
        EXPECT_GE(now.millisecond, 0);
        EXPECT_LT(now.millisecond, 1000);
        return;
    }
    FAIL() << "the clock crossed a second boundary on every attempt";
}

} // namespace
} // namespace tessaril

#endif // _WIN32
