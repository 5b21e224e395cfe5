/*
 * Tests an insert that breaks into the player's running playlist: the player is asked to write its
 * entries to winamp.m3u, the item goes on air, and the saved entries are handed back behind it. A
 * simulated player, scripted dialogs and the window models share one virtual clock, so waits can
 * be compared to the millisecond. The tests read the player's command record, its entries, what is
 * on air, and the saved-playlist record that stays in the store when the hand-back fails. The
 * run-button tests reach the same path through a selection, a question and a hold while a notice
 * shows.
 */
#include "rotation/InsertPlayback.hxx"

#include "base/TextFile.hxx"
#include "platform/FileSystem.hxx"
#include "rotation/RotationDisplay.hxx"
#include "rotation/SavedPlaylist.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class InsertPlaybackTest : public testing::StoreFixture
{
protected:
    InsertPlaybackTest() : StoreFixture("insert") {}
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns from that function alone; the macro makes
        // this one return too, before dir_ and store_ are used.
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        fs::create_directory(dir_ / "player");
        fs::create_directory(dir_ / "music");
        // The player's folder is a folder of its own here, beside the music.
        folder_ = (dir_ / "player").string() + "/";
        // The player reads the same virtual clock as the code under test, rounded because NowMs is
        // fractional and the player takes whole milliseconds.
        player_ = std::make_unique<SimulatedPlayer>([this] { return std::llround(time_.NowMs()); },
                                                    folder_);
        player_->SetEventLoop(&time_);
        // A player that takes its time to write its playlist, as a real one does.
        player_->SetWritePlaylistDelayMs(700);
        next_ = std::make_unique<NextItem>(*store_, time_, windows_, random_);
        insert_ = std::make_unique<InsertPlayback>(*store_, time_, *player_, dialogs_, windows_,
                                                   *next_, [this] { return folder_; });
    }
    void TearDown() override
    {
        // insert_ was built on *next_ and *player_, and next_ on *store_, so they are destroyed in
        // that order, before the base fixture's TearDown.
        insert_.reset();
        next_.reset();
        player_.reset();
        StoreFixture::TearDown();
    }

    // An audio file that exists, declared to the player with its length.
    std::string Music(const std::string& name, double seconds = 30)
    {
        // The file has to exist on disk, because PlayInsert refuses a missing path before it sends
        // the player a command. The declared length decides when the item ends in virtual time.
        const std::string path = (dir_ / "music" / name).string();
        EXPECT_TRUE(ReplaceFileContents(path, "audio"));
        player_->DeclareFile(path, seconds, "", name);
        return path;
    }

    // The player's own programme: ten entries, the first on air.
    Lines StartProgramme()
    {
        Lines entries;
        for (int n = 1; n <= 10; ++n) {
            entries.push_back("/programme/song" + std::to_string(n) + ".mp3");
            player_->UserAdd(entries.back());
        }
        player_->UserPlay();
        // Lets the first song get under way, then empties the command record, so that a test
        // counts what the insert sent and nothing from this preparation.
        time_.Run(5000);
        player_->ClearCommands();
        return entries;
    }

    // Counts whole commands: "AddFile" with a path matches that exact path and no other.
    long Count(const std::string& command)
    {
        const auto& commands = player_->Commands();
        return std::count(commands.begin(), commands.end(), command);
    }

    // Declared first and so destroyed last: the player, the timers and the objects under test are
    // all built on this clock.
    VirtualTime time_; // 09:00:00
    std::unique_ptr<SimulatedPlayer> player_;
    MainWindows windows_;
    // A fixed seed keeps the random choices the same from run to run.
    RandomNumbers random_{1};
    ScriptedDialogs dialogs_;
    std::unique_ptr<NextItem> next_;
    std::unique_ptr<InsertPlayback> insert_;
};

