/*
 * Checks the event log against real files: the format of a line, the trimming of an oversized log,
 * escapes for control characters, and the fate of lines that cannot be written. The fixture joins
 * a store, virtual time and a path the log asks for by callback, so a test can change the limit,
 * the moment or the place between two events. Each test then compares the file, LastWritten or the
 * callback count with what the events should have left. Outside Windows a second fixture repeats
 * the failures on a file system that is really full.
 */
#include "log/EventLog.hxx"

#include "base/TextFile.hxx"
#include "sim/VirtualTime.hxx"
#include "store/RootKeys.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
constexpr auto LM = Root::LocalMachine;

class EventLogTest : public testing::StoreFixture
{
protected:
    EventLogTest() : StoreFixture("log") {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        path_ = (dir_ / "tessaril.log").string();
        // The log gets its path through the first lambda, so a test that assigns path_ later moves
        // the log without building a new one. The second lambda counts the log's reports.
        log_ = std::make_unique<EventLog>(
            *store_, time_, [this] { return path_; }, [this] { ++written_; });
    }
    void TearDown() override
    {
        // The log was built on *store_, so it goes before the base class tears down.
        log_.reset();
        StoreFixture::TearDown();
    }

    std::string Contents() { return ReadFileText(path_).value_or("(no file)"); }

    // A log of that many bytes: lines of 49 characters and their CR LF, the last one filled up.
    void WriteLogOfSize(std::size_t bytes)
    {
        std::string text;
        for (int n = 0; text.size() < bytes; ++n) {
            std::string line = "line " + std::to_string(n);
            line.resize(49, '.');
            text += line + "\r\n";
        }
        text.resize(bytes);
        if (bytes >= 2)
            text.replace(bytes - 2, 2, "\r\n");
        ASSERT_TRUE(ReplaceFileContents(path_, text));
        ASSERT_EQ(fs::file_size(path_), bytes);
    }

    std::string path_;
    VirtualTime time_{{{2010, 3, 5}, TimeOfDay::Hms(14, 3, 0), 250}};
    int written_ = 0;
    std::unique_ptr<EventLog> log_;
};

TEST_F(EventLogTest, AppendsOneLineInTheLogFormat)
{
    log_->LogEvent("Jingle 4", true);
    // The clock starts at 14:03:00.250, so 61 000 ms later it stands at 14:04:01.250 and the line
    // shows 14:04:01.
    time_.Run(61'000);
    log_->LogEvent("HVR Song 12", false);
    EXPECT_EQ(Contents(), "05 March 2010 | 14:03:00 | OK Jingle 4\r\n"
                          "05 March 2010 | 14:04:01 | FAILED HVR Song 12\r\n");
    EXPECT_EQ(written_, 2);

    // The 999 milliseconds are dropped; rounding up would move this line into the next year.
    EXPECT_EQ(LogLine({{2010, 12, 31}, TimeOfDay::Hms(23, 59, 59), 999}, "Tessaril Exit", true),
              "31 December 2010 | 23:59:59 | OK Tessaril Exit");
    EXPECT_EQ(LogLine({{2011, 1, 2}, TimeOfDay::Hms(0, 0, 5), 0}, " spaced ", false),
              "02 January 2011 | 00:00:05 | FAILED  spaced ");
}

TEST_F(EventLogTest, EmptyTextWritesNothingAndLeavesTheMenuItems)
{
    log_->LogEvent("", true);
    log_->LogEvent("", false);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(written_, 0);
}

TEST_F(EventLogTest, TrimsOneLineWhenOverTheLimit)
{
    // The limit is the stored number times 1024 bytes, and only a log already above it loses its
    // oldest line: at "1", 1024 bytes stay whole and 1025 do not. The size counts before the new
    // line is added. Zero, "abc" and a missing value turn trimming off, while " 2 KB" still counts
    // as 2.
    static constexpr struct {
        const char* trimlog; // nullptr: not stored
        std::size_t size;
        bool dropped;
    } cases[] = {
        {"1", 1030, true},      {"1", 1024, false},   {"1", 1025, true},  {"0", 5000, false},
        {nullptr, 5000, false}, {"abc", 5000, false}, {"0.5", 600, true}, {"0.5", 512, false},
        {" 2 KB", 2049, true},  {"2", 2048, false},
    };
    for (const auto& c : cases) {
        // Without this, a case with no stored value would run with the limit of the case before.
        store_->DeleteValue(LM, keys::kTessaril, keys::root::kTrimlog);
        if (c.trimlog)
            store_->WriteValue(LM, keys::kTessaril, keys::root::kTrimlog, c.trimlog);
        WriteLogOfSize(c.size);
        const std::vector<std::string> before = ReadLines(path_).value();
        log_->LogEvent("Tessaril Startup", true);
        const std::vector<std::string> after = ReadLines(path_).value();
        const std::string label =
            std::string(c.trimlog ? c.trimlog : "missing") + ", " + std::to_string(c.size);
        ASSERT_FALSE(after.empty()) << label;
        EXPECT_EQ(after.back(), "05 March 2010 | 14:03:00 | OK Tessaril Startup") << label;
        std::vector<std::string> kept = before;
        if (c.dropped)
            kept.erase(kept.begin());
        kept.push_back(after.back());
        EXPECT_EQ(after, kept) << label;
    }
}

TEST_F(EventLogTest, ALogFarOverTheLimitShrinksByOneLinePerEvent)
{
    WriteLogOfSize(100 * 51); // 100 lines
    store_->WriteValue(LM, keys::kTessaril, keys::root::kTrimlog, "1");
    for (int event = 1; event <= 3; ++event)
        log_->LogEvent("Jingle " + std::to_string(event), true);
    const std::vector<std::string> lines = ReadLines(path_).value();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.front().substr(0, 7), "line 3.");
    EXPECT_EQ(lines.back(), "05 March 2010 | 14:03:00 | OK Jingle 3");
}

