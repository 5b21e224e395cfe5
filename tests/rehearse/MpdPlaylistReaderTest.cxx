/*
 * Checks a playlist reader against a real MPD that the fixture starts, with tones of known length
 * in place of music. SetUp makes the tones and has MPD scan them; PrepareQueue then brings MPD to
 * a known paused position over a connection of its own. The tests read that state back through the
 * reader, look up single files, and try sockets where no MPD answers. The last one hands the
 * reader's snapshot to a rehearsal and compares the whole text of the plan.
 */
#include "rehearse/MpdPlaylistReader.hxx"

#include "MpdServer.hxx"
#include "rehearse/FileTags.hxx"
#include "rehearse/PlanFormat.hxx"
#include "store/JobKeys.hxx"
#include "store/MemoryStore.hxx"
#include "store/RootKeys.hxx"

#include <gtest/gtest.h>
#include <mpd/client.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace tessaril::rehearse
{
namespace
{

using testing::MpdServer;

class MpdPlaylistReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running as well, so no test goes on without its
        // MPD.
        if (MpdServer::MpdProgram().empty() || MpdServer::SoxProgram().empty())
            GTEST_SKIP() << "needs mpd and sox";
        ASSERT_TRUE(mpd_.Start());
        // Tones of known lengths: two in MPD's music folder, one outside it.
        a_ = mpd_.MakeTone("a.flac", 3, "Artist A", "Title A");
        b_ = mpd_.MakeTone("b.flac", 5, "", "");
        // Given by its whole path, c lies outside the music folder, so the update below does not
        // bring it into the database: a file MPD can play but not look up.
        outside_ = mpd_.MakeTone(mpd_.Root() + "/elsewhere/c.flac", 7.5, "Artist C", "Title C");
        ASSERT_FALSE(a_.empty() || b_.empty() || outside_.empty());
        // The update has to follow the tones: PrepareQueue adds a.flac and b.flac by their
        // database names, and MPD refuses a name it has not scanned.
        ASSERT_TRUE(mpd_.Update(""));
    }

    // The queue a, b, c; b paused two seconds in; repeat on, random off.
    void PrepareQueue(bool repeat)
    {
        mpd_connection* c = mpd_connection_new(mpd_.Socket().c_str(), 0, 5000);
        // libmpdclient returns null only when memory runs out; a failed connection is an object
        // that carries an error, hence the second check.
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(mpd_connection_get_error(c), MPD_ERROR_SUCCESS);
        EXPECT_TRUE(mpd_run_clear(c));
        EXPECT_TRUE(mpd_run_add(c, "a.flac"));
        EXPECT_TRUE(mpd_run_add(c, "b.flac"));
        // A file outside the database goes in by its absolute path, which MPD takes from a client
        // on a local socket.
        EXPECT_TRUE(mpd_run_add(c, outside_.c_str()));
        EXPECT_TRUE(mpd_run_repeat(c, repeat));
        EXPECT_TRUE(mpd_run_random(c, false));
        // Positions count from zero, so 1 is b. Play comes before pause because a stopped player
        // has nothing to pause.
        EXPECT_TRUE(mpd_run_play_pos(c, 1));
        EXPECT_TRUE(mpd_run_pause(c, true));
        EXPECT_TRUE(mpd_run_seek_pos(c, 1, 2));
        // The seek lands once the decoder is there: bounded wait for MPD to tell it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool settled = false;
        while (!settled && std::chrono::steady_clock::now() < deadline) {
            if (mpd_status* s = mpd_run_status(c)) {
                // The state, the song and the time must all fit in one status: paused, on b, and
                // within 50 ms of the two seconds asked for. A status that could not be had counts
                // as not settled, and the loop asks again.
                settled = mpd_status_get_state(s) == MPD_STATE_PAUSE &&
                          mpd_status_get_song_pos(s) == 1 && mpd_status_get_elapsed_ms(s) >= 1950 &&
                          mpd_status_get_elapsed_ms(s) <= 2050;
                mpd_status_free(s);
            }
            if (!settled)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Freed before the assertion, which leaves the function when it fails. The queue and the
        // paused song belong to the server and outlast this connection.
        mpd_connection_free(c);
        ASSERT_TRUE(settled) << "MPD did not pause at 2 s into b";
    }

    MpdServer mpd_;
    std::string a_;
    std::string b_;
    std::string outside_;
};

TEST_F(MpdPlaylistReaderTest, ReadsTheQueueTheSongOnAirAndHowFarIntoItItIs)
{
    PrepareQueue(true);
    MpdPlaylistReader reader(mpd_.Socket(), 2);
    const PlayerStart start = reader.Read();
    EXPECT_EQ(start.source, "MPD at " + mpd_.Socket());
    ASSERT_EQ(start.entries.size(), 3u);
    // The entries are expected in queue order. The tone b was made without tags, and its artist
    // and title must come back empty, not filled from the file name.
    const struct {
        std::string path;
        double seconds;
        std::string artist;
        std::string title;
    } expected[] = {
        {a_, 3, "Artist A", "Title A"},
        {b_, 5, "", ""},
        {outside_, 7.5, "Artist C", "Title C"},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(start.entries[i].path, expected[i].path);
        // The length is optional: the assertion stops the test before the next line would read one
        // that is not there.
        ASSERT_TRUE(start.entries[i].seconds) << i;
        EXPECT_NEAR(*start.entries[i].seconds, expected[i].seconds, 0.05) << i;
        EXPECT_EQ(start.entries[i].artist, expected[i].artist);
        EXPECT_EQ(start.entries[i].title, expected[i].title);
    }
    ASSERT_TRUE(start.current);
    EXPECT_EQ(*start.current, 1u);
    EXPECT_EQ(start.status, PlayerStatus::Paused);
    // PrepareQueue accepts 1.95 to 2.05 seconds, so the tolerance here must be no tighter than
    // 0.05.
    EXPECT_NEAR(start.elapsed_seconds, 2.0, 0.06);
    EXPECT_TRUE(start.repeat);
    EXPECT_FALSE(start.shuffle);

    // MPD's database knows its own files; a file it does not know costs the connection nothing.
    const auto known = reader.Lookup(a_);
    ASSERT_TRUE(known);
    EXPECT_NEAR(known->seconds, 3, 0.05);
    EXPECT_EQ(known->title, "Title A");
    EXPECT_FALSE(reader.Lookup(mpd_.MusicFolder() + "/nothing.flac"));
    // The file c is in the queue with its length, yet Lookup does not find it: being queued does
    // not make a file known to the database.
    EXPECT_FALSE(reader.Lookup(outside_));
    // After a command MPD has refused, libmpdclient wants the error cleared before the next one.
    // This lookup, coming after two that found nothing, shows that the reader can still ask.
    const auto again = reader.Lookup(b_);
    ASSERT_TRUE(again);
    EXPECT_NEAR(again->seconds, 5, 0.05);
}

TEST_F(MpdPlaylistReaderTest, PlayerThatCannotBeReachedIsAnEmptyPlayer)
{
    static const std::string kSockets[] = {mpd_.Root() + "/no-such-socket", "relative/socket", ""};
    for (const std::string& socket : kSockets) {
        MpdPlaylistReader reader(socket, 1);
        const PlayerStart start = reader.Read();
        EXPECT_TRUE(start.entries.empty());
        EXPECT_FALSE(start.current);
        EXPECT_NE(start.source.find("an empty player: MPD at " + socket + " cannot be reached"),
                  std::string::npos)
            << start.source;
        // A lookup without a connection gives no facts, just as one for an unknown file does.
        EXPECT_FALSE(reader.Lookup(a_));
    }
}

TEST_F(MpdPlaylistReaderTest, FilesTellTheirOwnLengthWhereTagLibIsThere)
{
    if (!FileTagsAvailable())
        GTEST_SKIP() << "built without TagLib";
    // The facts come from the file itself, so even c, which the database lacks, has a length and
    // tags here.
    const auto facts = ReadFileTags(outside_);
    ASSERT_TRUE(facts);
    EXPECT_NEAR(facts->seconds, 7.5, 0.05);
    EXPECT_EQ(facts->artist, "Artist C");
    EXPECT_EQ(facts->title, "Title C");
    const std::string empty = mpd_.Root() + "/empty.mp3";
    // Opening the stream is enough to create the file. With no bytes in it, it must give no facts,
    // like the missing file below.
    std::ofstream(empty, std::ios::binary);
    EXPECT_FALSE(ReadFileTags(empty));
    EXPECT_FALSE(ReadFileTags(mpd_.Root() + "/missing.flac"));
}

// The rehearsal starts where MPD stands: b paused two seconds in. A job at 10:00:10 enqueues
// c and resumes play: b's last three seconds, then c twice (7.5 s each), and the list ends at
// 10:00:28 exactly, every length taken from MPD.
TEST_F(MpdPlaylistReaderTest, RehearsalGoesOnFromWhereMpdStands)
{
    // Repeat must be off here, or the list would start again and never come to its end.
    PrepareQueue(false);
    MpdPlaylistReader reader(mpd_.Socket(), 2);
    auto store = std::make_unique<MemoryStore>();
    const std::string key = keys::JobKey(1);
    // With waclear off the job's file is added behind the queue, which is why c plays twice:
    // 10:00:10 + 3 + 7.5 + 7.5 = 10:00:28.
    for (const auto& [name, value] :
         std::initializer_list<std::pair<const char*, std::string>>{{"jobname", "Go"},
                                                                    {"jobdate", "d"},
                                                                    {"jobtime", "10:00:10"},
                                                                    {"waclear", "off"},
                                                                    {"warepeat", "off"},
                                                                    {"washuffle", "off"},
                                                                    {"wafile", outside_}})
        store->WriteValue(Root::LocalMachine, key, name, value);
    store->WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno, "1");
    for (const char* list :
         {"SOFTWARE\\Mirelda\\Tessaril\\Jingles", "SOFTWARE\\Mirelda\\Tessaril\\HVRSongs"})
        store->WriteValue(Root::LocalMachine, list, "enabled", "no");

    Options options;
    options.from = {{2010, 3, 5}, TimeOfDay::Hms(10, 0, 0), 0};
    options.until = 10 * 3600 + 60;
    options.player = reader.Read();
    // The reader is held by reference and must outlive the call of Rehearse below.
    options.player_files = [&reader](const std::string& path) { return reader.Lookup(path); };
    const Plan plan = Rehearse(std::move(store), options);
    std::ostringstream text;
    WritePlanText(plan, text);
    // The text counts entries from one, so the reader's current position 1 is entry 2 here. The
    // end of the list shows twice, as an event and as a warning.
    EXPECT_EQ(text.str(), "10:00:00 start player: MPD at " + mpd_.Socket() +
                              ", 3 entries, entry 2 paused at 00:00:02; jingle off, HVR song "
                              "off (due times counted from the start)\n"
                              "10:00:10 job 1 \"Go\" OK\n"
                              "10:00:28 stopped the player has come to the end of its list\n"
                              "warnings:\n"
                              "10:00:28 runs-out the player's list runs out: the player stands "
                              "stopped\n");
}

} // namespace
} // namespace tessaril::rehearse
