// What only the simulated player has: songs that end on the virtual clock, the controls a test
// drives it with, and the failures it gives on request. What every player shares is checked by
// the contract suite.
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

// Binary mode keeps the \r\n line ends as they are on disk, so the list file can be compared byte
// for byte. A file that cannot be opened reads as an empty string.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own player, its own temporary folder and a clock that moves only when the
// test moves it. No test here sleeps, so the limits can be checked to the millisecond.
class SimulatedPlayerTest : public ::testing::Test
{
protected:
    SimulatedPlayerTest()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tessaril-simplayer-XXXXXX").string();
        // mkdtemp writes the final name over the six X characters in place, so it needs the
        // string's own buffer and a pattern that ends in them. The slash can be added only
        // afterwards.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern + "/";
        // The player reads the time through this callback, so changing now_ms_ is enough to let
        // time pass. What became due in between shows at the next call into the player.
        player_ = std::make_unique<SimulatedPlayer>([this] { return now_ms_; }, folder_);
    }
    ~SimulatedPlayerTest() override
    {
        // The player goes before the folder it writes to. The error code overload keeps a failed
        // removal from throwing out of the destructor.
        player_.reset();
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    SimulatedPlayer& p() { return *player_; }
    void Advance(long long ms) { now_ms_ += ms; }
    std::string Title() { return p().PlayerWindowTitle().value_or("<no window>"); }
    std::string ListFile() const { return folder_ + "winamp.m3u"; }

    // Three songs of 10, 20 and 30 seconds, in the list and stopped.
    void AddThreeSongs()
    {
        p().DeclareFile("/music/a.mp3", 10, "Artist A", "Song A");
        p().DeclareFile("/music/b.mp3", 20, "Artist B", "Song B");
        p().DeclareFile("/music/c.mp3", 30, "Artist C", "Song C");
        for (const char* path : {"/music/a.mp3", "/music/b.mp3", "/music/c.mp3"})
            p().AddFile(path);
    }

    // The clock starts far from zero, so a position counted from anything but the start of play
    // would miss the expected values.
    long long now_ms_ = 5'000'000;
    std::string folder_;
    std::unique_ptr<SimulatedPlayer> player_;
};

