// What the rest of the program relies on from a player, run against every player that registers
// a world. The scheduler, the inserts and the monitor were written against Winamp's behaviour;
// each case here is one of the things they take for granted.
#include "PlayerContract.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <string>
#include <vector>

namespace tessaril::contract
{

std::vector<PlayerKind>& PlayerKinds()
{
    static std::vector<PlayerKind> kinds;
    return kinds;
}

namespace
{

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The leading number of a version text ("2.05" -> 2.05, "0." -> 0).
double VersionValue(const std::string& text)
{
    try {
        return std::stod(text);
    } catch (...) {
        return 0;
    }
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

struct Track {
    std::string path;
    std::string name; // what the window title shows: "Artist - Title"
};

class PlayerContract : public ::testing::TestWithParam<PlayerKind>
{
protected:
    void SetUp() override
    {
        world_ = GetParam().make();
        if (!world_)
            GTEST_SKIP() << GetParam().name << " player is not available on this machine";
        ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayerRunning(); }, 10))
            << "the player did not come up";
        // Every case starts from an empty, stopped list with shuffle and repeat off.
        p().StopPlay();
        p().ClearPlaylist();
        p().ShuffleOff();
        p().RepeatOff();
        ASSERT_EQ(p().PlaylistLength(), 0);
    }

    Player& p() { return world_->player(); }

    Track MakeTrack(const std::string& file, double seconds, const std::string& artist,
                    const std::string& title)
    {
        return {world_->MakeAudioFile(file, seconds, artist, title), artist + " - " + title};
    }

    std::string Title()
    {
        auto title = p().PlayerWindowTitle();
        return title ? *title : std::string("<no window>");
    }

    bool TitleShows(const std::string& text) { return Title().find(text) != std::string::npos; }

    // A folder beside the audio files for playlist files the test writes itself.
    std::filesystem::path FolderOf(const std::string& path)
    {
        return std::filesystem::path(path).parent_path();
    }

    // Has the player save its list as winamp.m3u in its folder, and waits for the file.
    bool SaveList(const std::string& saved)
    {
        std::filesystem::remove(saved);
        p().WritePlaylist();
        return world_->WaitUntil([&] { return std::filesystem::exists(saved); }, 3);
    }

    // The item played at once in place of what is on air, the list left empty under it.
    void PlayAlone(const Track& item)
    {
        while (p().PlaylistLength() > 0)
            p().ClearPlaylist();
        p().ClearPlaylist();
        p().AddFile(item.path);
        p().StartPlay();
        world_->Advance(0.1);
        while (p().PlaylistLength() > 0)
            p().ClearPlaylist();
    }

    // Every result a player gives when no player answers, each call within the bound.
    void ExpectMissingPlayer(double bound_each)
    {
        auto timed = [&](const char* what, auto call) {
            auto start = Clock::now();
            call();
            EXPECT_LE(SecondsSince(start), bound_each) << what << " waited too long";
        };
        timed("PlayerRunning", [&] { EXPECT_FALSE(p().PlayerRunning()); });
        timed("PlayerWindowTitle", [&] { EXPECT_FALSE(p().PlayerWindowTitle().has_value()); });
        timed("PlayerVersionNumber", [&] { EXPECT_EQ(p().PlayerVersionNumber(), 0); });
        timed("PlayerVersion", [&] { EXPECT_EQ(p().PlayerVersion(), "0."); });
        timed("PlayState", [&] { EXPECT_EQ(p().PlayState(), 0); });
        timed("PositionMs", [&] { EXPECT_EQ(p().PositionMs(), 0); });
        timed("LengthSeconds", [&] { EXPECT_EQ(p().LengthSeconds(), 0); });
        timed("WritePlaylist", [&] { EXPECT_EQ(p().WritePlaylist(), 0); });
        timed("PlaylistLength", [&] { EXPECT_EQ(p().PlaylistLength(), -1); });
        timed("ShuffleState", [&] { EXPECT_EQ(p().ShuffleState(), 0); });
        timed("RepeatState", [&] { EXPECT_EQ(p().RepeatState(), 0); });
        timed("AddFile", [&] { p().AddFile("/nowhere/song.flac"); });
        timed("ClearPlaylist", [&] { p().ClearPlaylist(); });
        timed("StartPlay", [&] { p().StartPlay(); });
        timed("StopPlay", [&] { p().StopPlay(); });
        timed("ShuffleOn", [&] { p().ShuffleOn(); });
        timed("RepeatOff", [&] { p().RepeatOff(); });
    }