TEST_F(EventLogTest, AnUnwritableLogKeepsTheNewestLinesForLater)
{
    path_ = (dir_ / "no such folder" / "tessaril.log").string();
    store_->WriteValue(LM, keys::kTessaril, keys::root::kTrimlog, "1");
    log_->LogEvent("Tessaril Exit", true);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_FALSE(fs::exists(dir_ / "no such folder"));
    // The callback runs even though nothing reached the file, so written_ counts events, not
    // successful writes.
    EXPECT_EQ(written_, 1);
    EXPECT_TRUE(log_->LastWritten().empty());

    // More than are kept, then the folder comes back: the newest come first, in order.
    const std::size_t events = EventLog::kKeptLines + 5;
    for (std::size_t n = 2; n <= events; ++n)
        log_->LogEvent("Jingle " + std::to_string(n), true);
    EXPECT_EQ(written_, static_cast<int>(events));
    store_->WriteValue(LM, keys::kTessaril, keys::root::kTrimlog, "0");
    fs::create_directory(dir_ / "no such folder");
    log_->LogEvent("Jingle last", false);

    const std::vector<std::string> lines = ReadLines(path_).value();
    ASSERT_EQ(lines.size(), EventLog::kKeptLines);
    // The exit line, Jingle 2 to kKeptLines + 5 and "Jingle last" make kKeptLines + 6 events. The
    // six oldest are gone: the exit line and Jingle 2 to 6.
    EXPECT_EQ(lines.front(), "05 March 2010 | 14:03:00 | OK Jingle 7");
    EXPECT_EQ(lines[1], "05 March 2010 | 14:03:00 | OK Jingle 8");
    EXPECT_EQ(lines.back(), "05 March 2010 | 14:03:00 | FAILED Jingle last");
    EXPECT_EQ(log_->LastWritten(), lines);
    // Once written, the held lines are no longer pending, so the next event reports only its own
    // line.
    log_->LogEvent("Jingle after", true);
    EXPECT_EQ(log_->LastWritten(),
              std::vector<std::string>{"05 March 2010 | 14:03:00 | OK Jingle after"});
}

