/*
 * Tests loading, adding and saving the jingle and song lists as files. A file's items go into the
 * store under numbered names with a count, after which the window's list is refreshed and that
 * list's countdown restarts; a file that gives no list must leave all three as they were. Most
 * cases run for both lists, through helpers that choose the matching method by RotationKind. The
 * menu tests add the file dialogs, and the last test kills a child process in the middle of a load
 * and reopens the database to see that none of it was kept.
 */
#include "rotation/ListFiles.hxx"

#include "base/TextFile.hxx"
#include "platform/FileSystem.hxx"
#include "rotation/ListFile.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/VirtualTime.hxx"
#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"
#include "store/SqliteStore.hxx"
#include "support/ForwardingStore.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
using Items = std::vector<std::string>;
constexpr auto LM = Root::LocalMachine;

class ListFilesTest : public testing::StoreFixture
{
protected:
    ListFilesTest() : StoreFixture("lists") {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        next_ = std::make_unique<NextItem>(*store_, time_, windows_, random_);
        files_ = std::make_unique<ListFiles>(*store_, dialogs_, windows_, *next_);
    }
    void TearDown() override
    {
        // files_ was built on *next_ and next_ on *store_, so they are destroyed in that order,
        // before the base fixture's TearDown.
        files_.reset();
        next_.reset();
        StoreFixture::TearDown();
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(ReplaceFileContents(path, text));
        return path;
    }

    // Writes to the store alone and leaves the window as it is, so what a test finds in the window
    // afterwards was put there by the code under test.
    void Fill(RotationKind kind, const Items& items)
    {
        ClearItems(*store_, ListOf(kind));
        for (const auto& item : items)
            AppendItem(*store_, ListOf(kind), item);
    }

    // Reads items 1 up to the stored count. Values left behind past that count do not show here,
    // so tests that care ask the store for them by name.
    Items Stored(RotationKind kind)
    {
        Items items;
        const long long count = ItemCount(*store_, ListOf(kind));
        for (long long n = 1; n <= count; ++n)
            items.push_back(ReadItem(*store_, ListOf(kind), n));
        return items;
    }

    void Load(RotationKind kind, const std::string& path)
    {
        kind == RotationKind::Jingles ? files_->LoadJingleList(path) : files_->LoadSongList(path);
    }
    void Add(RotationKind kind, const std::string& path)
    {
        kind == RotationKind::Jingles ? files_->AddJingleList(path) : files_->AddSongList(path);
    }
    void Save(RotationKind kind, const std::string& path)
    {
        kind == RotationKind::Jingles ? files_->SaveJingleList(path) : files_->SaveSongList(path);
    }

    // The countdown label that belongs to the list: lbljngcnt for jingles, lblhvrcnt for songs.
    std::string Due(RotationKind kind)
    {
        return kind == RotationKind::Jingles ? windows_.jobs.lbljngcnt.Text()
                                             : windows_.jobs.lblhvrcnt.Text();
    }

    VirtualTime time_; // 09:00:00
    MainWindows windows_;
    RandomNumbers random_{1};
    ScriptedDialogs dialogs_;
    std::unique_ptr<NextItem> next_;
    std::unique_ptr<ListFiles> files_;
};

constexpr RotationKind kBothLists[] = {RotationKind::Jingles, RotationKind::Songs};