    std::unique_ptr<PlayerWorld> world_;
};

TEST_P(PlayerContract, ReportsAVersionThatPassesEveryGate)
{
    // The playlist gates compare the number (5812, 8192); startup compares the text's value.
    EXPECT_GE(p().PlayerVersionNumber(), 8192);
    EXPECT_GE(VersionValue(p().PlayerVersion()), 2.0);
    EXPECT_LT(VersionValue(p().PlayerVersion()), 3.0);
}

TEST_P(PlayerContract, PlaysTheListInOrderAndReportsStatePositionAndLength)
{
    auto first = MakeTrack("first.flac", 2, "Artist One", "Title One");
    auto second = MakeTrack("second.flac", 2, "Artist Two", "Title Two");
    p().AddFile(first.path);
    p().AddFile(second.path);
    EXPECT_EQ(p().PlaylistLength(), 2);
    EXPECT_EQ(p().PlayState(), 0);

    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
    EXPECT_TRUE(StartsWith(Title(), "1. " + first.name + " - ")) << Title();
    EXPECT_NEAR(p().LengthSeconds(), 2, 1);
    EXPECT_TRUE(world_->WaitUntil([&] { return p().PositionMs() >= 300; }, 1.5));
    EXPECT_LE(p().PositionMs(), 2000);

    // When an entry ends the next one plays, and the end of the list stops the player.
    ASSERT_TRUE(world_->WaitUntil([&] { return TitleShows("2. " + second.name + " - "); }, 4))
        << Title();
    EXPECT_EQ(p().PlayState(), 1);
    EXPECT_EQ(p().PlaylistLength(), 2);
    // The last entry plays to its end, through whatever the sound output still holds of it.
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 0; }, 7));
    EXPECT_EQ(p().PlaylistLength(), 2);
}

TEST_P(PlayerContract, StopStopsAndStartPlayStartsAgain)
{
    auto track = MakeTrack("long.flac", 3, "Artist", "Title");
    p().AddFile(track.path);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
    p().StopPlay();
    EXPECT_EQ(p().PlayState(), 0);
    EXPECT_EQ(p().PlaylistLength(), 1);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
    EXPECT_LE(p().PositionMs(), 1500);
}

TEST_P(PlayerContract, AnUntaggedFileShowsItsNameWithoutFolderOrExtension)
{
    auto path = world_->MakeAudioFile("plain take.flac", 2, "", "");
    p().AddFile(path);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
    EXPECT_TRUE(StartsWith(Title(), "1. plain take - ")) << Title();
}

TEST_P(PlayerContract, ClearingWhileStoppedEmptiesTheList)
{
    auto track = MakeTrack("a.flac", 2, "A", "B");
    p().AddFile(track.path);
    p().AddFile(track.path);
    ASSERT_EQ(p().PlaylistLength(), 2);
    p().ClearPlaylist();
    EXPECT_EQ(p().PlaylistLength(), 0);
    p().StartPlay();
    world_->Advance(0.3);
    EXPECT_EQ(p().PlayState(), 0);
}

TEST_P(PlayerContract, ClearingWhilePlayingKeepsTheSongOnAirAndAnAddedEntryFollowsIt)
{
    auto on_air = MakeTrack("onair.flac", 2, "On Air", "Song");
    auto other = MakeTrack("other.flac", 2, "Other", "Song");
    auto next = MakeTrack("next.flac", 2, "Next", "Song");
    p().AddFile(on_air.path);
    p().AddFile(other.path);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));

    p().ClearPlaylist();
    EXPECT_EQ(p().PlaylistLength(), 0);
    EXPECT_EQ(p().PlayState(), 1);
    EXPECT_TRUE(TitleShows(on_air.name)) << Title();
    EXPECT_GT(p().LengthSeconds(), 0);

    p().AddFile(next.path);
    EXPECT_EQ(p().PlaylistLength(), 1);
    EXPECT_TRUE(TitleShows(on_air.name)) << Title();

    // The song set aside ends, the added entry follows as the list's first, and the song that
    // was cleared is not played.
    ASSERT_TRUE(world_->WaitUntil([&] { return TitleShows(next.name); }, 4)) << Title();
    EXPECT_TRUE(StartsWith(Title(), "1. " + next.name + " - ")) << Title();
    EXPECT_EQ(p().PlayState(), 1);
    EXPECT_EQ(p().PlaylistLength(), 1);
    // Through what the sound output still holds of it.
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 0; }, 7)) << Title();
    EXPECT_FALSE(TitleShows(other.name)) << Title();
}

