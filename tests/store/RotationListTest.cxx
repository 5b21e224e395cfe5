/*
 * Tests the two numbered lists in the store, jingles and songs, which share one set of functions
 * and differ in the RotationList passed in. Fill writes items whose paths carry their original
 * number, the test appends, sets, clears or deletes, and ExpectItems reads from the paths which
 * items are left and in what order. Many tests loop over a table of cases and call Reopen for
 * each, so no case sees the values of another.
 */
#include "store/RotationList.hxx"
#include "store/SqliteStore.hxx"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
constexpr auto LM = Root::LocalMachine;

class RotationListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tessaril-lists-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        Reopen();
    }
    void TearDown() override
    {
        store_.reset();
        fs::remove_all(dir_);
    }
    // Leaves an empty store, not the old one opened again: the directory is wiped in between. The
    // store is closed first, so the file is not removed under an open connection.
    void Reopen()
    {
        store_.reset();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        auto opened = SqliteStore::Open((dir_ / "store.db").string());
        ASSERT_TRUE(opened) << opened.error;
        store_ = std::move(opened.store);
    }

    // Items "C:\\a1.mp3" .. "C:\\a<count>.mp3" of the list, and the count.
    void Fill(const RotationList& list, int count)
    {
        // A count of 0 writes no items but still stores "0", which differs from a list whose count
        // is missing.
        for (int n = 1; n <= count; ++n)
            store_->WriteValue(LM, list.key, list.ItemName(n), Path(n));
        store_->WriteValue(LM, list.key, list.count_name, std::to_string(count));
    }
    static std::string Path(long long n) { return "C:\\a" + std::to_string(n) + ".mp3"; }

    // The list holds exactly the former items `originals`, as items 1, 2, ..., and no values
    // beyond them.
    void ExpectItems(const RotationList& list, const std::vector<int>& originals)
    {
        // The count is compared as text, so it must be stored as a plain decimal number.
        EXPECT_EQ(store_->ReadValue(LM, list.key, list.count_name, "<missing>"),
                  std::to_string(originals.size()));
        for (std::size_t i = 0; i < originals.size(); ++i)
            EXPECT_EQ(ReadItem(*store_, list, static_cast<long long>(i) + 1), Path(originals[i]));
        // The count plus one value per item, nothing else.
        EXPECT_EQ(store_->ValueNames(LM, list.key).size(), originals.size() + 1);
    }

    fs::path dir_;
    std::unique_ptr<SqliteStore> store_;
};

// These names are the stored format: changing one would leave existing lists unread, so they are
// spelled out here.
TEST_F(RotationListTest, TheTwoListsHaveTheirOwnNames)
{
    EXPECT_EQ(kJingleList.key, "SOFTWARE\\Mirelda\\Tessaril\\Jingles");
    EXPECT_EQ(kJingleList.count_name, "jngno");
    EXPECT_EQ(kJingleList.ItemName(12), "jng12");
    EXPECT_EQ(kJingleList.interval_fallback, "300");
    EXPECT_EQ(kSongList.key, "SOFTWARE\\Mirelda\\Tessaril\\HVRSongs");
    EXPECT_EQ(kSongList.count_name, "songno");
    EXPECT_EQ(kSongList.ItemName(3), "song3");
    EXPECT_EQ(kSongList.interval_fallback, "1500");
}

TEST_F(RotationListTest, DisplayLinesNumberAndCutThePaths)
{
    // The limit is 52 characters of path, without the number before it. In the 53-character path,
    // "C:\..." takes 6 and the last 46 are kept, which makes 52 again; substr(7) drops the drive
    // part and four of the y's.
    const std::string p52 = "C:\\" + std::string(43, 'x') + "\\a.mp3"; // 3 + 43 + 6
    const std::string p53 = "C:\\" + std::string(44, 'y') + "\\a.mp3";
    ASSERT_EQ(p52.size(), 52u);
    ASSERT_EQ(p53.size(), 53u);

    const struct {
        const char* what;
        const char* count; // nullptr: missing
        std::vector<std::string> items;
        std::vector<std::string> lines;
    } cases[] = {
        {"no count", nullptr, {"C:\\a.mp3"}, {}},
        {"count 0", "0", {"C:\\a.mp3"}, {}},
        {"52 characters whole", "1", {p52}, {"1. " + p52}},
        {"53 characters cut", "1", {p53}, {"1. C:\\..." + p53.substr(7)}},
        {"a blank item adds no line", "2", {"   ", "C:\\b.mp3"}, {"2. C:\\b.mp3"}},
        {"a missing item adds no line",
         "3",
         {"C:\\a.mp3", "", "C:\\c.mp3"},
         {"1. C:\\a.mp3", "3. C:\\c.mp3"}},
        {"the count bounds the lines", "1", {"C:\\a.mp3", "C:\\b.mp3"}, {"1. C:\\a.mp3"}},
    };
    for (const RotationList* list : {&kJingleList, &kSongList}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(list->count_name) + ": " + c.what);
            Reopen();
            if (c.count != nullptr)
                store_->WriteValue(LM, list->key, list->count_name, c.count);
            // Empty texts are not written, so in this table they stand for missing items. The
            // others keep their own numbers: with item 2 missing, the lines read 1 and 3.
            for (std::size_t i = 0; i < c.items.size(); ++i)
                if (!c.items[i].empty())
                    store_->WriteValue(LM, list->key, list->ItemName(static_cast<long long>(i) + 1),
                                       c.items[i]);
            EXPECT_EQ(DisplayLines(*store_, *list), c.lines);
        }
    }
}