TEST_F(ListFilesTest, ReplacingTakesTheFilesItemsInOrderIntoEitherList)
{
    const std::string folder = dir_.string() + "/";
    // Comments (M3U track lines too) and blank lines are no items; JLS and HLS paths are taken
    // as they stand, trailing blanks included; M3U lines are resolved against the file's folder.
    const struct {
        // The file's own first line decides how it is read, not the list it goes into: all three
        // files are loaded into both lists. own.hls also has bare carriage returns as line ends
        // and none after its last item.
        const char* name;
        const char* text;
        Items items;
    } cases[] = {
        {"own.jls",
         "#JLSLIST\r\n/j/a.mp3  \r\n\r\n   \r\n# note\r\nrel b.mp3\r\n",
         {"/j/a.mp3  ", "rel b.mp3"}},
        {"own.hls", "#HLSLIST\r/h/a.mp3\r/h/b.mp3", {"/h/a.mp3", "/h/b.mp3"}},
        {"play.m3u",
         "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\nsub/a.mp3\r\n\r\n/abs/b.mp3\r\n"
         "#EXTINF:-1,Stream\r\nhttp://radio.example:8000/live\r\nc.mp3\r\n",
         {folder + "sub/a.mp3", "/abs/b.mp3", "http://radio.example:8000/live", folder + "c.mp3"}},
    };
    for (const auto kind : kBothLists) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Five old items, more than the longest file gives, so that in each case the new list
            // is shorter and item 5 has to disappear.
            Fill(kind, {"/old/1.mp3", "/old/2.mp3", "/old/3.mp3", "/old/4.mp3", "/old/5.mp3"});
            Load(kind, Write(c.name, c.text));
            EXPECT_EQ(Stored(kind), c.items);
            // No leftovers past the new count.
            EXPECT_EQ(store_->ReadValue(LM, ListOf(kind).key, ListOf(kind).ItemName(5), "(gone)"),
                      "(gone)");
            // The window shows the new list.
            EXPECT_EQ(windows_.Rotation(kind).List1.Lines(), DisplayLines(*store_, ListOf(kind)));
            EXPECT_EQ(windows_.Rotation(kind).List1.Count(), static_cast<int>(c.items.size()));
        }
    }
}

TEST_F(ListFilesTest, AppendingNumbersOnFromThePresentCountAndResolvesPlaylistLines)
{
    const std::string folder = dir_.string() + "/";
    for (const auto kind : kBothLists) {
        Fill(kind, {"/one.mp3", "/two.mp3"});
        // Three of the six lines are items: the header, the track line and the blank one are
        // skipped. Numbering goes on from 2, so they become items 3 to 5.
        Add(kind, Write("three.m3u", "#EXTM3U\r\n#EXTINF:1,x\r\nx.mp3\r\n  \r\n/y.mp3\r\n"
                                     "https://host/z\r\n"));
        EXPECT_EQ(Stored(kind),
                  (Items{"/one.mp3", "/two.mp3", folder + "x.mp3", "/y.mp3", "https://host/z"}));
        // The count is kept as text in a value of its own and must agree with the items just read.
        EXPECT_EQ(store_->ReadValue(LM, ListOf(kind).key, ListOf(kind).count_name, ""), "5");
        EXPECT_EQ(windows_.Rotation(kind).List1.Count(), 5);
    }
}

TEST_F(ListFilesTest, AFileThatGivesNoListChangesNothing)
{
    fs::create_directory(dir_ / "folder.jls"); // there, but cannot be read as a file
    const struct {
        // The header has to be the whole first line, exactly: lower case, a blank before or after
        // it, or no header at all makes the file no list, even with good paths below.
        const char* name;
        const char* text; // nullptr: no such file is written
    } cases[] = {
        {"missing.jls", nullptr},
        {"folder.jls", nullptr},
        {"empty.jls", ""},
        {"lower.m3u", "#extm3u\r\n/a.mp3\r\n"},
        {"blank-after.m3u", "#EXTM3U \r\n/a.mp3\r\n"},
        {"blank-before.jls", " #JLSLIST\r\n/a.mp3\r\n"},
        {"plain.m3u", "/a.mp3\r\n/b.mp3\r\n"},
    };
    for (const auto kind : kBothLists) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Fill(kind, {"/keep/1.mp3", "/keep/2.mp3"});
            store_->WriteValue(LM, ListOf(kind).key, keys::rotation::kLastone, "2");
            // A refresh would replace this line and a restart would overwrite the two labels, so
            // the odd texts show up either of them.
            windows_.Rotation(kind).List1.SetLines({"shown"});
            windows_.jobs.lbljngcnt.SetText("untouched");
            windows_.jobs.lblhvrcnt.SetText("untouched");
            const std::string path = c.text ? Write(c.name, c.text) : (dir_ / c.name).string();
            // Load and add are both tried before the checks, since neither may change a thing.
            Load(kind, path);
            Add(kind, path);
            EXPECT_EQ(Stored(kind), (Items{"/keep/1.mp3", "/keep/2.mp3"}));
            EXPECT_EQ(windows_.Rotation(kind).List1.Lines(), Items{"shown"});
            EXPECT_EQ(Due(kind), "untouched");
        }
    }
}

