/*
 * Checks an event log against a real file, a settings store and a virtual clock. An event with
 * text asks the path function for its file, gains one dated line at the end and runs the written
 * callback, which here only counts. A limit read from the store, in units of 1024 bytes, makes
 * such an event drop the first line of a log that is over it, which the tests see by comparing the
 * lines before and after.
 */
#include "log/EventLog.hxx"

#include "base/TextFile.hxx"
#include "sim/VirtualTime.hxx"
#include "store/RootKeys.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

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
        // A fatal failure in the base SetUp only returns from that function; the macro stops here
        // too, before the folder and the store are used.
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        path_ = (dir_ / "tessaril.log").string();
        log_ = std::make_unique<EventLog>(
            *store_, time_, [this] { return path_; }, [this] { ++written_; });
    }
    void TearDown() override
    {
        // The log was built on the fixture's store, so it goes before the base class takes the
        // store down.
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
        // For 1030 bytes the loop makes 21 lines, 1071 bytes; the cut leaves 20 whole lines and 10
        // bytes, the last two of which become CR LF.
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
    // 61 seconds carry 14:03:00.250 to 14:04:01.250; the line shows whole seconds and drops the
    // rest.
    time_.Run(61'000);
    log_->LogEvent("HVR Song 12", false);
    EXPECT_EQ(Contents(), "05 March 2010 | 14:03:00 | OK Jingle 4\r\n"
                          "05 March 2010 | 14:04:01 | FAILED HVR Song 12\r\n");
    EXPECT_EQ(written_, 2);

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
    // The limit is the leading number times 1024, and only a larger file loses a line: "0.5" gives
    // 512, so 600 bytes trim and 512 do not. Zero, text without a number and a missing value mean
    // no limit.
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
        // The cases share one store, so without this the missing value would still be the "0" of
        // the case before.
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

TEST_F(EventLogTest, AnUnwritableLogLosesTheLineQuietly)
{
    // The path function reads path_ at the time of the call, so changing it after SetUp still
    // redirects the log.
    path_ = (dir_ / "no such folder" / "tessaril.log").string();
    store_->WriteValue(LM, keys::kTessaril, keys::root::kTrimlog, "1");
    log_->LogEvent("Tessaril Exit", true);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_FALSE(fs::exists(dir_ / "no such folder"));
    // The callback runs even though the write failed, unlike for an empty text.
    EXPECT_EQ(written_, 1);
}

} // namespace
} // namespace tessaril