TEST_F(InsertPlaybackTest, TheItemPlaysAndThePlayersOwnEntriesComeBackBehindIt)
{
    // The player writes its playlist at once, or some time after the request: then it is asked
    // again every half second, and requests still pending while the list is emptied must not
    // cost the programme.
    const struct {
        // The player is asked at 0 ms and again every 500 ms, and the file is looked for after
        // each request. With a delay of 700 the first request's file appears between the second
        // request at 500 and the third at 1000, hence 3 requests; with 200 it is found after the
        // second, with 0 after the first.
        long long write_delay_ms;
        long requests;
    } cases[] = {{0, 1}, {200, 2}, {700, 3}};
    const std::string jingle = Music("jingle.mp3", 12);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write_delay_ms);
        player_->SetWritePlaylistDelayMs(c.write_delay_ms);
        const Lines programme = StartProgramme();
        int ticks = 0;
        // PlayInsert returns only when the insert is done, so this timer can tick meanwhile only
        // if the waits inside it keep the event loop running.
        auto timer = time_.CreateTimer([&] { ++ticks; });
        timer->SetInterval(100);
        timer->Start();
        const double started = time_.NowMs();

        EXPECT_TRUE(insert_->PlayInsert(jingle));

        EXPECT_EQ(player_->OnAir(), jingle);
        EXPECT_EQ(player_->PlayState(), 1);
        // The item is on air but no longer among the entries: the list holds the ten programme
        // songs again, in their order.
        EXPECT_EQ(player_->Entries(), programme);
        EXPECT_EQ(Count("WritePlaylist"), c.requests);
        EXPECT_EQ(Count("AddFile " + jingle), 1);
        // The saved entries come back, and the song after the one the item took off the air
        // is named to follow it.
        const auto& commands = player_->Commands();
        // Guards the index below: size() is unsigned, and size() - 2 would wrap round on a shorter
        // record.
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[commands.size() - 2], "AddFile " + folder_ + "winamp.m3u");
        // Entries are counted from 0 here. song1, entry 0, was taken off the air, so entry 1 is
        // song2, the one expected on air once the item ends.
        EXPECT_EQ(commands.back(), "SetNextEntry 1");
        // One wait of 500 ms lies between two requests, and the rest of the insert takes at least
        // 400 ms. For 3 requests that makes 2 * 500 + 400 = 1400 ms.
        const double took = time_.NowMs() - started;
        EXPECT_GE(took, 500.0 * (c.requests - 1) + 400);
        // Timers went on running through the waits.
        EXPECT_GE(ticks, static_cast<int>(took / 100) - 1);
        timer->Stop();

        // When the item ends the player goes on with its own programme, at the song after
        // the one that was on air.
        time_.Run(13'000);
        // The jingle lasts 12 seconds, so the 13 seconds just run take the player past its end.
        EXPECT_EQ(player_->OnAir(), programme[1]);
        EXPECT_EQ(player_->Entries(), programme);

        // The next case adds the same ten songs again, so the list must be empty by then, and no
        // playlist file may be left from this one.
        player_->UserClear();
        player_->UserStop();
        fs::remove(folder_ + "winamp.m3u");
    }
}

TEST_F(InsertPlaybackTest, APlaylistFileLeftFromAnEarlierSaveIsNeverHandedBack)
{
    // The player takes its time: the old file must not pass for its answer.
    const Lines programme = StartProgramme();
    ASSERT_TRUE(ReplaceFileContents(folder_ + "winamp.m3u", "#EXTM3U\r\n/old/saved.mp3\r\n"));
    const std::string song = Music("song.mp3");

    EXPECT_TRUE(insert_->PlayInsert(song));
    // Three requests, as for a slow player without an old file. Had the old file been accepted,
    // one request would have been enough and /old/saved.mp3 would stand among the entries.
    EXPECT_EQ(Count("WritePlaylist"), 3);
    EXPECT_EQ(player_->OnAir(), song);
    EXPECT_EQ(player_->Entries(), programme);
    // The record of a saved playlist lasts only while its entries are out of the player; after a
    // complete insert there is none.
    EXPECT_FALSE(ReadSavedPlaylist(*store_));
}