TEST_F(ListFilesTest, LoadingRestartsTheCountdownAndKeepsTheChosenNextItem)
{
    const std::string path = Write("two.jls", "#JLSLIST\r\n/a.mp3\r\n/b.mp3\r\n");
    store_->WriteValue(LM, kJingleList.key, keys::rotation::kInterval, "600");
    store_->WriteValue(LM, kSongList.key, keys::rotation::kInterval, "1200");
    for (const auto kind : kBothLists) {
        // Both numbers lie beyond the two items of the file, and a load must keep them even so.
        store_->WriteValue(LM, ListOf(kind).key, keys::rotation::kLastone, "7");
        windows_.Rotation(kind).next_field.SetText("8");
    }
    time_.Run(90'000); // 09:01:30

    files_->LoadJingleList(path);
    // 600 seconds counted from the moment of the load: 09:01:30 plus ten minutes. The song
    // countdown is still blank, because a load restarts its own list's countdown and not the
    // other's.
    EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), "09:11:30");
    EXPECT_EQ(windows_.jobs.lblhvrcnt.Text(), "");
    time_.Run(60'000);
    files_->AddSongList(path);
    // Adding restarts the countdown as loading does: it is 09:02:30 by now, and 1200 seconds more
    // make 09:22:30.
    EXPECT_EQ(windows_.jobs.lblhvrcnt.Text(), "09:22:30");
    EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), "09:11:30");

    for (const auto kind : kBothLists) {
        EXPECT_EQ(store_->ReadValue(LM, ListOf(kind).key, keys::rotation::kLastone, ""), "7");
        EXPECT_EQ(windows_.Rotation(kind).next_field.Text(), "8");
    }
}

TEST_F(ListFilesTest, AHeaderOnlyFileEmptiesTheListItReplaces)
{
    Fill(RotationKind::Songs, {"/a.mp3", "/b.mp3"});
    files_->LoadSongList(Write("bare.hls", "#HLSLIST\r\n# nothing here\r\n\r\n"));
    EXPECT_TRUE(Stored(RotationKind::Songs).empty());
    // The count is written as 0, not removed; the fallback here is an empty text, so a missing
    // value would fail.
    EXPECT_EQ(store_->ReadValue(LM, kSongList.key, kSongList.count_name, ""), "0");
    EXPECT_EQ(windows_.hvr.List1.Count(), 0);
    // A file with a header and no items is still a list, so the load counts as done and the
    // countdown starts, unlike after a file without a header.
    EXPECT_NE(windows_.jobs.lblhvrcnt.Text(), "");
}

