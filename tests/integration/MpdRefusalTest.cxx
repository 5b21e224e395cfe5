// What a real MPD is never sent, and what it refuses: a file name with a line break would run
// what follows it as MPD commands ("kill" ends the daemon and its queue with it), so the adapter
// sends no such name; a file MPD will not take is refused with MPD's own words, and the whole
// program logs the job FAILED with them.
#include "ProgramWithMpd.hxx"

#include "base/Text.hxx"
#include "base/Time.hxx"
#include "player/mpd/MpdPlayer.hxx"
#include "player/mpd/MpdSettings.hxx"
#include "store/JobKeys.hxx"
#include "store/RootKeys.hxx"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

bool Alive(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) == 0;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MpdRefusalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!station_.Ready())
            GTEST_SKIP() << "mpd or sox is not installed";
        first_ = station_.MakeTone("first.flac", 60);
        second_ = station_.MakeTone("second.flac", 60);
        ASSERT_FALSE(first_.empty());
        ASSERT_FALSE(second_.empty());
    }

    // The adapter on its own, with the two songs queued and the first playing.
    MpdPlayer& QueuedPlayer()
    {
        station_.Server().PlayAlone(first_);
        MpdPlayer& player = Adapter();
        player.AddFile(second_);
        EXPECT_EQ(player.PlaylistLength(), 2);
        EXPECT_FALSE(player.TakeAddRefusal());
        return player;
    }

    MpdPlayer& Adapter()
    {
        if (!adapter_)
            adapter_ = std::make_unique<MpdPlayer>(station_.RawStore(), launcher_);
        return *adapter_;
    }

    testing::ProgramWithMpd station_;
    PosixLauncher launcher_;
    std::unique_ptr<MpdPlayer> adapter_;
    std::string first_;
    std::string second_;
};

// Names that would end MPD's command line, each a file that is really there: MPD is sent none
// of them, it lives on with its queue, and the refusal says why.
TEST_F(MpdRefusalTest, ANameWithAControlCharacterNeverReachesMpd)
{
    MpdPlayer& player = QueuedPlayer();
    const std::string folder = station_.Server().MusicFolder();
    for (const std::string name :
         {"inj\nkill\n.wav", "inj\nclear\n.wav", "cr\rkill\r.wav", "tab\t.wav", "esc\x1b.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = station_.Server().MakeTone(folder + "/" + name, 1, "", "");
        ASSERT_FALSE(path.empty());
        player.AddFile(path);
        const auto refusal = player.TakeAddRefusal();
        EXPECT_TRUE(Alive(station_.Server().Pid()));
        EXPECT_TRUE(player.PlayerRunning());
        EXPECT_EQ(player.PlaylistLength(), 2);
        EXPECT_EQ(player.PlayState(), 1);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->reason, kControlCharacterRefusal);
        EXPECT_EQ(refusal->Text(), kControlCharacterRefusal); // the name is not repeated
    }
    // A line input whose configured address would break the command is not sent either.
    station_.RawStore().WriteValue(Root::LocalMachine, keys::kPlayer, keys::player::kLinein,
                                   "alsa://\nkill");
    player.ReloadSettings();
    player.AddFile("line://title=Studio");
    ASSERT_TRUE(player.TakeAddRefusal());
    EXPECT_TRUE(Alive(station_.Server().Pid()));
    EXPECT_EQ(player.PlaylistLength(), 2);
}