// A player that writes its playlist itself and says whether it did.
class OwnWriter final : public SimulatedPlayer
{
public:
    using SimulatedPlayer::SimulatedPlayer;
    std::optional<PlaylistWrite> LastPlaylistWrite() override { return result; }
    // Nothing: it behaves as a player that writes the file some time after the request.
    std::optional<PlaylistWrite> result;
};

// The insert must have the saved entries in hand before it touches the list. In these cases it
// never gets them, so the song stays on air and the player receives no command but the requests
// themselves.
TEST_F(InsertPlaybackTest, WhenThisRequestsPlaylistIsNotThereTheListIsLeftAloneWithTheReason)
{
    const std::string old_list = "#EXTM3U\r\n/old/saved.mp3\r\n";
    const struct {
        const char* name;
        std::function<void(OwnWriter&)> make;
        // A failure the player reports ends the insert after one request, silence uses up all six,
        // and the last two cases are refused before the first request.
        long requests;
        const char* reason;
    } cases[] = {
        {"the player reports a failed write",
         [](OwnWriter& p) {
             p.FailWritePlaylist(true);
             p.result = {false, "winamp.m3u could not be written: No space left on device"};
         },
         1, "winamp.m3u could not be written: No space left on device"},
        {"the player never writes it", [](OwnWriter& p) { p.FailWritePlaylist(true); }, 6,
         "the player did not save its playlist"},
        {"the old file cannot be removed",
         [this](OwnWriter&) {
             fs::remove(folder_ + "winamp.m3u");
             // A folder with something in it stands where the file was, because a plain remove
             // fails on a folder that is not empty.
             fs::create_directories(folder_ + "winamp.m3u/inside");
         },
         0, "the old winamp.m3u cannot be removed"},
        {"an earlier insert's entries wait to go back",
         [this](OwnWriter&) { NoteSavedPlaylist(*store_, "Jingle 2", folder_ + "winamp.m3u"); }, 0,
         "the saved playlist of Jingle 2 is not given back yet"},
    };
    const std::string jingle = Music("jingle.mp3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a whole tree, since the case with the unremovable file leaves a folder under
        // this name.
        fs::remove_all(folder_ + "winamp.m3u");
        ASSERT_TRUE(ReplaceFileContents(folder_ + "winamp.m3u", old_list));
        OwnWriter player([this] { return std::llround(time_.NowMs()); }, folder_);
        player.SetEventLoop(&time_);
        for (int n = 1; n <= 3; ++n)
            player.UserAdd("/programme/song" + std::to_string(n) + ".mp3");
        player.UserPlay();
        const Lines programme = player.Entries();
        InsertPlayback insert(*store_, time_, player, dialogs_, windows_, *next_,
                              [this] { return folder_; });
        // Runs once the programme is playing, so the trouble concerns the insert alone. The
        // command record is cleared after it for the same reason.
        c.make(player);
        player.ClearCommands();
        insert.SetRecordLeft(false);

        EXPECT_FALSE(insert.PlayInsert(jingle, "Jingle 1"));
        // A search with rfind from position 0 can match only at the very start, so the reason has
        // to begin with the expected text and may go on with further detail.
        EXPECT_EQ(insert.FailureReason().rfind(c.reason, 0), 0u) << insert.FailureReason();
        // Builds a list of that many equal commands. For 0 it is empty, which means the player was
        // not asked at all.
        EXPECT_EQ(player.Commands(), Lines(c.requests, "WritePlaylist"));
        EXPECT_EQ(player.Entries(), programme);
        EXPECT_EQ(player.OnAir(), "/programme/song1.mp3");
        // Stays false in the last case as well, although the store holds a record there: that one
        // belongs to Jingle 2, not to this insert.
        EXPECT_FALSE(insert.RecordLeft());
        ForgetSavedPlaylist(*store_);
    }
}