TEST_F(ListFilesTest, ASavedListReadsBackAsTheSameListInEitherList)
{
    const Items items{"/j/a b.mp3  ", "rel.mp3", "http://host/s"};
    Fill(RotationKind::Jingles, items);
    windows_.jobs.lbljngcnt.SetText("untouched");
    const std::string path = (dir_ / "saved.jls").string();
    files_->SaveJingleList(path);

    const auto text = ReadFileText(path);
    ASSERT_TRUE(text);
    // Paths are written as they stand, the blanks at the end of the first one included, or the
    // list would not read back the same.
    EXPECT_EQ(*text, "#JLSLIST\r\n/j/a b.mp3  \r\nrel.mp3\r\nhttp://host/s\r\n");
    EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), "untouched");

    files_->LoadSongList(path);
    EXPECT_EQ(Stored(RotationKind::Songs), items);
    // Puts something else in the list first, so that the items compared below must come from the
    // file.
    Fill(RotationKind::Jingles, {"/other.mp3"});
    files_->LoadJingleList(path);
    EXPECT_EQ(Stored(RotationKind::Jingles), items);

    files_->SaveSongList((dir_ / "saved.hls").string());
    // The header follows the list being saved: the same items that came from a #JLSLIST file go
    // out under #HLSLIST.
    EXPECT_EQ(ReadFileText((dir_ / "saved.hls").string()),
              "#HLSLIST\r\n/j/a b.mp3  \r\nrel.mp3\r\nhttp://host/s\r\n");
}

TEST_F(ListFilesTest, SavingWritesNothingForAnEmptyListOrPath)
{
    const std::string path = Write("old.jls", "#JLSLIST\r\n/old.mp3\r\n");
    // An empty list leaves the older file alone; saving must not replace it with a bare header.
    Fill(RotationKind::Jingles, {});
    files_->SaveJingleList(path);
    EXPECT_EQ(ReadFileText(path), "#JLSLIST\r\n/old.mp3\r\n");

    Fill(RotationKind::Jingles, {"/new.mp3"});
    files_->SaveJingleList("");
    files_->SaveJingleList("   ");
    EXPECT_FALSE(FileExists((dir_ / "   ").string()));
    EXPECT_EQ(ReadFileText(path), "#JLSLIST\r\n/old.mp3\r\n");

    // The same list is saved once a real path is given, so the two calls before were turned down
    // for their path and not for the list.
    files_->SaveJingleList(path);
    EXPECT_EQ(ReadFileText(path), "#JLSLIST\r\n/new.mp3\r\n");
}

