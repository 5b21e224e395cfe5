// A job that loads a playlist in place of the one playing, beside a real MPD: the song on air
// plays to its end and the loaded playlist follows it from its first entry, as it does on
// Winamp; on a stopped player the list is loaded and nothing starts.
#include "ProgramWithMpd.hxx"

#include "jobs/JobExecution.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"

#include <mpd/client.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

using Clock = std::chrono::steady_clock;

struct Queue {
    bool playing = false;
    std::string on_air;
    std::vector<std::string> entries;
};

// What MPD itself says, from a connection of the test's own; files of its music folder by
// their names there, as MPD gives them.
Queue AskMpd(const std::string& socket)
{
    Queue queue;
    mpd_connection* c = mpd_connection_new(socket.c_str(), 0, 5000);
    if (c == nullptr)
        return queue;
    if (mpd_connection_get_error(c) == MPD_ERROR_SUCCESS) {
        if (mpd_status* status = mpd_run_status(c)) {
            queue.playing = mpd_status_get_state(status) == MPD_STATE_PLAY;
            mpd_status_free(status);
        }
        if (mpd_song* song = mpd_run_current_song(c)) {
            queue.on_air = mpd_song_get_uri(song);
            mpd_song_free(song);
        }
        if (mpd_send_list_queue_meta(c)) {
            while (mpd_song* song = mpd_recv_song(c)) {
                queue.entries.push_back(mpd_song_get_uri(song));
                mpd_song_free(song);
            }
            mpd_response_finish(c);
        }
    }
    mpd_connection_free(c);
    return queue;
}

// On MPD's null output, and on a sound server that holds audio as a desktop's does (the
// adapter then keeps silence queued behind the song on air).
class MpdLoadPlaylistTest : public ::testing::TestWithParam<testing::MpdServer::Output>
{
protected:
    void SetUp() override
    {
        if (testing::MpdServer::MpdProgram().empty() || testing::MpdServer::SoxProgram().empty())
            GTEST_SKIP() << "mpd or sox is not installed";
        station_ = std::make_unique<testing::ProgramWithMpd>(GetParam());
        ASSERT_TRUE(station_->Ready());
        on_air_ = station_->MakeTone("on-air.flac", 3);
        queued_ = station_->MakeTone("queued.flac", 3);
        first_ = station_->MakeTone("first.flac", 3);
        second_ = station_->MakeTone("second.flac", 3);
        playlist_ = station_->Server().Root() + "/evening.m3u";
        std::ofstream(playlist_) << "#EXTM3U\n" << first_ << "\n" << second_ << "\n";

        // A job that only loads that playlist, replacing the one playing.
        JobRecord job{.jobname = "Evening",
                      .jobdate = "d",
                      .jobtime = "23:59:00",
                      .washuffle = "off",
                      .warepeat = "off",
                      .waclear = "on",
                      .jingles = "off",
                      .hvr = "off",
                      .cuejng = "off",
                      .cuehvr = "off",
                      .shufjng = "off",
                      .shufhvr = "off",
                      .live = "off",
                      .cuejob = "off",
                      .shutdown = "off",
                      .jingleint = "0",
                      .hvrint = "0",
                      .wafile = "0",
                      .walist = playlist_,
                      .jnglist = "0",
                      .hvrlist = "0"};
        WriteJobRecord(station_->RawStore(), 1, job);
        station_->RawStore().WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno, "1");
        ASSERT_TRUE(station_->StartProgram());
    }

    // MPD's queue without the pieces of silence the adapter keeps behind the song on air.
    Queue Mpd()
    {
        Queue queue = AskMpd(station_->Server().Socket());
        std::erase_if(queue.entries, [&](const std::string& uri) {
            return uri.starts_with(station_->Player().SilenceFolder());
        });
        return queue;
    }
    // A file of the music folder as MPD names it.
    std::string Uri(const std::string& path) const
    {
        return path.substr(station_->Server().MusicFolder().size() + 1);
    }

    // Runs the program's loop until the condition holds, at most seconds.
    bool RunUntil(const std::function<bool()>& condition, double seconds)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (!condition()) {
            if (Clock::now() > deadline)
                return false;
            station_->RunFor(std::chrono::milliseconds(50));
        }
        return true;
    }

    std::unique_ptr<testing::ProgramWithMpd> station_;
    std::string on_air_, queued_, first_, second_, playlist_;
};

TEST_P(MpdLoadPlaylistTest, ThePlaylistLoadedWhileASongPlaysFollowsThatSong)
{
    MpdPlayer& player = station_->Player();
    player.AddFile(on_air_);
    player.AddFile(queued_);
    player.StartPlay();
    ASSERT_TRUE(RunUntil([&] { return Mpd().playing && Mpd().on_air == Uri(on_air_); }, 5));

    station_->App().Jobs().RunJob(1, false);
    // The song on air goes on; the list is the loaded one and the old rest is gone.
    Queue after = Mpd();
    EXPECT_TRUE(after.playing);
    EXPECT_EQ(after.on_air, Uri(on_air_));
    EXPECT_EQ(player.PlaylistLength(), 2);

    // Once it ends, the loaded list plays from its top, and then on through it.
    ASSERT_TRUE(RunUntil(
        [&] {
            const std::string uri = Mpd().on_air;
            return uri != Uri(on_air_) && !uri.starts_with(station_->Player().SilenceFolder());
        },
        8));
    after = Mpd();
    EXPECT_TRUE(after.playing);
    EXPECT_EQ(after.on_air, Uri(first_));
    // The song kept on air leaves the queue once the next one plays.
    const std::vector<std::string> loaded{Uri(first_), Uri(second_)};
    EXPECT_TRUE(RunUntil([&] { return Mpd().entries == loaded; }, 3)) << Mpd().entries.size();
    EXPECT_EQ(player.PlaylistLength(), 2);
    EXPECT_TRUE(RunUntil([&] { return Mpd().on_air == Uri(second_); }, 8));
}

TEST_P(MpdLoadPlaylistTest, ThePlaylistLoadedOnAStoppedPlayerWaitsForPlay)
{
    MpdPlayer& player = station_->Player();
    player.AddFile(queued_);
    station_->App().Jobs().RunJob(1, false);
    station_->RunFor(std::chrono::milliseconds(300));
    const Queue after = Mpd();
    EXPECT_FALSE(after.playing);
    EXPECT_EQ(after.entries, (std::vector<std::string>{Uri(first_), Uri(second_)}));
}

INSTANTIATE_TEST_SUITE_P(Outputs, MpdLoadPlaylistTest,
                         ::testing::Values(testing::MpdServer::Output::Null,
                                           testing::MpdServer::Output::SoundServer));

} // namespace
} // namespace tessaril