// What MPD refuses, in its words, and nothing added; what it takes, no refusal at all.
TEST_F(MpdRefusalTest, MpdsRefusalIsToldWithItsOwnWords)
{
    MpdPlayer& player = QueuedPlayer();
    const std::string music = station_.Server().MusicFolder();
    const std::string root = station_.Server().Root();
    const std::string locked = station_.Server().MakeTone(root + "/locked/song.flac", 1, "", "");
    ::chmod((root + "/locked").c_str(), 0);
    const bool root_reads_all = ::access(locked.c_str(), R_OK) == 0;
    struct Case {
        std::string path;
        std::string reason; // "" for any (what MPD says of a file it may not read)
    };
    std::vector<Case> cases = {
        {music + "/missing.flac", "No such song"},
        {root + "/nowhere/missing.flac",
         "Failed to access " + root + "/nowhere/missing.flac: No such file or directory"},
        {root + "/missing.m3u", "No such playlist"},
    };
    if (!root_reads_all)
        cases.push_back({locked, ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        player.AddFile(c.path);
        const auto refusal = player.TakeAddRefusal();
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->path, c.path);
        EXPECT_FALSE(refusal->reason.empty());
        EXPECT_FALSE(HasControlCharacter(refusal->reason));
        if (!c.reason.empty()) {
            EXPECT_EQ(refusal->reason, c.reason);
        }
        // MPD's words name the path, or it follows them.
        const std::string text = refusal->Text();
        EXPECT_EQ(text.find(c.path), text.rfind(c.path)) << text;
        EXPECT_NE(text.find(c.path), std::string::npos) << text;
        std::cout << c.path << ": " << refusal->reason << "\n";
        EXPECT_EQ(player.PlaylistLength(), 2);
    }
    ::chmod((root + "/locked").c_str(), 0700);
    // Asking forgets; a file that is taken leaves nothing to tell.
    EXPECT_FALSE(player.TakeAddRefusal());
    player.AddFile(first_);
    EXPECT_FALSE(player.TakeAddRefusal());
    EXPECT_EQ(player.PlaylistLength(), 3);
}

// The whole program: a job whose file holds a line break is logged FAILED and leaves MPD, its
// queue and its song alone; a job whose file MPD refuses is logged FAILED with MPD's words.
TEST_F(MpdRefusalTest, JobsWithFilesTheProgramOrMpdRefusesAreLoggedFailed)
{
    ASSERT_TRUE(station_.Server().PlayAlone(first_));
    const std::string injected =
        station_.Server().MakeTone(station_.Server().MusicFolder() + "/inj\nkill\n.wav", 1, "", "");
    ASSERT_FALSE(injected.empty());
    const std::string missing = station_.Server().MusicFolder() + "/news.flac";

    Store& store = station_.RawStore();
    const auto at = [](int seconds) {
        const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm local{};
        localtime_r(&now, &local);
        return FormatTime({static_cast<int>(
            (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + seconds) % 86400)});
    };
    const auto job = [&](int n, const std::string& name, const std::string& file, int seconds) {
        const std::string key = keys::JobKey(n);
        store.WriteValue(Root::LocalMachine, key, keys::job::kJobname, name);
        store.WriteValue(Root::LocalMachine, key, keys::job::kJobdate, "d");
        store.WriteValue(Root::LocalMachine, key, keys::job::kJobtime, at(seconds));
        store.WriteValue(Root::LocalMachine, key, keys::job::kWaclear, "on");
        store.WriteValue(Root::LocalMachine, key, keys::job::kWafile, file);
    };
    job(1, "Injected", injected, 3);
    job(2, "News", missing, 5);
    store.WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno, "2");
    ASSERT_TRUE(station_.StartProgram());
    MpdPlayer& player = station_.Player();
    player.AddFile(second_);

    const std::string log_path = station_.Server().PlayerFolder() + "tessaril.log";
    const auto start = std::chrono::steady_clock::now();
    while (ReadAll(log_path).find("News") == std::string::npos &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(12))
        station_.RunFor(std::chrono::milliseconds(100));
    const std::string log = ReadAll(log_path);
    EXPECT_NE(log.find(" | FAILED Injected | the file name holds a control character\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" | FAILED News | No such song: " + missing + "\r\n"), std::string::npos)
        << log;
    EXPECT_TRUE(Alive(station_.Server().Pid()));
    // The injected job touched nothing; the refused one had cleared the list behind the song,
    // as the job asked, and the song on air plays on.
    EXPECT_TRUE(player.PlayerRunning());
    EXPECT_EQ(player.PlayState(), 1);
    EXPECT_NE(player.PlayerWindowTitle().value_or("").find("first"), std::string::npos);
}

} // namespace
} // namespace tessaril