TEST_F(ListFilesTest, MenuCommandsAskForTheFileAndPassItOn)
{
    const struct {
        RotationKind kind;
        const char* window;
        const char* open_description;
        const char* open_pattern;
        const char* save_description;
        const char* save_pattern;
        const char* extension;
        const char* menu_items[3];
    } cases[] = {
        {RotationKind::Jingles,
         "jingles",
         "Tessaril Jingle Lists (*.jls, *.m3u)",
         "*.jls;*.m3u",
         "Tessaril Jingle Lists (*.jls)",
         "*.jls",
         "jls",
         {"&Load jingle list", "Add &jingle list", "&Save jingle list"}},
        {RotationKind::Songs,
         "hvr",
         "Tessaril Heavy Rotation Song Lists (*.hls, *.m3u)",
         "*.hls; *.m3u",
         "Tessaril Heavy Rotation Song Lists (*.hls)",
         "*.hls",
         "hls",
         {"&Load song list", "Add &song list", "&Save song list"}},
    };
    // One file serves both rounds: a jingle list is accepted for the songs too.
    const std::string path = Write("list.jls", "#JLSLIST\r\n/a.mp3\r\n/b.mp3\r\n");
    const std::string saved = (dir_ / "saved.lst").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        // The window's File menu offers the three commands under these captions.
        for (const char* caption : c.menu_items) {
            const Control* item = windows_.Rotation(c.kind).Find(caption);
            ASSERT_NE(item, nullptr) << caption;
            EXPECT_EQ(item->Kind(), ControlKind::MenuItem) << caption;
            EXPECT_EQ(item->Text(), caption);
        }
        dialogs_.ClearRecords();
        Fill(c.kind, {"/z.mp3"});
        dialogs_.QueueFile(path);
        files_->ChooseAndLoadList(c.kind);
        EXPECT_EQ(Stored(c.kind), (Items{"/a.mp3", "/b.mp3"}));
        dialogs_.QueueFile(path);
        files_->ChooseAndAddList(c.kind);
        // Loading replaced /z.mp3 with two items and adding put the same two behind them;
        // duplicates are kept.
        EXPECT_EQ(Stored(c.kind), (Items{"/a.mp3", "/b.mp3", "/a.mp3", "/b.mp3"}));
        // Cancelled dialogs change nothing.
        files_->ChooseAndLoadList(c.kind);
        // With no file queued the scripted dialog answers as if cancelled, so these three commands
        // must leave the four items and write no file.
        files_->ChooseAndAddList(c.kind);
        files_->ChooseAndSaveList(c.kind);
        EXPECT_EQ(Stored(c.kind).size(), 4u);
        EXPECT_FALSE(FileExists(saved));
        dialogs_.QueueFile(saved);
        files_->ChooseAndSaveList(c.kind);
        EXPECT_TRUE(FileExists(saved));
        // The second round expects this file to be absent until its own save.
        fs::remove(saved);

        const auto& shown = dialogs_.FileDialogs();
        // Cancelled dialogs are recorded too: load, add, then the cancelled load, add and save,
        // then the save that went through. Index 4 is therefore the first save dialog.
        ASSERT_EQ(shown.size(), 6u);
        const char* titles[] = {"Choose a list to load",       "Choose a list to add",
                                "Choose a list to load",       "Choose a list to add",
                                "Choose a name for your list", "Choose a name for your list"};
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            const bool save = i >= 4;
            EXPECT_EQ(shown[i].title, titles[i]);
            EXPECT_EQ(shown[i].owner, c.window);
            EXPECT_EQ(shown[i].mode, save ? FileMode::Save : FileMode::Open);
            EXPECT_EQ(shown[i].initial_name, "");
            EXPECT_EQ(shown[i].initial_folder, CurrentFolder());
            EXPECT_EQ(shown[i].default_extension, c.extension);
            ASSERT_EQ(shown[i].filter.size(), 2u);
            EXPECT_EQ(shown[i].filter[0].second, save ? c.save_pattern : c.open_pattern);
            EXPECT_EQ(shown[i].filter[0].first, save ? c.save_description : c.open_description);
            EXPECT_EQ(shown[i].filter[1],
                      (std::pair<std::string, std::string>{"All Files (*.*)", "*.*"}));
        }
        EXPECT_TRUE(dialogs_.Boxes().empty());
    }
}

TEST_F(ListFilesTest, SavingAnEmptyListFromTheMenuIsRefusedBeforeAnyDialog)
{
    const struct {
        RotationKind kind;
        const char* text;
        const char* title;
    } cases[] = {
        {RotationKind::Jingles, "There are no jingles to save in a list. ", "Save Jingle List"},
        {RotationKind::Songs, "There are no songs to save in a list. ", "Save Song List"},
    };
    for (const auto& c : cases) {
        dialogs_.ClearRecords();
        // Nothing has filled the lists in this test, so both are empty. The refusal comes before a
        // name is asked for, hence the check that no file dialog was shown.
        files_->ChooseAndSaveList(c.kind);
        ASSERT_EQ(dialogs_.Boxes().size(), 1u);
        EXPECT_EQ(dialogs_.Boxes()[0].text, c.text);
        EXPECT_EQ(dialogs_.Boxes()[0].title, c.title);
        EXPECT_EQ(dialogs_.Boxes()[0].icon, BoxIcon::Information);
        EXPECT_EQ(dialogs_.Boxes()[0].buttons, BoxButtons::Ok);
        EXPECT_TRUE(dialogs_.FileDialogs().empty());
    }
}

