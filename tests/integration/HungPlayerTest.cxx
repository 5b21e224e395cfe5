// A player that stops answering is not a player that has gone: the whole program beside a real
// MPD that is stopped by a signal (or whose socket vanishes), with the watchdog that relaunches
// a vanished player switched on. There must never be a second daemon on the configuration, the
// song on air goes on where it was once MPD runs again, and the scheduler's passes go on at
// their pace meanwhile. Also a daemon that takes connections but never says a word: a pass
// gives it one short look, not a timeout.
#include "ProgramWithMpd.hxx"

#include "player/mpd/MpdConfig.hxx"
#include "player/mpd/MpdDaemon.hxx"
#include "store/RootKeys.hxx"
#include "support/TempFolder.hxx"

#include <mpd/client.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessaril
{
namespace
{

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every live process started with this configuration.
int DaemonsOn(const std::string& config)
{
    int count = 0;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return -1;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0' && RunsOnConfig(static_cast<pid_t>(pid), config) &&
            IdentifyProcess(static_cast<pid_t>(pid)))
            ++count;
    }
    ::closedir(proc);
    return count;
}

struct OnAir {
    int song_id = -1;
    unsigned elapsed_ms = 0;
    bool playing = false;
};

OnAir AskMpd(const std::string& socket)
{
    OnAir on_air;
    mpd_connection* c = mpd_connection_new(socket.c_str(), 0, 5000);
    if (c != nullptr && mpd_connection_get_error(c) == MPD_ERROR_SUCCESS) {
        if (mpd_status* status = mpd_run_status(c)) {
            on_air.song_id = mpd_status_get_song_id(status);
            on_air.elapsed_ms = mpd_status_get_elapsed_ms(status);
            on_air.playing = mpd_status_get_state(status) == MPD_STATE_PLAY;
            mpd_status_free(status);
        }
    }
    if (c != nullptr)
        mpd_connection_free(c);
    return on_air;
}

class HungPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!station_.Ready())
            GTEST_SKIP() << "mpd or sox is not installed";
        config_ = station_.Server().PlayerFolder() + "mpd.conf";
        station_.SetRoot(keys::root::kAutostart, "yes");
        station_.SetRoot(keys::root::kLogevents, "no");
        song_ = station_.MakeTone("long.flac", 120);
        ASSERT_TRUE(station_.Server().PlayAlone(song_));
        ASSERT_TRUE(station_.StartProgram());
    }

    // Runs the program for that long, a tenth of a second at a time, counting the daemons on
    // the configuration after each; the most seen.
    int RunCountingDaemons(double seconds)
    {
        int most = 0;
        const auto start = Clock::now();
        while (SecondsSince(start) < seconds) {
            station_.RunFor(std::chrono::milliseconds(100));
            most = std::max(most, DaemonsOn(config_));
        }
        return most;
    }

    bool RunUntil(const std::function<bool()>& condition, double seconds)
    {
        const auto start = Clock::now();
        while (!condition()) {
            if (SecondsSince(start) > seconds)
                return false;
            station_.RunFor(std::chrono::milliseconds(100));
        }
        return true;
    }

    std::string NowPlaying() { return station_.App().Windows().jobs.lblplay.Text(); }

    testing::ProgramWithMpd station_;
    std::string config_;
    std::string song_;
};