TEST_F(InsertPlaybackTest, APlayerGoneInTheMiddleFailsTheInsertAndKeepsTheRecord)
{
    // Gone before the item is added, after it plays, and just before the entries go back.
    player_->SetWritePlaylistDelayMs(0);
    const std::string jingle = Music("jingle.mp3");
    // With no write delay the insert still takes at least 400 ms, as the first test checks, so all
    // three moments fall inside it.
    for (const double after_ms : {50.0, 250.0, 390.0}) {
        SCOPED_TRACE(after_ms);
        // The round before left the player gone; without this the next insert would have no player
        // to start with.
        player_->ComeBack();
        StartProgramme();
        auto vanish = time_.CreateTimer([this] { player_->Vanish(); });
        vanish->SetSingleShot(true);
        vanish->SetInterval(after_ms);
        vanish->Start();

        EXPECT_FALSE(insert_->PlayInsert(jingle, "Jingle 1"));
        EXPECT_EQ(insert_->FailureReason(),
                  "the player went away before the saved playlist was given back");
        EXPECT_TRUE(insert_->RecordLeft());
        const std::optional<SavedPlaylist> record = ReadSavedPlaylist(*store_);
        ASSERT_TRUE(record);
        // The record names the item that was under way and the file that holds the entries, which
        // is what giving them back later requires.
        EXPECT_EQ(record->underway, "Jingle 1");
        EXPECT_EQ(record->playlist_file, folder_ + "winamp.m3u");
        // Both traces are cleared for the next round. A record still in the store would have the
        // next insert refused for that reason instead of the one tested.
        insert_->SetRecordLeft(false);
        ForgetSavedPlaylist(*store_);
    }
}

TEST_F(InsertPlaybackTest, WithoutASavedPlaylistNothingIsPlayedAndTheHvrCountdownRestarts)
{
    const Lines programme = StartProgramme();
    const std::string on_air = *player_->OnAir();
    player_->FailWritePlaylist(true);
    AppendItem(*store_, kSongList, "/hvr/one.mp3");
    // The store has one song while the window shows something else, so the line expected at the
    // end can come only from a refresh of the list.
    windows_.hvr.List1.SetLines({"stale"});
    windows_.jobs.lbljngcnt.SetText("untouched");
    const double started = time_.NowMs();

    EXPECT_FALSE(insert_->PlayInsert(Music("jingle.mp3")));

    // Six requests with five looks half a second apart, and not a command more.
    EXPECT_EQ(player_->Commands(), Lines(6, "WritePlaylist"));
    EXPECT_DOUBLE_EQ(time_.NowMs() - started, 2500);
    EXPECT_EQ(player_->Entries(), programme);
    EXPECT_EQ(player_->OnAir(), on_air);
    // No virtual time passes between the insert's return and this call, so the due time worked out
    // here is the same one the label was given.
    EXPECT_EQ(windows_.jobs.lblhvrcnt.Text(), next_->DueTime(1500));
    EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), "untouched");
    EXPECT_EQ(windows_.hvr.List1.Lines(), Lines{"1. /hvr/one.mp3"});
}

TEST_F(InsertPlaybackTest, AMissingItemIsRefusedAtOnceWithoutAskingThePlayer)
{
    const Lines programme = StartProgramme();
    windows_.jobs.lblhvrcnt.SetText("untouched");
    const double started = time_.NowMs();
    std::vector<std::string> refused{(dir_ / "music" / "gone.mp3").string(), std::string()};
    // A file that is there but whose name would break the player's command line is refused
    // the same way (where a file name can hold a line break at all).
    const std::string injected = (dir_ / "music" / "inj\nkill\n.mp3").string();
    // The unnamed stream is closed at the end of this statement, so the file is complete before it
    // is looked for.
    std::ofstream(injected) << "x";
    if (fs::exists(injected))
        refused.push_back(injected);
    for (const std::string& path : refused) {
        EXPECT_FALSE(insert_->PlayInsert(path));
    }
    EXPECT_TRUE(player_->Commands().empty());
    // The clock has not moved, so the refusal comes before the first wait.
    EXPECT_EQ(time_.NowMs(), started);
    EXPECT_EQ(player_->Entries(), programme);
    // Unlike an insert that fails for want of a saved playlist, a refused item does not restart
    // the HVR countdown.
    EXPECT_EQ(windows_.jobs.lblhvrcnt.Text(), "untouched");
}