// A store that stops the process, as a crash would, after a number of writes: the load must
// land whole or not at all.
class StoreThatDies : public testing::ForwardingStore
{
public:
    StoreThatDies(Store& inner, int writes_left, int report)
        : ForwardingStore(inner), writes_left_(writes_left), report_(report)
    {
    }
    void WriteValue(Root r, std::string_view k, std::string_view n, std::string_view t) override
    {
        // Counts down before forwarding, so the write that reaches 0 never gets to the real store:
        // with 300, writes 1 to 299 go through and the 300th stops here.
        if (--writes_left_ == 0) {
            char byte = 'x';
            // Tells the parent that the load is now half done. If the byte cannot be sent the
            // child exits, and the parent finds no byte in the pipe.
            if (::write(report_, &byte, 1) != 1)
                ::_exit(4);
            // pause returns after a handled signal, hence the loop. The process stays here with
            // the load unfinished and the database open, the state in which it has to be killed.
            for (;;)
                ::pause(); // until the parent kills the process
        }
        ForwardingStore::WriteValue(r, k, n, t);
    }

private:
    int writes_left_;
    // The write end of the pipe to the parent, owned by the caller and not closed here.
    int report_;
};

TEST_F(ListFilesTest, AProcessKilledInTheMiddleOfALoadLeavesTheListAsItWas)
{
    std::string text = "#JLSLIST\r\n";
    // 400 items against a stop at the 300th write: the load has written a good part by then and
    // cannot have finished.
    for (int n = 1; n <= 400; ++n)
        text += "/new/" + std::to_string(n) + ".mp3\r\n";
    const std::string path = Write("big.jls", text);
    Fill(RotationKind::Jingles, {"/old/1.mp3", "/old/2.mp3", "/old/3.mp3"});
    const std::string db = (dir_ / "store.db").string();

    // The second round does not fill the list again: it relies on the first having left the three
    // old items in place.
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replace" : "append");
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            // The child opens the database for itself, since an SQLite connection must not be
            // carried across a fork.
            auto opened = SqliteStore::Open(db);
            // _exit leaves without running destructors or exit handlers, which in the child are
            // copies of the parent's and would act on the same files and test output.
            if (!opened)
                ::_exit(3);
            StoreThatDies dying(*opened.store, 300, pipe_fds[1]);
            MainWindows windows;
            NextItem next(dying, time_, windows, random_);
            ListFiles files(dying, dialogs_, windows, next);
            replace ? files.LoadJingleList(path) : files.AddJingleList(path);
            ::_exit(5); // never reached: the store stops the process first
        }
        ::close(pipe_fds[1]);
        // Bounded, so that a child that never gets there fails the test instead of hanging it.
        pollfd wait_for{pipe_fds[0], POLLIN, 0};
        // Waits up to 20 seconds. The parent has closed its own write end, so a child that exits
        // early also ends the wait: poll then reports the hang-up, read gives 0 bytes, and midway
        // is false.
        const int ready = ::poll(&wait_for, 1, 20000);
        char byte = 0;
        const bool midway = ready == 1 && ::read(pipe_fds[0], &byte, 1) == 1;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipe_fds[0]);
        // Checked only after the child is killed and collected and the pipe closed, because a
        // failed ASSERT returns at once and would leave them behind.
        ASSERT_TRUE(midway);

        // Opened anew after the child's death, as a program started after a crash would do, so
        // what is read is what the database file really holds.
        auto reopened = SqliteStore::Open(db);
        ASSERT_TRUE(reopened) << reopened.error;
        const Items expected{"/old/1.mp3", "/old/2.mp3", "/old/3.mp3"};
        Items items;
        for (long long n = 1; n <= ItemCount(*reopened.store, kJingleList); ++n)
            items.push_back(ReadItem(*reopened.store, kJingleList, n));
        EXPECT_EQ(items, expected);
        // The first name past the three old items. A value here would mean that part of the load
        // had been kept, even if the count still said 3.
        EXPECT_EQ(reopened.store->ReadValue(LM, kJingleList.key, "jng4", "(none)"), "(none)");
    }
}

} // namespace
} // namespace tessaril
