// The QuickLists window and the log viewer: their smallest sizes and where their controls go
// as they are resized, and which log the viewer takes.
#include "windows/LogViewer.hxx"
#include "windows/QuickListsWindow.hxx"

#include "base/TextFile.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "support/TestPlayer.hxx"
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

// Resizes two window models and compares their clamped sizes and control positions with worked
// figures, then opens logs of different lengths to see whether the viewer or a text editor gets
// them. RecordingSystem stands in for the operating system: it notes each path sent to the editor
// and answers with editor_up, so a test can make the launch fail. Message boxes and file dialogs
// are captured by ScriptedDialogs in the same way. These recorders are shared by the rows of a
// table, so they are cleared before each row's action.
class RecordingSystem final : public System
{
public:
    bool ShutdownComputer() override { return false; }
    bool IsNtFamily() override { return true; }
    // The path is noted before the answer is given, so a failed launch still counts as the editor
    // having been asked.
    bool OpenInTextEditor(const std::string& path) override
    {
        opened.push_back(path);
        return editor_up;
    }
    bool editor_up = true;
    std::vector<std::string> opened;
};

// The windows and the player are held by pointer because they are built from the store and folder
// that the base fixture provides, which are ready only once its SetUp has run.
class ResizableWindowsTest : public testing::StoreFixture
{
protected:
    ResizableWindowsTest() : StoreFixture("resizable") {}
    void SetUp() override
    {
        // A fatal failure in the base returns from here, before store_ is dereferenced below.
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        player_ = testing::MakeTestPlayer(time_, folder_);
        quicklists_ =
            std::make_unique<QuickListsWindow>(*store_, dialogs_, *player_, time_, windows_);
        // The viewer gets its log path and folder through callbacks that capture the fixture, so
        // it must not outlive it.
        viewer_ = std::make_unique<LogViewer>(
            *store_, dialogs_, system_, windows_, player_->Names(), [this] { return LogPath(); },
            [this] { return folder_; });
    }
    // Runs in the reverse order of SetUp: the windows go before the player they were built with,
    // and everything goes before the base fixture takes down the store.
    void TearDown() override
    {
        viewer_.reset();
        quicklists_.reset();
        player_.reset();
        StoreFixture::TearDown();
    }
    std::string LogPath() const { return folder_ + "tessaril.log"; }

    VirtualTime time_;
    MainWindows windows_;
    ScriptedDialogs dialogs_;
    RecordingSystem system_;
    std::unique_ptr<SimulatedPlayer> player_;
    std::unique_ptr<QuickListsWindow> quicklists_;
    std::unique_ptr<LogViewer> viewer_;
};