// MPD stopped for 20 s, longer than the watchdog's countdown and its first retry: the program
// may read it as not answering, but it starts no daemon beside it, and once MPD runs again the
// same song plays on from where it stood.
TEST_F(HungPlayerTest, AStoppedDaemonIsNeverStartedTwiceAndPlaysOnWhereItStood)
{
    ASSERT_TRUE(RunUntil([&] { return NowPlaying().find("long.flac") != std::string::npos; }, 10))
        << NowPlaying();
    const OnAir before = AskMpd(station_.Server().Socket());
    ASSERT_TRUE(before.playing);
    EXPECT_EQ(DaemonsOn(config_), 1);

    station_.Timed().ForgetPasses();
    station_.Server().Freeze();
    EXPECT_EQ(RunCountingDaemons(20), 1);
    // The watchdog did try to bring the player back; that is what must not start a second.
    EXPECT_GE(station_.Timed().Launches(), 1);
    // A pass that meets a player that does not answer waits on it once at most, within the
    // player's timeout (2 s) and room for a busy machine; the others not at all.
    EXPECT_LE(station_.Timed().LongestPass(), 2.5);
    int slow = 0;
    for (double pass : station_.Timed().PassSeconds())
        slow += pass > 0.25 ? 1 : 0;
    EXPECT_LE(slow, 1) << "of " << station_.Timed().PassSeconds().size() << " passes";
    std::cout << "while stopped: " << station_.Timed().PassSeconds().size()
              << " passes, the longest " << station_.Timed().LongestPass() << " s, " << slow
              << " over 0.25 s\n";

    station_.Server().Thaw();
    EXPECT_TRUE(RunUntil([&] { return NowPlaying().find("long.flac") != std::string::npos; }, 10))
        << NowPlaying();
    const OnAir after = AskMpd(station_.Server().Socket());
    EXPECT_TRUE(after.playing);
    EXPECT_EQ(after.song_id, before.song_id);
    EXPECT_GE(after.elapsed_ms, before.elapsed_ms);
    EXPECT_EQ(DaemonsOn(config_), 1);
}

// The socket gone, the daemon alive: not answering, and not to be started again.
TEST_F(HungPlayerTest, ADaemonWhoseSocketVanishedIsNotStartedAgain)
{
    ASSERT_TRUE(RunUntil([&] { return NowPlaying().find("long.flac") != std::string::npos; }, 10));
    ASSERT_EQ(::unlink(station_.Server().Socket().c_str()), 0);
    EXPECT_EQ(RunCountingDaemons(3), 1);
    MpdPlayer& player = station_.Player();
    EXPECT_TRUE(player.LaunchPlayer()); // the daemon is there: nothing to start
    EXPECT_EQ(DaemonsOn(config_), 1);

    // A fresh program that never spoke to the daemon finds it by its configuration. Its start
    // launches the player it cannot reach and gives up on it, as on a Winamp that hangs.
    station_.StopProgram();
    station_.StartProgram();
    EXPECT_GE(station_.Timed().Launches(), 1);
    EXPECT_EQ(DaemonsOn(config_), 1);
}

// A daemon that takes connections and says nothing (hung before it could greet, or something
// that is no MPD at all): each attempt gets a short look, at most about once a second.
TEST(UnansweringSocketTest, APassGivesItAShortLookNotATimeout)
{
    testing::TempFolder folder;
    ASSERT_TRUE(folder.Make("mute"));
    const std::string socket = (folder.Path() / "socket").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 64), 0); // connections queue up, and nobody takes them

    auto opened = SqliteStore::Open((folder.Path() / "store.db").string());
    ASSERT_TRUE(opened) << opened.error;
    opened.store->WriteValue(Root::LocalMachine, keys::kPlayer, keys::player::kSocket, socket);
    opened.store->WriteValue(Root::LocalMachine, keys::kPlayer, keys::player::kFolder,
                             (folder.Path() / "player").string() + "/");
    opened.store->WriteValue(Root::LocalMachine, keys::kPlayer, keys::player::kTimeout, "1");
    PosixLauncher launcher;
    MpdPlayer player(*opened.store, launcher);

    // Three seconds of passes, one after the other.
    double longest = 0;
    const auto start = Clock::now();
    while (SecondsSince(start) < 3) {
        const auto pass = Clock::now();
        player.BeginPass();
        EXPECT_FALSE(player.PlayerRunning());
        EXPECT_EQ(player.PlayState(), 0);
        EXPECT_EQ(player.PlaylistLength(), -1);
        player.EndPass();
        longest = std::max(longest, SecondsSince(pass));
    }
    EXPECT_LE(longest, 0.3);
    EXPECT_LE(player.Connects(), 2 * 5); // both connections, about once a second each
    ::close(listener);
}

} // namespace
} // namespace tessaril
