// Texts that try to make up log lines (file names, titles and player replies with line breaks
// and other control characters) stay on their own event's line, as the log viewer shows the log
// and as the trim reads it.
#include "log/EventLog.hxx"
#include "windows/LogViewer.hxx"

#include "base/TextFile.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "support/NoSystem.hxx"
#include "support/TestPlayer.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{
namespace
{

class ForgedLogLinesTest : public testing::StoreFixture
{
protected:
    ForgedLogLinesTest() : StoreFixture("forged") {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        player_ = testing::MakeTestPlayer(time_, folder_);
        log_ = std::make_unique<EventLog>(*store_, time_, [this] { return LogPath(); });
        viewer_ = std::make_unique<LogViewer>(
            *store_, dialogs_, system_, windows_, player_->Names(), [this] { return LogPath(); },
            [this] { return folder_; });
    }
    void TearDown() override
    {
        viewer_.reset();
        log_.reset();
        player_.reset();
        StoreFixture::TearDown();
    }
    std::string LogPath() const { return folder_ + "tessaril.log"; }

    // The lines the viewer's text box shows: it breaks a line at a lone CR as well as at LF.
    std::vector<std::string> ViewerLines()
    {
        viewer_->ShowLog();
        EXPECT_TRUE(viewer_->Shown());
        std::vector<std::string> lines = SplitLines(viewer_->Text1.Text(), true);
        viewer_->Close();
        return lines;
    }

    VirtualTime time_{{{2027, 1, 3}, TimeOfDay::Hms(12, 0, 0), 0}};
    MainWindows windows_;
    ScriptedDialogs dialogs_;
    testing::NoSystem system_;
    std::unique_ptr<SimulatedPlayer> player_;
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<LogViewer> viewer_;
};

TEST_F(ForgedLogLinesTest, AForgedNameStaysOnItsOwnLineForTheViewerAndTheTrim)
{
    using namespace std::string_view_literals;
    static constexpr struct {
        std::string_view name;
        std::string_view logged;
    } cases[] = {
        {"evil\r03 January 2027 | 23:59:59 | OK job forged.wav",
         "evil\\r03 January 2027 | 23:59:59 | OK job forged.wav"},
        {"evil\n03 January 2027 | 23:59:59 | OK job forged.wav",
         "evil\\n03 January 2027 | 23:59:59 | OK job forged.wav"},
        {"evil\r\n03 January 2027 | 23:59:59 | FAILED Tessaril Exit\r\n",
         "evil\\r\\n03 January 2027 | 23:59:59 | FAILED Tessaril Exit\\r\\n"},
        {"\r\r\n\n", "\\r\\r\\n\\n"},
        {"title\x1B[2K\x1B[1Gcleared\ttabbed", "title\\x1B[2K\\x1B[1Gcleared\\ttabbed"},
        {"nul\0after"sv, "nul\\x00after"},
        {"\x0B\x0C\x1C\x1D\x1E\x85", "\\x0B\\x0C\\x1C\\x1D\\x1E\x85"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.logged));
        std::filesystem::remove(LogPath());
        log_->LogEvent("Tessaril Startup", true);
        log_->LogEvent("Playing : " + std::string(c.name), true);
        log_->LogEvent("Tessaril Exit", true);
        const std::vector<std::string> want = {
            "03 January 2027 | 12:00:00 | OK Tessaril Startup",
            "03 January 2027 | 12:00:00 | OK Playing : " + std::string(c.logged),
            "03 January 2027 | 12:00:00 | OK Tessaril Exit",
        };

        EXPECT_EQ(ReadFileText(LogPath()), JoinLines(want));
        EXPECT_EQ(ViewerLines(), want);
        // The trim drops exactly one event, the forged name with its own line.
        ASSERT_TRUE(DropFirstLine(LogPath()));
        EXPECT_EQ(ReadLines(LogPath()), std::vector<std::string>(want.begin() + 1, want.end()));
        ASSERT_TRUE(DropFirstLine(LogPath()));
        EXPECT_EQ(ReadLines(LogPath()), std::vector<std::string>{want.back()});
    }
}

} // namespace
} // namespace tessaril