struct RunCase {
    RotationKind kind;
    const char* title;
    const char* nothing_selected;
    // The question as asked for the line at index 2: List1 counts from 0, the text from 1.
    const char* question_3;
};

constexpr RunCase kRunCases[] = {
    {RotationKind::Jingles, "Run Jingle", "You must select a jingle first.",
     "Warning ! This will interrupt any song on air.\nAre you sure you wish to run Jingle 3 ?"},
    {RotationKind::Songs, "Run Song", "You must select a song first.",
     "Warning ! This will interrupt any song on air.\nAre you sure you wish to run Heavy "
     "Rotation song 3 ?"},
};

class RunButtonTest : public InsertPlaybackTest
{
protected:
    // Three items whose files exist, shown in the window.
    Lines FillList(RotationKind kind)
    {
        Lines items;
        for (int n = 1; n <= 3; ++n) {
            items.push_back(Music((kind == RotationKind::Jingles ? "jng" : "song") +
                                  std::to_string(n) + ".mp3"));
            // Adds to what the list already holds, so a test that fills the same list twice has to
            // clear it in between.
            AppendItem(*store_, ListOf(kind), items.back());
        }
        RefreshList(*store_, ListOf(kind), windows_.Rotation(kind));
        return items;
    }

    void Click(RotationKind kind)
    {
        kind == RotationKind::Jingles ? insert_->RunJingle() : insert_->RunSong();
    }
};

TEST_F(RunButtonTest, WithNoLineSelectedTheButtonAsksForOne)
{
    for (const auto& c : kRunCases) {
        dialogs_.ClearRecords();
        // The list has items, so the box can only be about the missing selection. Filling a list
        // selects no line.
        FillList(c.kind);
        Click(c.kind);
        ASSERT_EQ(dialogs_.Boxes().size(), 1u);
        EXPECT_EQ(dialogs_.Boxes()[0].text, c.nothing_selected);
        EXPECT_EQ(dialogs_.Boxes()[0].title, c.title);
        EXPECT_EQ(dialogs_.Boxes()[0].icon, BoxIcon::Information);
        EXPECT_EQ(dialogs_.Boxes()[0].buttons, BoxButtons::Ok);
    }
    EXPECT_TRUE(player_->Commands().empty());
}

