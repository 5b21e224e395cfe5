// The rotation windows' item commands over a real store, scripted dialogs and virtual time.
#include "windows/RotationCommands.hxx"

#include "sim/ScriptedDialogs.hxx"
#include "sim/VirtualTime.hxx"
#include "store/RotationKeys.hxx"
#include "support/TestStore.hxx"
#include "windows/SelectionText.hxx"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

constexpr auto LM = Root::LocalMachine;

// NextItem, EditFileWindow and RotationCommands are real and share one store and one MainWindows,
// so a test can run a command and then read its effect from either. Only the dialogs and the clock
// are scripted.
class RotationCommandsTest : public testing::StoreFixture
{
protected:
    RotationCommandsTest() : StoreFixture("rotation-commands") {}
    void SetUp() override
    {
        // The macro leaves SetUp if the base class failed fatally, so *store_ is not dereferenced
        // below when the store was not made.
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        // The order matters: RotationCommands is built from *next_ and *edit_, so both must exist
        // before it.
        next_ = std::make_unique<NextItem>(*store_, time_, windows_, random_);
        edit_ = std::make_unique<EditFileWindow>(*store_, dialogs_, windows_);
        commands_ = std::make_unique<RotationCommands>(*store_, dialogs_, windows_, *next_, *edit_);
    }
    void TearDown() override
    {
        // Reverse order of construction: commands_ goes before the two objects it was given, and
        // all three go before the base class tears down the store they were built on.
        commands_.reset();
        edit_.reset();
        next_.reset();
        StoreFixture::TearDown();
    }

    // The fallback text lets a test tell a value that is not stored from one stored as an empty
    // string.
    std::string Read(std::string_view key, std::string_view name)
    {
        return store_->ReadValue(LM, key, name, "(missing)");
    }

    // The starting time is the base for the countdown expected in the Add test.
    VirtualTime time_; // 09:00:00
    MainWindows windows_;
    RandomNumbers random_{1};
    ScriptedDialogs dialogs_;
    std::unique_ptr<NextItem> next_;
    std::unique_ptr<EditFileWindow> edit_;
    std::unique_ptr<RotationCommands> commands_;
};

TEST_F(RotationCommandsTest, SaveIntervalKeepsToTheRangeAndAwayFromTheOtherList)
{
    // Minutes are typed and seconds are stored: "3" gives 180 and "5.5" gives 330. Text after the
    // number is ignored, so " 7 min" gives 420, while "abc" has no number and is refused. Both
    // ends of each range are accepted. The other list's interval is in seconds as well, so typing
    // "5" collides with a stored "300".
    static const struct {
        RotationKind kind;
        const char* typed;
        const char* other_interval; // nullptr: not stored
        const char* stored;         // nullptr: refused
        const char* message;
    } cases[] = {
        {RotationKind::Jingles, "3", nullptr, "180", nullptr},
        {RotationKind::Jingles, "420", nullptr, "25200", nullptr},
        {RotationKind::Jingles, "2", nullptr, nullptr,
         "The jingle playing interval must be a number between 3 and 420 minutes."},
        {RotationKind::Jingles, "421", nullptr, nullptr,
         "The jingle playing interval must be a number between 3 and 420 minutes."},
        {RotationKind::Jingles, "abc", nullptr, nullptr,
         "The jingle playing interval must be a number between 3 and 420 minutes."},
        {RotationKind::Jingles, " 7 min", nullptr, "420", nullptr},
        {RotationKind::Jingles, "5.5", nullptr, "330", nullptr},
        {RotationKind::Jingles, "5", "300", nullptr,
         "The jingle playing interval cannot be the same as the HVR song playing interval."},
        // The heavy-rotation interval read through its fallback, 25 minutes.
        {RotationKind::Jingles, "25", nullptr, nullptr,
         "The jingle playing interval cannot be the same as the HVR song playing interval."},
        {RotationKind::Jingles, "6", "300", "360", nullptr},
        {RotationKind::Songs, "10", nullptr, "600", nullptr},
        {RotationKind::Songs, "520", nullptr, "31200", nullptr},
        {RotationKind::Songs, "9", nullptr, nullptr,
         "The HVR song playing interval must be a number between 10 and 520 minutes."},
        {RotationKind::Songs, "521", nullptr, nullptr,
         "The HVR song playing interval must be a number between 10 and 520 minutes."},
        {RotationKind::Songs, "10", "600", nullptr,
         "The HVR song playing interval cannot be the same as the jingle playing interval."},
        {RotationKind::Songs, "11", "600", "660", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) +
                     (c.kind == RotationKind::Jingles ? " jingles" : " hvr"));
        const bool jingles = c.kind == RotationKind::Jingles;
        const std::string_view own = jingles ? keys::kJingles : keys::kHVRSongs;
        const std::string_view other = jingles ? keys::kHVRSongs : keys::kJingles;
        // All rows share one store, so both intervals are removed first. Otherwise the 25200 saved
        // by the second row would still be there when the third row, a refused one, expects
        // "(missing)".
        store_->DeleteValue(LM, own, keys::rotation::kInterval);
        store_->DeleteValue(LM, other, keys::rotation::kInterval);
        if (c.other_interval != nullptr)
            store_->WriteValue(LM, other, keys::rotation::kInterval, c.other_interval);
        // Drops the boxes of earlier refused rows, so that the count of one below belongs to this
        // row alone.
        dialogs_.ClearRecords();
        RotationWindowState& window = windows_.Rotation(c.kind);
        window.Text1.SetText(c.typed);

        commands_->SaveInterval(c.kind);

        // An accepted interval is stored and the text box emptied, with no message. A refused one
        // stores nothing and leaves the typed text in place for correction.
        if (c.stored != nullptr) {
            EXPECT_EQ(Read(own, keys::rotation::kInterval), c.stored);
            EXPECT_EQ(window.Text1.Text(), "");
            EXPECT_TRUE(dialogs_.Boxes().empty());
        } else {
            EXPECT_EQ(Read(own, keys::rotation::kInterval), "(missing)");
            EXPECT_EQ(window.Text1.Text(), c.typed);
            // ASSERT rather than EXPECT, because the next lines index the first box and must not
            // run when there is none.
            ASSERT_EQ(dialogs_.Boxes().size(), 1u);
            EXPECT_EQ(dialogs_.Boxes()[0].text, c.message);
            EXPECT_EQ(dialogs_.Boxes()[0].title, "Input Error");
        }
    }
}