TEST_P(PlayerContract, StartPlayAfterClearingStartsTheFirstEntryAtOnce)
{
    auto on_air = MakeTrack("onair.flac", 3, "On Air", "Song");
    auto insert = MakeTrack("insert.flac", 2, "Insert", "Jingle");
    p().AddFile(on_air.path);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
    p().ClearPlaylist();
    p().AddFile(insert.path);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return TitleShows(insert.name); }, 1)) << Title();
    EXPECT_EQ(p().PlayState(), 1);
    EXPECT_EQ(p().PlaylistLength(), 1);
    EXPECT_LE(p().PositionMs(), 1000);
}

TEST_P(PlayerContract, StoppingASongSetAsideLeavesTheListEmpty)
{
    auto on_air = MakeTrack("onair.flac", 3, "On Air", "Song");
    p().AddFile(on_air.path);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
    p().ClearPlaylist();
    p().StopPlay();
    EXPECT_EQ(p().PlayState(), 0);
    EXPECT_EQ(p().PlaylistLength(), 0);
    p().StartPlay();
    world_->Advance(0.3);
    EXPECT_EQ(p().PlayState(), 0);
}

// The insert as the scheduler plays it: save the list through the player, empty it, play the
// item alone, empty the list again while the item plays, and hand the saved file back.
TEST_P(PlayerContract, AnInsertGivesTheSavedTenEntriesBackBehindIt)
{
    std::vector<Track> programme;
    for (int i = 0; i < 10; ++i)
        programme.push_back(MakeTrack("prog" + std::to_string(i) + ".flac", 3,
                                      "Artist " + std::to_string(i), "Title " + std::to_string(i)));
    auto jingle = MakeTrack("jingle.flac", 1, "Station", "Jingle");
    for (auto& t : programme)
        p().AddFile(t.path);
    ASSERT_EQ(p().PlaylistLength(), 10);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));

    const std::string saved = p().PlayerFolder() + "winamp.m3u";
    ASSERT_TRUE(SaveList(saved));

    PlayAlone(jingle);
    EXPECT_EQ(p().PlaylistLength(), 0);
    EXPECT_TRUE(TitleShows(jingle.name)) << Title();
    p().AddFile(saved);

    EXPECT_EQ(p().PlaylistLength(), 10);
    EXPECT_EQ(p().PlayState(), 1);
    EXPECT_TRUE(TitleShows(jingle.name)) << Title();

    // After the item the programme goes on with one of its own entries.
    ASSERT_TRUE(world_->WaitUntil([&] { return !TitleShows(jingle.name); }, 3)) << Title();
    EXPECT_EQ(p().PlayState(), 1);
    bool from_programme = false;
    for (auto& t : programme)
        from_programme = from_programme || TitleShows(t.name);
    EXPECT_TRUE(from_programme) << Title();
    EXPECT_EQ(p().PlaylistLength(), 10);

    // The saved list kept its order: the first entry is the first programme file.
    p().StopPlay();
    p().ClearPlaylist();
    p().AddFile(saved);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
    EXPECT_TRUE(StartsWith(Title(), "1. " + programme[0].name + " - ")) << Title();
}

// The entries of a playlist file as written, without its comment lines.
std::vector<std::string> ListedEntries(const std::string& path)
{
    std::vector<std::string> entries;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            entries.push_back(line);
    }
    return entries;
}

