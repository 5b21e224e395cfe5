/*
 * Checks that refreshing one rotation list fills only the list box of its own window, with the
 * stored items numbered from 1, and that refreshing again after a deletion renumbers them.
 */
#include "rotation/RotationDisplay.hxx"

#include "support/TestStore.hxx"

#include <gtest/gtest.h>

namespace tessaril
{
namespace
{

constexpr auto LM = Root::LocalMachine;

TEST(RotationDisplay, EachRefreshFillsItsOwnWindowsList)
{
    testing::TempFolder temp;
    ASSERT_TRUE(temp.Make("display"));
    {
        auto opened = testing::OpenTestStore(temp.Path() / "store.db");
        ASSERT_NE(opened, nullptr);
        Store& store = *opened;
        AppendItem(store, kJingleList, "C:\\jingle.mp3");
        AppendItem(store, kSongList, "C:\\song1.mp3");
        AppendItem(store, kSongList, "C:\\song2.mp3");

        MainWindows windows;
        // Old lines with a selected and a current row go in first, so the checks can tell a
        // replaced list from an appended one and see both marks cleared.
        windows.jingles.List1.SetLines({"old line", "another"});
        windows.jingles.List1.SetSelected(1, true);
        windows.jingles.List1.SetCurrent(1);

        RefreshJingleList(store, windows);
        EXPECT_EQ(windows.jingles.List1.Lines(), std::vector<std::string>{"1. C:\\jingle.mp3"});
        EXPECT_TRUE(windows.jingles.List1.SelectedIndexes().empty());
        EXPECT_EQ(windows.jingles.List1.Current(), -1);
        EXPECT_EQ(windows.hvr.List1.Count(), 0);
        EXPECT_EQ(windows.jobs.List1.Count(), 0);

        RefreshSongList(store, windows);
        EXPECT_EQ(windows.hvr.List1.Lines(),
                  (std::vector<std::string>{"1. C:\\song1.mp3", "2. C:\\song2.mp3"}));

        // Index 0 is song1; song2 then moves up from 2 to 1, and songno drops to 1.
        DeleteSongs(store, 0);
        RefreshSongList(store, windows);
        EXPECT_EQ(windows.hvr.List1.Lines(), std::vector<std::string>{"1. C:\\song2.mp3"});
        EXPECT_EQ(store.ReadValue(LM, kSongList.key, "songno", ""), "1");
    }
}

} // namespace
} // namespace tessaril