TEST_F(RunButtonTest, TheItemAtTheCurrentLinePlaysAfterAYes)
{
    for (const auto& c : kRunCases) {
        SCOPED_TRACE(c.title);
        const Lines programme = StartProgramme();
        const Lines items = FillList(c.kind);
        auto& window = windows_.Rotation(c.kind);
        window.List1.SetCurrent(2);
        // The schedule's next item is the first one while the third line is selected, so playing
        // items[2] shows that the button follows the selection.
        window.next_field.SetText("1");
        windows_.jobs.lbljngcnt.SetText("09:30:00");
        windows_.jobs.lblhvrcnt.SetText("09:45:00");

        dialogs_.ClearRecords();
        // The No comes first, so that the empty command record proves that nothing is sent before
        // a Yes.
        dialogs_.QueueAnswer(BoxAnswer::No);
        Click(c.kind);
        ASSERT_EQ(dialogs_.Boxes().size(), 1u);
        EXPECT_EQ(dialogs_.Boxes()[0].text, c.question_3);
        EXPECT_EQ(dialogs_.Boxes()[0].title, c.title);
        EXPECT_EQ(dialogs_.Boxes()[0].icon, BoxIcon::Information);
        EXPECT_EQ(dialogs_.Boxes()[0].buttons, BoxButtons::YesNo);
        EXPECT_TRUE(player_->Commands().empty());

        dialogs_.QueueAnswer(BoxAnswer::Yes);
        Click(c.kind);
        EXPECT_EQ(player_->OnAir(), items[2]);
        EXPECT_EQ(player_->Entries(), programme);
        // A run by hand leaves the schedule as it was.
        EXPECT_EQ(window.next_field.Text(), "1");
        EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), "09:30:00");
        EXPECT_EQ(windows_.jobs.lblhvrcnt.Text(), "09:45:00");
        EXPECT_EQ(ItemCount(*store_, ListOf(c.kind)), 3);

        player_->UserClear();
        player_->UserStop();
        ClearItems(*store_, ListOf(c.kind));
        fs::remove(folder_ + "winamp.m3u");
    }
}

TEST_F(RunButtonTest, AnItemWhoseFileHasGoneIsRemovedSilently)
{
    for (const auto& c : kRunCases) {
        SCOPED_TRACE(c.title);
        const Lines items = FillList(c.kind);
        // The file goes after the list was filled and shown, so the line can still be selected and
        // the question is still asked.
        fs::remove(items[1]);
        windows_.Rotation(c.kind).List1.SetCurrent(1);
        dialogs_.ClearRecords();
        dialogs_.QueueAnswer(BoxAnswer::Yes);
        Click(c.kind);

        EXPECT_EQ(dialogs_.Boxes().size(), 1u); // the question only
        EXPECT_TRUE(player_->Commands().empty());
        EXPECT_EQ(ItemCount(*store_, ListOf(c.kind)), 2);
        // Items are numbered from 1 in the store. With the second of three removed, the third
        // moves up and becomes number 2.
        EXPECT_EQ(ReadItem(*store_, ListOf(c.kind), 2), items[2]);
        EXPECT_EQ(windows_.Rotation(c.kind).List1.Lines(), DisplayLines(*store_, ListOf(c.kind)));
        ClearItems(*store_, ListOf(c.kind));
    }
}

TEST_F(RunButtonTest, AScheduledInsertsNoticeLineHoldsBothButtons)
{
    for (const auto& c : kRunCases)
        FillList(c.kind);
    // Only a notice that is shown and has text counts.
    const struct {
        RotationKind notice_on;
        const char* text;
        bool visible;
        bool held;
    } notices[] = {
        {RotationKind::Jingles, "Now running Jingle 2...", true, true},
        {RotationKind::Songs, "Now running HVR Song 1...", true, true},
        {RotationKind::Jingles, "", true, false},
        {RotationKind::Songs, "Now running HVR Song 1...", false, false},
    };
    // Four notices times two buttons: a notice in one window is tried against the button of the
    // other as well as its own.
    for (const auto& n : notices) {
        for (const auto& c : kRunCases) {
            SCOPED_TRACE(std::string(c.title) + " / " + n.text);
            Label& notice = windows_.Rotation(n.notice_on).Label3;
            notice.SetText(n.text);
            notice.SetVisible(n.visible);
            windows_.Rotation(c.kind).List1.SetCurrent(0);
            dialogs_.ClearRecords();
            Click(c.kind); // the question, if asked, is answered No
            // A held button does nothing at all, not even ask, so no box means held.
            EXPECT_EQ(dialogs_.Boxes().empty(), n.held);
            EXPECT_TRUE(player_->Commands().empty());
            // Otherwise a notice left in one window would still hold the buttons when the next
            // case puts its own in the other.
            notice.SetText("");
            notice.SetVisible(false);
        }
    }
}

} // namespace
} // namespace tessaril