// After an insert, cued or not, the programme goes on with the entry that followed the song
// the insert took off the air, never from the top of the list; the list keeps its entries in
// their order. A song that was the last entry is followed by the first, repeat on or off.
TEST_P(PlayerContract, AfterAnInsertPlayGoesOnWithTheEntryThatFollowedTheSongOnAir)
{
    struct Case {
        const char* what;
        int entries;
        int on_air; // the song on air when the insert begins, from 1
        bool repeat;
        bool cued; // the item waits for the song on air to end
        int next;  // the entry expected after the item, from 1
    };
    static constexpr Case kCases[] = {
        {"the third of four", 4, 3, true, false, 4},
        {"the second of four, cued", 4, 2, true, true, 3},
        {"the last, with repeat", 3, 3, true, false, 1},
        {"the last, without repeat", 3, 3, false, false, 1},
    };
    std::vector<Track> programme;
    for (int i = 1; i <= 4; ++i)
        programme.push_back(MakeTrack("song" + std::to_string(i) + ".flac", 2,
                                      "Artist " + std::to_string(i), "Song " + std::to_string(i)));
    auto jingle = MakeTrack("jingle.flac", 1, "Station", "Jingle");
    const std::string saved = p().PlayerFolder() + "winamp.m3u";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        p().StopPlay();
        p().ClearPlaylist();
        if (c.repeat)
            p().RepeatOn();
        else
            p().RepeatOff();
        // Under Wine no window menu of another process can be read, so Winamp's repeat switch
        // can be neither set nor read there: what follows the last entry is not known.
        if (c.on_air == c.entries && p().RepeatState() != (c.repeat ? 1 : 0)) {
            std::cout << "[ SKIPPED  ] " << c.what << ": the repeat switch cannot be set here\n";
            continue;
        }
        for (int i = 0; i < c.entries; ++i)
            p().AddFile(programme[i].path);
        p().StartPlay();
        const Track& on_air = programme[c.on_air - 1];
        ASSERT_TRUE(world_->WaitUntil(
            [&] { return TitleShows(std::to_string(c.on_air) + ". " + on_air.name); },
            2.0 * c.on_air + 3))
            << Title();
        const long follow = p().NextEntry();
        EXPECT_EQ(follow, c.on_air < c.entries ? c.on_air : (c.repeat ? 0 : -1));

        ASSERT_TRUE(SaveList(saved));
        const std::vector<std::string> before = ListedEntries(saved);
        ASSERT_EQ(before.size(), static_cast<std::size_t>(c.entries));

        if (c.cued) {
            // The list behind the song on air is replaced by the item, which follows it.
            p().ClearPlaylist();
            p().AddFile(jingle.path);
            ASSERT_TRUE(world_->WaitUntil([&] { return TitleShows(jingle.name); }, 4)) << Title();
            // The item plays on alone while the saved entries go back behind it.
            while (p().PlaylistLength() > 0)
                p().ClearPlaylist();
        } else {
            PlayAlone(jingle);
        }
        ASSERT_TRUE(TitleShows(jingle.name)) << Title();
        p().AddFile(saved);
        p().SetNextEntry(follow < 0 ? 0 : follow);
        EXPECT_EQ(p().PlaylistLength(), c.entries);
        EXPECT_TRUE(TitleShows(jingle.name)) << Title();
        // A second insert while the item plays goes on where this one would have.
        EXPECT_EQ(p().NextEntry(), follow < 0 ? 0 : follow);

        const Track& next = programme[c.next - 1];
        ASSERT_TRUE(world_->WaitUntil([&] { return !TitleShows(jingle.name); }, 4)) << Title();
        EXPECT_TRUE(StartsWith(Title(), std::to_string(c.next) + ". " + next.name + " - "))
            << Title();
        EXPECT_EQ(p().PlayState(), 1);
        EXPECT_EQ(p().PlaylistLength(), c.entries);
        ASSERT_TRUE(SaveList(saved));
        EXPECT_EQ(ListedEntries(saved), before);
    }
}