TEST_F(ResizableWindowsTest, QuickListsKeepTheirSmallestSizeAndTheirButtonsRightAligned)
{
    // Width and height are raised to their minimum independently: 9029 x 9000 becomes 9030 x 9000,
    // the height untouched.
    static const struct {
        double width, height;
        double want_width, want_height;
    } cases[] = {
        {9030, 4275, 9030, 4275},   {4000, 2000, 9030, 4275},   {9029, 9000, 9030, 9000},
        {12000, 4274, 12000, 4275}, {12000, 6000, 12000, 6000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        quicklists_->geometry.width = c.width;
        quicklists_->geometry.height = c.height;
        // Placed() is the step that corrects the geometry set above and lays out the controls, so
        // the checks must follow it.
        ASSERT_TRUE(quicklists_->Placed());
        EXPECT_EQ(quicklists_->geometry.width, c.want_width);
        EXPECT_EQ(quicklists_->geometry.height, c.want_height);
        const WindowGeometry& list = quicklists_->list_geometry;
        // At the smallest size, 9030 x 4275, the list is 8775 wide and 3210 high.
        EXPECT_EQ(list, (WindowGeometry{45, 60, c.want_width - 255, c.want_height - 1065}));
        // Command5 to Command1, left to right, the last one's right edge 50 past the list's.
        for (std::size_t i = 0; i < 5; ++i) {
            const WindowGeometry& button = quicklists_->button_geometry[i];
            // With the list 8775 wide, the five buttons of 1755 start at 50, 1805, 3560, 5315 and
            // 7070, and the last ends at 8825. A narrower window would push the first one off the
            // left edge.
            EXPECT_EQ(button.left, list.width - static_cast<double>(5 - i) * 1755 + 50) << i;
            EXPECT_EQ(button.top, list.height + 150) << i;
            EXPECT_EQ(button.width, 1755);
        }
    }
}

TEST_F(ResizableWindowsTest, TheLogViewerKeepsItsSmallestSizeAndItsButtonsUnderTheText)
{
    // The first row is above both minimums and must stay as it is; 8999 x 1499 is one unit short
    // on each side and becomes 9000 x 1500.
    static const struct {
        double width, height;
        double want_width, want_height;
    } cases[] = {
        {9645, 6165, 9645, 6165},
        {100, 100, 9000, 1500},
        {8999, 1499, 9000, 1500},
        {15000, 1500, 15000, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        viewer_->geometry.width = c.width;
        viewer_->geometry.height = c.height;
        ASSERT_TRUE(viewer_->Placed());
        EXPECT_EQ(viewer_->geometry.width, c.want_width);
        EXPECT_EQ(viewer_->geometry.height, c.want_height);
        const WindowGeometry& text = viewer_->text_geometry;
        EXPECT_EQ(text.width, c.want_width - 225);
        // At the minimum height of 1500 the text box still keeps 570.
        EXPECT_EQ(text.height, c.want_height - 930);
        const double b = LogViewer::kButtonWidth;
        // Find Text, Erase Log, Close.
        EXPECT_EQ(viewer_->button_geometry[0].left, text.width - 3 * b + 50);
        EXPECT_EQ(viewer_->button_geometry[1].left, text.width - 2 * b + 50);
        // The last button ends 50 beyond the text's width, whatever the button width is.
        EXPECT_EQ(viewer_->button_geometry[2].left, text.width - b + 50);
        for (const WindowGeometry& button : viewer_->button_geometry)
            EXPECT_EQ(button.top, text.top + text.height + 125);
    }
}

TEST_F(ResizableWindowsTest, ALogOfUpTo64KiBIsShownALargerOneGoesToTheEditor)
{
    // The limit is inclusive: 65536 bytes, exactly 64 KiB, are shown, while 65537 go to the
    // editor. A message appears only if that launch fails.
    static const struct {
        long long bytes; // -1: no log
        bool editor_up;
        bool viewer;
        bool editor_asked;
        bool message;
    } cases[] = {
        {-1, true, true, false, false},    {0, true, true, false, false},
        {65536, true, true, false, false}, {65537, true, false, true, false},
        {65537, false, false, true, true}, {1 << 20, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + (c.editor_up ? "" : ", no editor"));
        // Removing a file that does not exist is no error, so this also works on the first row and
        // after the row without a log.
        std::filesystem::remove(LogPath());
        if (c.bytes >= 0) {
            ASSERT_TRUE(ReplaceFileContents(LogPath(), std::string(c.bytes, 'x')));
        }
        system_.editor_up = c.editor_up;
        system_.opened.clear();
        dialogs_.ClearRecords();

        viewer_->ShowLog();

        EXPECT_EQ(viewer_->Shown(), c.viewer);
        EXPECT_EQ(system_.opened, c.editor_asked ? std::vector<std::string>{LogPath()}
                                                 : std::vector<std::string>{});
        // Fatal on a wrong count, because Boxes()[0] is read next.
        ASSERT_EQ(dialogs_.Boxes().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(dialogs_.Boxes()[0].title, "Tessaril Log");
            EXPECT_EQ(dialogs_.Boxes()[0].icon, BoxIcon::Critical);
            EXPECT_EQ(dialogs_.Boxes()[0].text,
                      "Could not launch Notepad. The log file is too large (> 64kB) to show in "
                      "the log viewer window.\nYou'll have to open the " +
                          LogPath() + " file yourself.");
        }
        if (c.viewer) {
            // A log that does not exist shows a fixed notice, while an empty one shows empty text.
            // The sign is tested first, so -1 is never converted to an unsigned size.
            EXPECT_EQ(viewer_->Text1.Text().size(), c.bytes < 0
                                                        ? LogViewer::kNothingSaved.size()
                                                        : static_cast<std::size_t>(c.bytes));
        }
        // The viewer is reused, so it is closed here to keep Shown() in the next row from
        // reporting this one.
        viewer_->Close();
    }
}

// The texts that name the player follow its names, and the editor its platform's.
TEST_F(ResizableWindowsTest, TextsNameThePlayerAndItsPlatformsEditor)
{
    // A second player that differs in the names it gives; it outlives the windows built on it,
    // which are local to the loop body.
    auto mpd = testing::MakeTestPlayer<testing::MpdNamedPlayer>(time_, folder_);
    static const struct {
        bool mpd;
        const char* caption;
        const char* enqueue;
        const char* load;
        const char* filter;
        const char* editor_message;
    } cases[] = {
        {false, "QuickLists [ Winamp Playlist Manager ]", "En&queue in Winamp", "&Load in Winamp",
         "Winamp Playlists (*.m3u, *.pls)", "Could not launch Notepad. "},
        {true, "QuickLists [ MPD Playlist Manager ]", "En&queue in MPD", "&Load in MPD",
         "MPD Playlists (*.m3u, *.pls)", "Could not launch the text editor. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // The cast gives both arms the type Player, so the reference binds to the chosen player
        // itself.
        Player& player = c.mpd ? static_cast<Player&>(*mpd) : *player_;
        // A fresh window for each player, since the texts are checked straight after construction,
        // before it is shown.
        QuickListsWindow quicklists(*store_, dialogs_, player, time_, windows_);
        EXPECT_EQ(quicklists.caption.Text(), c.caption);
        EXPECT_EQ(quicklists.Command2.Text(), c.enqueue);
        EXPECT_EQ(quicklists.Command1.Text(), c.load);
        // The buttons are still found by their names.
        EXPECT_EQ(quicklists.Find("Command1"), &quicklists.Command1);

        // Also drops the message box left by the previous row, so that exactly one is found at the
        // end of this one.
        dialogs_.ClearRecords();
        quicklists.Show();
        quicklists.Click(quicklists.Command5);
        ASSERT_EQ(dialogs_.FileDialogs().size(), 1u);
        EXPECT_EQ(dialogs_.FileDialogs()[0].filter.at(0).first, c.filter);
        quicklists.Close();

        LogViewer viewer(
            *store_, dialogs_, system_, windows_, player.Names(), [this] { return LogPath(); },
            [this] { return folder_; });
        // One byte over the limit with no editor available is the combination that produces the
        // message naming the editor.
        ASSERT_TRUE(ReplaceFileContents(LogPath(), std::string(65537, 'x')));
        system_.editor_up = false;
        viewer.ShowLog();
        ASSERT_EQ(dialogs_.Boxes().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the rest of the message is not compared.
        EXPECT_EQ(dialogs_.Boxes()[0].text.rfind(c.editor_message, 0), 0u)
            << dialogs_.Boxes()[0].text;
    }
}

} // namespace
} // namespace tessaril
