// The silence behind the end of MPD's queue, decided without an MPD: which entries are pieces
// of silence, in what order they go, the files they play and what the player shows while they
// play. (Whether MPD then plays them as meant is for the tests against a real MPD.)
#include "player/mpd/MpdSilenceTail.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tessaril
{
namespace
{

const AudioForm kCd{44100, 16, 2};

// A queue of five: a song (id 10) at 0, silence (ids 20, 21, 22) at 1, 3 and 4, a song at 2.
MpdStatus Queue(int on_air_id, int on_air_pos, int next_id)
{
    MpdStatus s;
    s.answered = true;
    s.state = 1;
    s.queue_length = 5;
    s.song_id = on_air_id;
    s.song_pos = on_air_pos;
    s.next_id = next_id;
    s.silence = {{21, 3}, {20, 1}, {22, 4}};
    return s;
}

TEST(MpdSilenceTailTest, PiecesGoLastFirstAndThePieceOnAirIsNeverCounted)
{
    struct Case {
        const char* what;
        MpdStatus status;
        bool keep_next;
        std::vector<int> ids;
        int queued;
    };
    const Case cases[] = {
        {"a song on air", Queue(10, 0, 20), false, {22, 21, 20}, 3},
        {"keeping the piece next", Queue(10, 0, 20), true, {22, 21}, 3},
        {"a piece on air", Queue(21, 3, 22), false, {22, 20}, 2},
        {"a piece on air, the next kept", Queue(21, 3, 22), true, {20}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MpdSilenceTail::Ids(c.status, c.keep_next), c.ids);
        EXPECT_EQ(MpdSilenceTail::Queued(c.status), c.queued);
        EXPECT_EQ(MpdSilenceTail::Missing(c.status), MpdSilenceTail::kAhead - c.queued);
    }
    EXPECT_TRUE(MpdSilenceTail::IsSilenceId(Queue(10, 0, 20), 22));
    EXPECT_FALSE(MpdSilenceTail::IsSilenceId(Queue(10, 0, 20), 10));
}

TEST(MpdSilenceTailTest, OnlyPathsInItsFolderAreSilenceAndABreakingFolderGoesWithout)
{
    MpdSilenceTail tail;
    tail.SetFolder("/home/dj/.tessaril/silence/");
    EXPECT_FALSE(tail.Use()); // until MPD has told that its outputs hold audio
    tail.SetOutputsHoldAudio(true);
    EXPECT_TRUE(tail.OutputsKnown());
    EXPECT_TRUE(tail.Use());
    EXPECT_TRUE(tail.IsSilenceUri("/home/dj/.tessaril/silence/44100-16-2.flac"));
    // A search of MPD's queue finds the folder's name anywhere in a path.
    EXPECT_FALSE(tail.IsSilenceUri("/music/home/dj/.tessaril/silence/song.flac"));
    EXPECT_FALSE(tail.IsSilenceUri("silence/44100-16-2.flac"));
    MpdStatus s;
    s.uri = "/home/dj/.tessaril/silence/44100-16-2.flac";
    EXPECT_FALSE(tail.IsSilence(s)); // no song on air at all
    s.has_song = true;
    EXPECT_TRUE(tail.IsSilence(s));

    // Its path goes to MPD with each piece: a line break would end the command.
    tail.SetFolder("/home/dj/.tess\naril/silence/");
    EXPECT_FALSE(tail.Use());
    tail.SetFolder("/home/dj/.tessaril/silence/");
    EXPECT_TRUE(tail.Use());
    tail.Refuse();
    EXPECT_FALSE(tail.Use());
}

TEST(MpdSilenceTailTest, TheFileIsWrittenOnceInTheFormOnAirAndAFolderThatCannotBeMadeEndsIt)
{
    testing::TempFolder folder;
    ASSERT_TRUE(folder.Make("silencetail"));
    MpdSilenceTail tail;
    tail.SetFolder((folder.Path() / "silence").string() + "/");
    tail.SetOutputsHoldAudio(true);
    MpdStatus s;
    s.audio = kCd;
    const std::string file = tail.FileFor(s);
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(tail.IsSilenceUri(file));
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(tail.FileFor(s), file);

    // Audio not decoded yet (or DSD) has no file: nothing goes in, and silence stays in use.
    s.audio = {};
    EXPECT_EQ(tail.FileFor(s), "");
    EXPECT_TRUE(tail.Use());

    // A folder that cannot be made (a file stands where it would be) ends the silence.
    const std::string blocked = (folder.Path() / "blocked").string();
    {
        std::ofstream(blocked) << "x";
    }
    tail.SetFolder(blocked + "/");
    s.audio = kCd;
    EXPECT_EQ(tail.FileFor(s), "");
    EXPECT_FALSE(tail.Use());
}

TEST(MpdSilenceTailTest, WhileSilencePlaysTheSongBeforeItShowsAtItsEndUntilItHasPlayedOut)
{
    MpdSilenceTail tail;
    MpdStatus song = Queue(10, 0, 20);
    song.has_song = true;
    song.uri = "/music/song.flac";
    song.title = "Song";
    song.duration_ms = 5000;
    song.elapsed_ms = 4900;
    tail.Remember(song, 7);

    MpdStatus silence = Queue(20, 1, 21);
    silence.read_at = MpdStatus::Clock::now();
    silence.elapsed_ms = 50;
    silence.random = true;
    const MpdStatus& shown = tail.Shown(silence);
    EXPECT_TRUE(shown.answered);
    EXPECT_EQ(shown.state, 1);
    EXPECT_EQ(shown.title, "Song");
    EXPECT_EQ(shown.number, 7);
    EXPECT_EQ(shown.elapsed_ms, 5000u); // at its end
    EXPECT_EQ(shown.queue_length, 5u);
    EXPECT_EQ(shown.silence, silence.silence);
    EXPECT_TRUE(shown.random);

    // The end of the queue is counted from when the silence began to play.
    EXPECT_FALSE(tail.PlayedOut());
    EXPECT_FALSE(tail.PlayedOut(silence));
    MpdSilenceTail late;
    silence.elapsed_ms = MpdSilenceTail::kEndOfQueueMs + 100;
    EXPECT_TRUE(late.PlayedOut(silence));
    EXPECT_TRUE(late.PlayedOut());
    late.ResetTail();
    EXPECT_FALSE(late.PlayedOut());

    // Nothing of ours was on air before the silence: it reads as a stop.
    tail.Forget();
    EXPECT_FALSE(tail.LastSong());
    EXPECT_EQ(tail.Shown(silence).state, 0);
    EXPECT_FALSE(tail.Shown(silence).has_song);
}

} // namespace
} // namespace tessaril