TEST_P(PlayerContract, APlaylistFileAddsItsEntries)
{
    auto one = MakeTrack("one.flac", 2, "First", "Entry");
    auto two = MakeTrack("two.flac", 2, "Second", "Entry");
    auto three = MakeTrack("three.flac", 2, "Third", "Entry");
    const auto folder = FolderOf(one.path);
    const std::string relative_two = std::filesystem::path(two.path).filename().string();

    struct Case {
        const char* file;
        std::string text;
    };
    const Case cases[] = {
        {"plain.m3u", one.path + "\n" + relative_two + "\n" + three.path + "\n"},
        {"extended.m3u8", "#EXTM3U\n#EXTINF:2,First - Entry\n" + one.path +
                              "\n#EXTINF:2,Second - Entry\n" + two.path +
                              "\n#EXTINF:2,Third - Entry\n" + three.path + "\n"},
        {"crlf.m3u", "#EXTM3U\r\n" + one.path + "\r\n" + two.path + "\r\n" + three.path + "\r\n"},
        {"list.pls", "[playlist]\nFile1=" + one.path + "\nTitle1=First\nFile2=" + two.path +
                         "\nFile3=" + three.path + "\nNumberOfEntries=3\nVersion=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto list = (folder / c.file).string();
        std::ofstream(list, std::ios::binary) << c.text;
        p().StopPlay();
        p().ClearPlaylist();
        p().AddFile(one.path);
        p().AddFile(list);
        EXPECT_EQ(p().PlaylistLength(), 4);
        p().StartPlay();
        ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
        EXPECT_TRUE(StartsWith(Title(), "1. " + one.name + " - ")) << Title();
    }
}

TEST_P(PlayerContract, AStreamIsOneEntry)
{
    p().AddFile("http://127.0.0.1:9/live.mp3");
    EXPECT_EQ(p().PlaylistLength(), 1);
    p().AddFile("http://127.0.0.1:9/other.ogg");
    EXPECT_EQ(p().PlaylistLength(), 2);
}

// An empty name names nothing: it must not be read as the player's whole library.
TEST_P(PlayerContract, AnEmptyNameAddsNothing)
{
    MakeTrack("one.flac", 2, "A", "B");
    MakeTrack("two.flac", 2, "C", "D");
    p().AddFile("");
    EXPECT_EQ(p().PlaylistLength(), 0);
}

TEST_P(PlayerContract, TheLineInputPlaysWithItsTitleAndNoLength)
{
    p().AddFile("line://title=Studio Two");
    EXPECT_EQ(p().PlaylistLength(), 1);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
    EXPECT_TRUE(StartsWith(Title(), "1. Studio Two")) << Title();
    EXPECT_EQ(p().LengthSeconds(), -1);
}

TEST_P(PlayerContract, ShuffleAndRepeatSwitchFromEitherState)
{
    struct Switch {
        const char* name;
        int (Player::*state)();
        void (Player::*on)();
        void (Player::*off)();
    };
    const Switch switches[] = {
        {"shuffle", &Player::ShuffleState, &Player::ShuffleOn, &Player::ShuffleOff},
        {"repeat", &Player::RepeatState, &Player::RepeatOn, &Player::RepeatOff},
    };
    struct Step {
        bool turn_on;
        int expected;
    };
    // On from off, on again (stays on), off from on, off again (stays off).
    static constexpr Step steps[] = {{true, 1}, {true, 1}, {false, 0}, {false, 0}, {true, 1}};
    auto track = MakeTrack("song.flac", 3, "A", "B");
    for (bool playing : {false, true}) {
        if (playing) {
            p().AddFile(track.path);
            p().StartPlay();
            ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
        }
        for (const auto& s : switches) {
            SCOPED_TRACE(std::string(s.name) + (playing ? " while playing" : " while stopped"));
            EXPECT_EQ((p().*s.state)(), 0);
            for (const auto& step : steps) {
                (p().*(step.turn_on ? s.on : s.off))();
                EXPECT_EQ((p().*s.state)(), step.expected);
            }
            (p().*s.off)();
        }
    }
    // The two switches are independent of each other.
    p().ShuffleOn();
    EXPECT_EQ(p().RepeatState(), 0);
    p().RepeatOn();
    p().ShuffleOff();
    EXPECT_EQ(p().RepeatState(), 1);
    EXPECT_EQ(p().ShuffleState(), 0);
}

TEST_P(PlayerContract, WithNoPlayerEveryCallAnswersAtOnceAsAMissingWindow)
{
    world_->Kill();
    ExpectMissingPlayer(0.5);

    world_->Restart();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayerRunning(); }, 10));
    EXPECT_GE(p().PlayerVersionNumber(), 8192);
}

TEST_P(PlayerContract, AKilledPlayerStartedAgainIsFoundByTheNextCall)
{
    auto track = MakeTrack("song.flac", 3, "Artist", "Title");
    p().AddFile(track.path);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));

    world_->Kill();
    EXPECT_FALSE(p().PlayerRunning());
    EXPECT_EQ(p().PlayState(), 0);

    world_->Restart();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayerRunning(); }, 10));
    p().StopPlay();
    p().ClearPlaylist();
    p().AddFile(track.path);
    EXPECT_EQ(p().PlaylistLength(), 1);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
    EXPECT_TRUE(TitleShows(track.name)) << Title();
}