// Positions count from 0 and the shown numbers from 1. "1, 2, 3, 4" and "10, 11, 12" are exactly
// ten characters and stay whole. A fifth line would make "1, 2, 3, 4, 5", so the text is cut after
// ten characters and "..." is added.
TEST(SelectionText, NamesTheSelectedLinesCutToTenCharacters)
{
    static const struct {
        std::vector<int> selected;
        const char* numbers;
    } cases[] = {
        {{}, ""},
        {{0}, "1"},
        {{1, 3}, "2, 4"},
        {{0, 1, 2, 3}, "1, 2, 3, 4"},
        {{0, 1, 2, 3, 4}, "1, 2, 3, 4..."},
        {{9, 10, 11}, "10, 11, 12"},
        {{9, 10, 11, 12}, "10, 11, 12..."},
    };
    for (const auto& c : cases) {
        ListBox list;
        list.SetLines(std::vector<std::string>(20, "line"));
        for (int line : c.selected)
            list.SetSelected(line, true);
        const SelectedLines described = DescribeSelection(list);
        EXPECT_EQ(described.numbers, c.numbers);
        // Only the text is shortened: the positions still hold every selected line, so a command
        // can act on all of them.
        EXPECT_EQ(described.positions, c.selected);
    }
}

TEST_F(RotationCommandsTest, AddTakesSeveralFilesInTheDialogsOrderAndSkipsBlankOnes)
{
    // The list is stored as a count and numbered values, so one song on file makes the next free
    // number 2, which the dialog title also shows.
    store_->WriteValue(LM, keys::kHVRSongs, "songno", "1");
    store_->WriteValue(LM, keys::kHVRSongs, "song1", "/m/first.mp3");
    // The blank entry uses up no number: b.mp3 becomes song2, a.mp3 becomes song3 and the count
    // ends at 3. Having b before a shows that the files are not sorted.
    dialogs_.QueueFiles({"/m/b.mp3", "  ", "/m/a.mp3"});
    commands_->Add(RotationKind::Songs);

    ASSERT_EQ(dialogs_.FileDialogs().size(), 1u);
    const FileDialogRecord& dialog = dialogs_.FileDialogs()[0];
    EXPECT_EQ(dialog.title, "Choose a file for heavy rotation song 2");
    EXPECT_EQ(dialog.default_extension, "mp3");
    EXPECT_EQ(dialog.filter, Mp3FileFilter());
    EXPECT_EQ(Read(keys::kHVRSongs, "songno"), "3");
    EXPECT_EQ(Read(keys::kHVRSongs, "song2"), "/m/b.mp3");
    EXPECT_EQ(Read(keys::kHVRSongs, "song3"), "/m/a.mp3");
    // The window's list is refreshed by the same command, and its line numbers match the numbers
    // in the store.
    EXPECT_EQ(windows_.hvr.List1.Lines(),
              (std::vector<std::string>{"1. /m/first.mp3", "2. /m/b.mp3", "3. /m/a.mp3"}));
    // The countdown restarts from now: 25 minutes after 09:00:00.
    EXPECT_EQ(windows_.jobs.lblhvrcnt.Text(), "09:25:00");
}

} // namespace
} // namespace tessaril