TEST_F(SimulatedPlayerTest, SongsEndOnTheClockAndTheListPlaysThrough)
{
    AddThreeSongs();
    p().StartPlay();
    // Each row is a jump from the start of play; the song on air and its position follow.
    static constexpr struct {
        // The offsets count from the start of play, not from the row before. At 35,500 songs a and
        // b have used 10,000 + 20,000, which leaves 5,500 in song c, although no call was made
        // when b ended. A song's exact end already belongs to the next one, as the rows at 9,999
        // and 10,000 show.
        long long at_ms;
        int state;
        const char* title;
        long position_ms;
    } cases[] = {
        {0, 1, "1. Artist A - Song A - Winamp", 0},
        {9'999, 1, "1. Artist A - Song A - Winamp", 9'999},
        {10'000, 1, "2. Artist B - Song B - Winamp", 0},
        {35'500, 1, "3. Artist C - Song C - Winamp", 5'500},
        {59'999, 1, "3. Artist C - Song C - Winamp", 29'999},
        // The end of the list stops on the first entry.
        {60'000, 0, "1. Artist A - Song A - Winamp [Stopped]", 0},
        {90'000, 0, "1. Artist A - Song A - Winamp [Stopped]", 0},
    };
    const long long start = now_ms_;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at_ms);
        now_ms_ = start + c.at_ms;
        EXPECT_EQ(p().PlayState(), c.state);
        EXPECT_EQ(Title(), c.title);
        EXPECT_EQ(p().PositionMs(), c.position_ms);
    }
}

TEST_F(SimulatedPlayerTest, ALongJumpWithRepeatLandsWhereTheTurnsSay)
{
    AddThreeSongs();
    // With repeat on, a turn lasts 10 + 20 + 30 = 60 s, so 86,400 s make exactly 1,440 turns and
    // cancel out. Of the 15 s left, song a takes 10.
    p().RepeatOn();
    p().StartPlay();
    // A day of one-minute turns, plus 15 s: the second song, five seconds in.
    Advance(86'400'000LL + 15'000);
    EXPECT_EQ(p().PlayState(), 1);
    EXPECT_EQ(Title(), "2. Artist B - Song B - Winamp");
    EXPECT_EQ(p().PositionMs(), 5'000);
}

TEST_F(SimulatedPlayerTest, StreamsPlayUntilStoppedAndTheLineInputShowsItsTitle)
{
    p().AddFile("line://title=Tessaril_Scheduled_Live_Feed");
    p().AddFile("/music/after.mp3");
    p().StartPlay();
    // A stream has length -1 and no end, so after ten hours the second entry still has not had its
    // turn while the position keeps counting.
    Advance(10LL * 3600 * 1000);
    EXPECT_EQ(p().PlayState(), 1);
    EXPECT_EQ(p().LengthSeconds(), -1);
    EXPECT_EQ(p().PositionMs(), 10L * 3600 * 1000);
    EXPECT_EQ(Title(), "1. Tessaril_Scheduled_Live_Feed - Winamp");

    p().StopPlay();
    p().ClearPlaylist();
    // A plain stream address is shown whole, while the line input above shows only the text after
    // "title=".
    p().AddFile("http://radio.example/live");
    p().StartPlay();
    EXPECT_EQ(Title(), "1. http://radio.example/live - Winamp");
}

TEST_F(SimulatedPlayerTest, UndeclaredFilesHaveTheDefaultLengthAndShowTheirFileName)
{
    p().AddFile("/music/Some Take.final.mp3");
    p().StartPlay();
    EXPECT_EQ(p().LengthSeconds(), SimulatedPlayer::kDefaultLengthMs / 1000);
    // Only the last extension is cut off, so the dot inside the name stays.
    EXPECT_EQ(Title(), "1. Some Take.final - Winamp");
    Advance(SimulatedPlayer::kDefaultLengthMs);
    EXPECT_EQ(p().PlayState(), 0);
}

// What the files say where nothing was declared, asked once a file; a list taken up where the
// real player stands, halfway into its second entry.
TEST_F(SimulatedPlayerTest, TheFileLookupAndPlayingFromWhereAPlayerStands)
{
    std::vector<std::string> asked;
    // Returning nullopt leaves a file with the default length and its file name as title. A
    // declared file does not reach the lookup, and an answer is kept: title and length are read
    // several times below, yet each path appears once in asked.
    p().SetFileLookup([&](const std::string& path) -> std::optional<SimulatedPlayer::FileFacts> {
        asked.push_back(path);
        if (path == "/music/known.mp3")
            return SimulatedPlayer::FileFacts{12, "Artist", "Known"};
        return std::nullopt;
    });
    p().DeclareFile("/music/declared.mp3", 5, "", "");
    for (const char* path : {"/music/declared.mp3", "/music/known.mp3", "/music/unknown.mp3"})
        p().UserAdd(path);
    // Entries count from 0 here and from 1 in the title. Starting 7,000 ms into the 12 s song
    // leaves 5,000 ms, which the next Advance uses up exactly.
    p().UserPlayAt(1, 7000);
    EXPECT_EQ(Title(), "2. Artist - Known - Winamp");
    EXPECT_EQ(p().PositionMs(), 7000);
    EXPECT_EQ(p().LengthSeconds(), 12);
    Advance(5000); // the known file ends, the unknown one plays for the default length
    EXPECT_EQ(Title(), "3. unknown - Winamp");
    EXPECT_EQ(p().LengthSeconds(), SimulatedPlayer::kDefaultLengthMs / 1000);
    Advance(SimulatedPlayer::kDefaultLengthMs);
    EXPECT_EQ(p().PlayState(), 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"/music/known.mp3", "/music/unknown.mp3"}));

    p().UserPlayAt(9, 0); // no such entry: nothing changes
    EXPECT_EQ(p().PlayState(), 0);
}

TEST_F(SimulatedPlayerTest, ShufflePlaysEachEntryOnceARoundInAnOrderTheSeedRepeats)
{
    auto round = [&](std::uint32_t seed) {
        // The list has to be empty once the player is back: entries left from an earlier round
        // would still be playing after eight songs, and the check for the stopped state would
        // fail.
        p().ComeBack();
        p().SetSeed(seed);
        std::vector<std::string> order;
        for (int i = 0; i < 8; ++i) {
            const std::string path = "/music/" + std::to_string(i) + ".mp3";
            p().DeclareFile(path, 10, "", std::to_string(i));
            p().AddFile(path);
        }
        p().ShuffleOn();
        p().StartPlay();
        for (int i = 0; i < 8; ++i) {
            // Each song lasts 10 s and the clock moves by exactly that, so every read falls on the
            // start of a new song. The eighth read comes before the final Advance, so there is
            // still a song to dereference.
            order.push_back(*p().OnAir());
            Advance(10'000);
        }
        EXPECT_EQ(p().PlayState(), 0) << "without repeat one round ends the play";
        return order;
    };
    const std::vector<std::string> first = round(7);
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 8u);
    EXPECT_EQ(round(7), first);
    // Eight songs have 40,320 orders, and two seeds could in principle share one. A different way
    // of shuffling may therefore need another seed here.
    EXPECT_NE(round(8), first);
}

TEST_F(SimulatedPlayerTest, ThePlayerPauseHoldsThePosition)
{
    AddThreeSongs();
    p().StartPlay();
    Advance(4'000);
    p().UserPause();
    // The wait is longer than the 10 s song, so paused time that counted would show up as a later
    // song. After resuming, the position goes on from 4,000.
    Advance(60'000);
    EXPECT_EQ(p().PlayState(), 3);
    EXPECT_EQ(p().PositionMs(), 4'000);
    EXPECT_EQ(Title(), "1. Artist A - Song A - Winamp [Paused]");
    p().UserPlay();
    Advance(1'000);
    EXPECT_EQ(p().PlayState(), 1);
    EXPECT_EQ(p().PositionMs(), 5'000);
}

TEST_F(SimulatedPlayerTest, TheUserChangesTheListWithoutItCountingAsACommand)
{
    p().UserAdd("/music/a.mp3");
    p().UserAdd("/music/b.mp3");
    p().UserPlay();
    p().UserShuffle(true);
    p().UserRepeat(true);
    EXPECT_EQ(p().PlaylistLength(), 2);
    EXPECT_EQ(p().ShuffleState(), 1);
    EXPECT_EQ(p().RepeatState(), 1);
    // Emptying the list does not stop the song on air; OnAir keeps its path until the stop.
    p().UserClear();
    EXPECT_EQ(p().PlaylistLength(), 0);
    EXPECT_EQ(p().OnAir(), "/music/a.mp3");
    p().UserStop();
    EXPECT_EQ(p().OnAir(), std::nullopt);
    EXPECT_TRUE(p().Commands().empty());
}

TEST_F(SimulatedPlayerTest, WritesTheListAsExtendedM3uAndReadsItBack)
{
    // The length is written in whole seconds, so 125.4 becomes 125. The undeclared file gets the
    // default of 180 and the stream -1.
    p().DeclareFile("/music/a.mp3", 125.4, "Artist A", "Song A");
    p().AddFile("/music/a.mp3");
    p().AddFile("/music/untagged take.ogg");
    p().AddFile("line://title=Studio");
    EXPECT_EQ(p().WritePlaylist(), 0);
    EXPECT_EQ(ReadWhole(ListFile()), "#EXTM3U\r\n"
                                     "#EXTINF:125,Artist A - Song A\r\n"
                                     "/music/a.mp3\r\n"
                                     "#EXTINF:180,untagged take\r\n"
                                     "/music/untagged take.ogg\r\n"
                                     "#EXTINF:-1,Studio\r\n"
                                     "line://title=Studio\r\n");
    // Nothing is left beside it from writing it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                            std::filesystem::directory_iterator()),
              1);

    p().ClearPlaylist();
    // Adding a playlist file adds the entries it names, not the file itself. The list is emptied
    // first because adding appends.
    p().AddFile(ListFile());
    EXPECT_EQ(p().Entries(), (std::vector<std::string>{"/music/a.mp3", "/music/untagged take.ogg",
                                                       "line://title=Studio"}));
}

TEST_F(SimulatedPlayerTest, PlaylistFilesResolveRelativeEntriesAgainstTheirFolder)
{
    std::filesystem::create_directories(folder_ + "lists");
    static constexpr struct {
        const char* name;
        // The first text holds what a reader must get past: an upper-case extension, a byte order
        // mark, comment lines and a blank line. The second names File2 before File1, and the
        // entries must still come out by number. Both therefore give the same list.
        const char* text;
    } cases[] = {
        {"a.M3U", "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:3,x\r\nsub/one.mp3\r\n\r\n/abs/two.mp3\r\n"},
        {"a.pls", "[playlist]\nFile2=/abs/two.mp3\nTitle1=x\nFile1=sub/one.mp3\n"
                  "NumberOfEntries=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = folder_ + "lists/" + c.name;
        std::ofstream(list, std::ios::binary) << c.text;
        p().ClearPlaylist();
        p().AddFile(list);
        EXPECT_EQ(p().Entries(),
                  (std::vector<std::string>{folder_ + "lists/sub/one.mp3", "/abs/two.mp3"}));
    }
    // A playlist that is not there adds nothing, as the player would.
    p().ClearPlaylist();
    p().AddFile(folder_ + "missing.m3u");
    EXPECT_EQ(p().PlaylistLength(), 0);
}

TEST_F(SimulatedPlayerTest, VersionGatesAndTexts)
{
    AddThreeSongs();
    // The rows sit on both sides of two limits. The list file is written from 5812 up and not at
    // 5811; the list length is answered from 8192 up and is -1 at 8191.
    static constexpr struct {
        long number;
        const char* text;
        bool writes;
        long length;
        const char* idle_title;
    } cases[] = {
        {0x2095, "2.05", true, 3, "Winamp 2.95"}, {8192, "2.00", true, 3, "Winamp 2.00"},
        {8191, "1.FF", true, -1, "Winamp 1.FF"},  {5812, "1.666", true, -1, "Winamp 1.666"},
        {5811, "1.64", false, -1, "Winamp 1.64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // A file left by the row before would make the check for a written file pass by itself.
        std::filesystem::remove(ListFile());
        p().SetVersionNumber(c.number);
        EXPECT_EQ(p().PlayerVersion(), c.text);
        p().WritePlaylist();
        EXPECT_EQ(std::filesystem::exists(ListFile()), c.writes);
        EXPECT_EQ(p().PlaylistLength(), c.length);
    }
    // With entries in the list the title would name a song, so the list is emptied before the idle
    // titles are read.
    p().ClearPlaylist();
    for (const auto& c : cases) {
        p().SetVersionNumber(c.number);
        EXPECT_EQ(Title(), c.idle_title);
    }
}

TEST_F(SimulatedPlayerTest, ADelayedListFileComesByTheLoopsTimerWhileTheCallerPauses)
{
    // The clock is declared first and so outlives the player, which keeps a pointer to it and a
    // callback that reads it.
    VirtualTime time;
    SimulatedPlayer player([&] { return std::llround(time.NowMs()); }, folder_);
    player.SetEventLoop(&time);
    player.SetWritePlaylistDelayMs(700);
    player.AddFile("/music/a.mp3");
    player.WritePlaylist();
    // No call goes to the player between the two pauses, so only a timer on the loop can bring the
    // file, at 699 + 1 = 700 ms.
    time.Pause(699);
    EXPECT_FALSE(std::filesystem::exists(ListFile()));
    time.Pause(1);
    EXPECT_TRUE(std::filesystem::exists(ListFile()));
}

TEST_F(SimulatedPlayerTest, WithoutALoopADelayedListFileComesWithTheNextCall)
{
    p().SetWritePlaylistDelayMs(500);
    p().AddFile("/music/a.mp3");
    p().WritePlaylist();
    Advance(499);
    // The state itself does not matter here. Without a loop, a file that is due gets written only
    // when some call reaches the player, and at 499 ms such a call must still write nothing.
    p().PlayState();
    EXPECT_FALSE(std::filesystem::exists(ListFile()));
    Advance(1);
    p().PlayState();
    EXPECT_TRUE(std::filesystem::exists(ListFile()));
}

TEST_F(SimulatedPlayerTest, FailuresOnRequest)
{
    AddThreeSongs();
    p().StartPlay();

    // The song plays throughout; only the reply is forced. 0 and 3 pass through as they are, while
    // 7 and -1, which stand for no known state, both come out as 2.
    static constexpr struct {
        int raw;
        int state;
    } replies[] = {{7, 2}, {-1, 2}, {3, 3}, {0, 0}};
    for (const auto& r : replies) {
        p().FailPlayStateWith(r.raw);
        EXPECT_EQ(p().PlayState(), r.state) << r.raw;
    }
    p().FailPlayStateWith(std::nullopt);
    EXPECT_EQ(p().PlayState(), 1);

    p().FailWritePlaylist(true);
    p().WritePlaylist();
    // Time and one more call give a write that was merely late its chance to appear, so the
    // missing file means a real failure.
    Advance(10'000);
    p().PlayState();
    EXPECT_FALSE(std::filesystem::exists(ListFile()));

    // A menu read that fails inside the query: the switches then send no toggle.
    p().FailMenuState(true);
    EXPECT_EQ(p().ShuffleState(), -1);
    EXPECT_EQ(p().RepeatState(), -1);
    p().ShuffleOn();
    p().RepeatOn();
    p().FailMenuState(false);
    // Had ShuffleOn or RepeatOn sent a toggle while the state could not be read, these would now
    // be 1.
    EXPECT_EQ(p().ShuffleState(), 0);
    EXPECT_EQ(p().RepeatState(), 0);
}

TEST_F(SimulatedPlayerTest, LaunchBringsUpAFreshWindowAfterItsDelay)
{
    AddThreeSongs();
    p().StartPlay();
    p().RepeatOn();
    EXPECT_TRUE(p().LaunchPlayer()) << "a running player takes a second launch";
    // The second launch reports success but leaves the running player and its list untouched.
    EXPECT_EQ(p().PlaylistLength(), 3);

    p().Vanish();
    p().SetLaunchDelayMs(1'500);
    EXPECT_TRUE(p().LaunchPlayer());
    // A launch that succeeds only means the program was started. The window comes 1,500 ms later,
    // with an empty list and repeat off, although repeat was on before the player vanished.
    Advance(1'499);
    EXPECT_FALSE(p().PlayerRunning());
    Advance(1);
    EXPECT_TRUE(p().PlayerRunning());
    EXPECT_EQ(p().PlaylistLength(), 0);
    EXPECT_EQ(p().PlayState(), 0);
    EXPECT_EQ(p().RepeatState(), 0);
    EXPECT_EQ(p().ProgramFile(), folder_ + "winamp.exe");
    EXPECT_EQ(p().PlayerFolder(), folder_);

    p().ClosePlayer();
    // A negative delay means the window does not come at all. LaunchPlayer still returns true, so
    // a caller has to watch PlayerRunning with a time limit of its own. The failed launch further
    // down returns false straight away.
    p().SetLaunchDelayMs(-1);
    EXPECT_TRUE(p().LaunchPlayer());
    Advance(3'600'000);
    EXPECT_FALSE(p().PlayerRunning()) << "a player that hangs while loading";

    p().Vanish();
    p().FailLaunch(true);
    p().SetLaunchDelayMs(0);
    EXPECT_FALSE(p().LaunchPlayer());
    Advance(10'000);
    EXPECT_FALSE(p().PlayerRunning());
}

TEST_F(SimulatedPlayerTest, AFrozenPlayerNeitherAnswersNorPlaysNorWrites)
{
    AddThreeSongs();
    p().SetWritePlaylistDelayMs(100);
    p().StartPlay();
    Advance(2'000);
    // The file is due 100 ms from now, but the freeze comes first, so the write is still pending
    // when the player stops responding.
    p().WritePlaylist();
    p().Freeze();
    Advance(30'000);
    EXPECT_FALSE(p().PlayerRunning());
    EXPECT_EQ(p().PlayerWindowTitle(), std::nullopt);
    EXPECT_EQ(p().PlaylistLength(), -1);
    // A command sent to a frozen player is lost, not held back: the three entries are still there
    // after the thaw.
    p().ClearPlaylist();
    EXPECT_FALSE(std::filesystem::exists(ListFile()));

    p().Thaw();
    // The 30 s spent frozen do not count as playing time, or the 10 s song would be long over. The
    // overdue list file, though, is written once the player responds again.
    EXPECT_EQ(p().PositionMs(), 2'000);
    EXPECT_EQ(p().PlaylistLength(), 3);
    EXPECT_TRUE(std::filesystem::exists(ListFile()));
}

TEST_F(SimulatedPlayerTest, EveryCommandIsRecordedAndObservedEvenWithNoPlayer)
{
    std::vector<std::string> seen;
    p().SetCommandObserver([&](const std::string& line) { seen.push_back(line); });
    p().AddFile("/music/a.mp3");
    p().StartPlay();
    p().PlayState(); // queries are not commands
    p().WritePlaylist();
    p().ShuffleOn();
    p().RepeatOff();
    p().ClosePlayer();
    p().ClearPlaylist();
    p().StopPlay();
    p().LaunchPlayer();
    // ClearPlaylist and StopPlay come after ClosePlayer and have no player to act on, yet both are
    // listed. Recording must therefore come before any check for a running player.
    const std::vector<std::string> expected = {
        "AddFile /music/a.mp3", "StartPlay",     "WritePlaylist", "ShuffleOn",    "RepeatOff",
        "ClosePlayer",          "ClearPlaylist", "StopPlay",      "LaunchPlayer",
    };
    EXPECT_EQ(p().Commands(), expected);
    EXPECT_EQ(seen, expected);
}

} // namespace
} // namespace tessaril