// A player restarted while nobody asked (by its user, or by the system's own service manager)
// must be found by the very first call afterwards, query or command: a player that reads as
// gone for one pass has the watchdog start a second one.
TEST_P(PlayerContract, APlayerRestartedBetweenTwoCallsIsFoundByTheFirstCallAfter)
{
    auto track = MakeTrack("song.flac", 3, "Artist", "Title");
    p().AddFile(track.path);
    ASSERT_EQ(p().PlaylistLength(), 1);

    world_->Kill();
    world_->Restart();
    world_->Advance(1.2); // past the simulated player's launch delay
    EXPECT_TRUE(p().PlayerRunning());
    EXPECT_GE(p().PlayerVersionNumber(), 8192);

    world_->Kill();
    world_->Restart();
    world_->Advance(1.2);
    p().AddFile(track.path);
    EXPECT_EQ(p().PlaylistLength(), 1);
}

// What a clear left on air belonged to the player that went away; the new one's entries are
// its own, even where they happen to carry the same numbers inside the player.
TEST_P(PlayerContract, ASongSetAsideBeforeARestartTakesNoEntryOfTheNewPlayerWithIt)
{
    auto on_air = MakeTrack("onair.flac", 3, "On Air", "Song");
    auto other = MakeTrack("other.flac", 3, "Other", "Song");
    p().AddFile(on_air.path);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
    p().ClearPlaylist();
    ASSERT_EQ(p().PlaylistLength(), 0);

    world_->Kill();
    world_->Restart();
    world_->Advance(1.2); // past the simulated player's launch delay; nothing asked meanwhile
    p().AddFile(other.path);
    EXPECT_EQ(p().PlaylistLength(), 1);
    p().AddFile(on_air.path);
    EXPECT_EQ(p().PlaylistLength(), 2);
}

TEST_P(PlayerContract, AFrozenPlayerCostsAtMostTheBoundPerCallAndIsFoundAgainWhenThawed)
{
    auto track = MakeTrack("song.flac", 3, "Artist", "Title");
    p().AddFile(track.path);
    ASSERT_EQ(p().PlaylistLength(), 1);

    world_->Freeze();
    const double bound = world_->CallBound();
    auto timed = [&](const char* what, auto call) {
        auto start = Clock::now();
        call();
        EXPECT_LE(SecondsSince(start), bound) << what;
    };
    timed("PlayerRunning", [&] { EXPECT_FALSE(p().PlayerRunning()); });
    timed("PlayState", [&] { EXPECT_EQ(p().PlayState(), 0); });
    timed("PlaylistLength", [&] { EXPECT_EQ(p().PlaylistLength(), -1); });
    timed("PlayerVersion", [&] { EXPECT_EQ(p().PlayerVersion(), "0."); });
    timed("AddFile", [&] { p().AddFile(track.path); });

    // A scheduler pass asks many things; a player that does not answer costs it one bound, not
    // one per question.
    timed("one pass", [&] {
        p().BeginPass();
        EXPECT_FALSE(p().PlayerRunning());
        EXPECT_FALSE(p().PlayerWindowTitle().has_value());
        EXPECT_EQ(p().PlayState(), 0);
        EXPECT_EQ(p().PositionMs(), 0);
        EXPECT_EQ(p().LengthSeconds(), 0);
        EXPECT_EQ(p().PlaylistLength(), -1);
        p().EndPass();
    });

    world_->Thaw();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayerRunning(); }, 5));
    EXPECT_GE(p().PlayerVersionNumber(), 8192);
    EXPECT_GE(p().PlaylistLength(), 1);
}

TEST_P(PlayerContract, APassAnswersFromWhatItReadAndACommandReadsAnew)
{
    auto track = MakeTrack("song.flac", 3, "Artist", "Title");
    p().AddFile(track.path);
    p().BeginPass();
    EXPECT_EQ(p().PlaylistLength(), 1);
    EXPECT_EQ(p().PlayState(), 0);
    // A command inside the pass is seen by the queries after it.
    p().AddFile(track.path);
    EXPECT_EQ(p().PlaylistLength(), 2);
    p().StartPlay();
    p().EndPass();
    EXPECT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
}