TEST_F(RotationListTest, AppendSetAndClear)
{
    // The store is still empty here, so the first append also has to create the count.
    AppendItem(*store_, kJingleList, "C:\\a1.mp3");
    ExpectItems(kJingleList, {1});
    AppendItem(*store_, kJingleList, "C:\\a2.mp3");
    ExpectItems(kJingleList, {1, 2});

    SetItem(*store_, kJingleList, 2, "C:\\a7.mp3");
    ExpectItems(kJingleList, {1, 7});

    Fill(kSongList, 3);
    store_->WriteValue(LM, kSongList.key, "interval", "1200");
    ClearItems(*store_, kSongList);
    // ExpectItems cannot be used for the songs here, because it allows only the count and the
    // items, and the interval is one value more.
    EXPECT_EQ(store_->ReadValue(LM, kSongList.key, "songno", ""), "0");
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(store_->ReadValue(LM, kSongList.key, kSongList.ItemName(n), "<missing>"),
                  "<missing>");
    // The list's settings stay, and the other list is untouched.
    EXPECT_EQ(store_->ReadValue(LM, kSongList.key, "interval", ""), "1200");
    ExpectItems(kJingleList, {1, 7});
}

TEST_F(RotationListTest, AppendItemsGivesWhatAppendingEachInTurnGives)
{
    // Appending one path at a time is the yardstick, so the table gives no expected values, even
    // for counts that are not plain numbers. With no paths the loop does nothing, so AppendItems
    // must leave a count such as "2 items" as it stands.
    const struct {
        const char* what;
        int items;         // stored before
        const char* count; // then written as the count; nullptr: missing
        std::vector<std::string> paths;
    } cases[] = {
        {"a new list", 0, nullptr, {"C:\\n1.mp3", "C:\\n2.mp3"}},
        {"after two items", 2, "2", {"C:\\n1.mp3", "C:\\n2.mp3", "C:\\n3.mp3"}},
        {"a count that is no number", 2, "abc", {"C:\\n1.mp3", "C:\\n2.mp3"}},
        {"a count with words after it", 2, "2 items", {"C:\\n1.mp3"}},
        {"a negative count", 1, "-2", {"C:\\n1.mp3", "C:\\n2.mp3", "C:\\n3.mp3"}},
        {"blank paths are items too", 1, "1", {"   ", ""}},
        {"no paths", 2, "2 items", {}},
    };
    using Values = std::map<std::string, std::string>;
    // Takes names as well as values, so a stray or missing value makes the two results differ too.
    auto stored = [&](const RotationList& list) {
        Values values;
        for (const std::string& name : store_->ValueNames(LM, list.key))
            values[name] = store_->ReadValue(LM, list.key, name, "<missing>");
        return values;
    };
    for (const RotationList* list : {&kJingleList, &kSongList}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(list->count_name) + ": " + c.what);
            Values results[2];
            for (const bool at_once : {false, true}) {
                Reopen();
                // Fill stores a proper count first, which is then deleted or replaced by the one
                // of the case.
                Fill(*list, c.items);
                if (c.count == nullptr)
                    store_->DeleteValue(LM, list->key, list->count_name);
                else
                    store_->WriteValue(LM, list->key, list->count_name, c.count);
                if (at_once)
                    AppendItems(*store_, *list, c.paths);
                else
                    for (const std::string& path : c.paths)
                        AppendItem(*store_, *list, path);
                // The flag serves as the index: 0 holds the result of single appends, 1 that of
                // the joint one.
                results[at_once] = stored(*list);
            }
            EXPECT_EQ(results[1], results[0]);
        }
    }
}

// Positions count from 0 and items from 1, so position 1 removes item 2. Several are deleted from
// the bottom up because each deletion renumbers what follows: on 5 items, 3 then 1 leaves 1, 3, 5,
// while 1 then 3 would leave 1, 3, 4. Positions outside the list change nothing.
TEST_F(RotationListTest, DeleteRenumbersTheLaterItems)
{
    static const struct {
        const char* what;
        int count;
        std::vector<int> positions; // deleted in this order
        std::vector<int> left;
    } cases[] = {
        {"position 1 of 3", 3, {1}, {1, 3}},
        {"the last item", 3, {2}, {1, 2}},
        {"positions 3 then 1 of 4", 4, {3, 1}, {1, 3}},
        {"lines 2 and 4 of 5, bottom up", 5, {3, 1}, {1, 3, 5}},
        {"position 5 of 3", 3, {5}, {1, 2, 3}},
        {"a negative position", 3, {-1}, {1, 2, 3}},
        {"an empty list", 0, {0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reopen();
        Fill(kJingleList, c.count);
        Fill(kSongList, c.count);
        for (int p : c.positions) {
            // Both lists are filled alike and cut in turn within one store, so a deletion that
            // reached into the other list would show in the checks below.
            DeleteJingles(*store_, static_cast<std::int16_t>(p));
            DeleteSongs(*store_, static_cast<std::int16_t>(p));
        }
        ExpectItems(kJingleList, c.left);
        ExpectItems(kSongList, c.left);
    }
}

} // namespace
} // namespace tessaril