TEST_F(EventLogTest, ControlCharactersAreWrittenAsEscapes)
{
    // CR, LF and tab get short escapes, the other control bytes two upper-case hex digits, so a
    // line break in the text cannot start a second log line. The length of 7 keeps what follows
    // the null byte, where a plain literal would end.
    static constexpr struct {
        std::string_view text;
        std::string_view logged;
    } cases[] = {
        {"a\rb", "a\\rb"},
        {"a\nb", "a\\nb"},
        {"a\r\nb", "a\\r\\nb"},
        {"\tTab", "\\tTab"},
        {std::string_view("nul\0end", 7), "nul\\x00end"},
        {"\x01\x1B[31m\x1F\x7F", "\\x01\\x1B[31m\\x1F\\x7F"},
        // A Windows path, a name in UTF-8 and a byte of another 8-bit set stay as they are.
        {"C:\\Music\\news.mp3", "C:\\Music\\news.mp3"},
        {"Caf\xC3\xA9 \xE9t\xE9 \x85", "Caf\xC3\xA9 \xE9t\xE9 \x85"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(LogText(c.text), c.logged);
        EXPECT_EQ(LogLine({{2010, 3, 5}, TimeOfDay::Hms(14, 3, 0), 0}, c.text, true),
                  "05 March 2010 | 14:03:00 | OK " + std::string(c.logged));
    }
}

#ifndef _WIN32

// A log on a small file system of its own, which the test fills.
class FullDiskTest : public EventLogTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EventLogTest::SetUp());
        disk_ = dir_ / "disk";
        fs::create_directory(disk_);
        // Mounting needs rights that many test runs lack. The skip leaves SetUp before mounted_ is
        // set, and TearDown, which still runs, then has nothing to unmount.
        if (::mount("tessaril-test", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=16k,mode=0700") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
        mounted_ = true;
        path_ = (disk_ / "tessaril.log").string();
    }
    void TearDown() override
    {
        // Unmounting first makes disk_ an ordinary folder again before the base class tears down.
        // MNT_DETACH works even while a file there is still open.
        if (mounted_)
            ::umount2(disk_.c_str(), MNT_DETACH);
        EventLogTest::TearDown();
    }

    // Takes every free block of the file system.
    void Fill()
    {
        const int fd = ::open((disk_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(512, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        struct statvfs space {
        };
        ASSERT_EQ(::statvfs(disk_.c_str(), &space), 0);
        ASSERT_EQ(space.f_bavail, 0u);
    }

    fs::path disk_;
    bool mounted_ = false;
};

TEST_F(FullDiskTest, ALineThatDoesNotFitLeavesNothingAndComesWholeLater)
{
    // One page of the file system taken by the log, 20 bytes of it still free: a line of 40
    // with its end fits only in part.
    WriteLogOfSize(4096 - 20);
    ASSERT_NO_FATAL_FAILURE(Fill());
    const std::string before = Contents();

    log_->LogEvent("Jingle 1", true);
    time_.Run(1000);
    log_->LogEvent("HVR Song 2", false);
    // Part of the first line could have gone into the free 20 bytes, so a partial write has to be
    // undone.
    EXPECT_EQ(Contents(), before);
    EXPECT_TRUE(log_->LastWritten().empty());
    EXPECT_EQ(written_, 2);

    fs::remove(disk_ / "filler");
    time_.Run(1000);
    log_->LogEvent("Tessaril Exit", true);
    // Each held line keeps the time of its event: the first two reach the file only at 14:03:02.
    const std::vector<std::string> lines = {
        "05 March 2010 | 14:03:00 | OK Jingle 1",
        "05 March 2010 | 14:03:01 | FAILED HVR Song 2",
        "05 March 2010 | 14:03:02 | OK Tessaril Exit",
    };
    EXPECT_EQ(Contents(), before + JoinLines(lines));
    EXPECT_EQ(log_->LastWritten(), lines);
}

TEST_F(FullDiskTest, ANewLogThatCannotTakeItsFirstLineIsNotLeftBehind)
{
    ASSERT_NO_FATAL_FAILURE(Fill());
    log_->LogEvent("Tessaril Startup", true);
    // An empty file needs no data block, so it can be created even on a full disk. When its first
    // line then fails, the file has to go again.
    EXPECT_FALSE(fs::exists(path_));
    fs::remove(disk_ / "filler");
    log_->LogEvent("Tessaril Exit", true);
    EXPECT_EQ(Contents(), "05 March 2010 | 14:03:00 | OK Tessaril Startup\r\n"
                          "05 March 2010 | 14:03:00 | OK Tessaril Exit\r\n");
}

#endif

} // namespace
} // namespace tessaril