// A cued job or an insert clears the list and adds what comes next while the song on air is in
// its last second, up to its very end, when a player may be busy ending it (MPD waits there for
// its sound output to play out what it holds). Neither the looks at the position that the cue
// waits make nor the clear and add wait, and the entry added follows the song on air.
TEST_P(PlayerContract, AClearAndAddInTheLastSecondOfTheSongOnAirReachThePlayerAtOnce)
{
    static constexpr struct {
        long before_end_ms; // when the clear comes
        bool always_seen;   // every player shows that position while the song is on air
    } kMoments[] = {{900, true}, {300, true}, {0, false}};
    constexpr double kReach = 0.1;
    // A look at the position: room for a busy machine, far below any wait for an output.
    constexpr double kLook = 0.25;
    auto on_air = MakeTrack("onair.flac", 3, "On Air", "Song");
    auto next = MakeTrack("next.flac", 2, "Next", "Song");
    for (const auto& moment : kMoments) {
        SCOPED_TRACE("cleared " + std::to_string(moment.before_end_ms) + " ms before the end");
        // The moment is caught by looking at the position; when the song is over before a look
        // sees it, the song is played again from the start.
        bool caught = false;
        const int attempts = moment.always_seen ? 3 : 1;
        for (int attempt = 0; attempt < attempts && !caught; ++attempt) {
            p().StopPlay();
            p().ClearPlaylist();
            p().AddFile(on_air.path);
            p().StartPlay();
            ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
            const long end_ms = p().LengthSeconds() * 1000;
            double slowest = 0;
            bool over = false;
            ASSERT_TRUE(world_->WaitUntil(
                [&] {
                    const auto start = Clock::now();
                    const long position = p().PositionMs();
                    over = p().PlayState() != 1 || !TitleShows(on_air.name);
                    slowest = std::max(slowest, SecondsSince(start));
                    return over || position >= end_ms - moment.before_end_ms;
                },
                5));
            EXPECT_LE(slowest, kLook) << "a look at the position waited";
            if (over)
                continue;
            caught = true;
            const auto start = Clock::now();
            p().ClearPlaylist();
            p().AddFile(next.path);
            EXPECT_LE(SecondsSince(start), kReach) << "the clear and add waited";
            EXPECT_EQ(p().PlaylistLength(), 1);
            EXPECT_TRUE(world_->WaitUntil([&] { return TitleShows(next.name); }, 3)) << Title();
            EXPECT_TRUE(StartsWith(Title(), "1. " + next.name + " - ")) << Title();
            EXPECT_EQ(p().PlayState(), 1);
            EXPECT_EQ(p().PlaylistLength(), 1);
        }
        if (moment.always_seen) {
            EXPECT_TRUE(caught) << "the song ended before the moment could be caught";
        }
    }
}

// What happens at the player without the program (a hand on its buttons, another program, a
// crash) is seen by the next pass of the tick: the monitor, the watchdogs and the cue waits
// never work from what the player was.
TEST_P(PlayerContract, AChangeAtThePlayerIsSeenByTheNextPass)
{
    constexpr double kTick = 0.1;
    auto track = MakeTrack("song.flac", 6, "Artist", "Title");
    p().AddFile(track.path);
    p().StartPlay();
    ASSERT_TRUE(world_->WaitUntil([&] { return p().PlayState() == 1; }, 3));
    auto pass = [&](const std::function<void()>& look) {
        p().BeginPass();
        look();
        p().EndPass();
    };
    long before = -1;
    for (int i = 0; i < 3; ++i) {
        pass([&] {
            EXPECT_EQ(p().PlayState(), 1);
            EXPECT_GE(p().PositionMs(), before);
            before = p().PositionMs();
        });
        world_->Advance(kTick);
    }
    if (world_->UserShuffle(true)) {
        world_->Advance(kTick);
        pass([&] { EXPECT_EQ(p().ShuffleState(), 1); });
    }
    if (world_->UserStop()) {
        world_->Advance(kTick);
        pass([&] {
            EXPECT_EQ(p().PlayState(), 0);
            EXPECT_EQ(p().PositionMs(), 0);
            EXPECT_EQ(p().PlaylistLength(), 1);
        });
    }
    // Gone: the very next pass reads it so, never as it was.
    world_->Kill();
    pass([&] {
        EXPECT_FALSE(p().PlayerRunning());
        EXPECT_FALSE(p().PlayerWindowTitle().has_value());
        EXPECT_EQ(p().PlayState(), 0);
        EXPECT_EQ(p().PlaylistLength(), -1);
    });
}

std::string KindName(const ::testing::TestParamInfo<PlayerKind>& info)
{
    return info.param.name;
}

} // namespace

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PlayerContract);
INSTANTIATE_TEST_SUITE_P(Players, PlayerContract, ::testing::ValuesIn(PlayerKinds()), KindName);

} // namespace tessaril::contract
