// What MPD needs beyond the player contract: its launch and configuration, the cost of a pass,
// files new to its music folder, and the saved list's form.
#include "MpdServer.hxx"

#include "base/TextFile.hxx"

#include "platform/posix/PosixLauncher.hxx"
#include "player/mpd/MpdConfig.hxx"
#include "player/mpd/MpdPlayer.hxx"
#include "player/mpd/MpdSettings.hxx"
#include "store/SqliteStore.hxx"
#include "support/Processes.hxx"

#include <gtest/gtest.h>
#include <mpd/client.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

// Polls every 20 ms until the condition holds or the time is up. The condition is tried before the
// clock is looked at, so it runs at least once even with 0 seconds. The steady clock keeps a
// change of the system time from shortening or stretching the wait.
bool WaitUntil(const std::function<bool()>& condition, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Gives the whole file, or an empty string when it cannot be opened, so a missing file shows up as
// a failed comparison in the caller.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a store and a player that point at a test MPD which is not running yet. Tests
// that need it running start it themselves, after any change to its configuration.
class MpdPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from here, so the store and player are never made. The test body does
        // not run then either.
        if (testing::MpdServer::MpdProgram().empty() || testing::MpdServer::SoxProgram().empty())
            GTEST_SKIP() << "mpd or sox is not installed";
        opened_ = SqliteStore::Open(server_.Root() + "/store.db");
        ASSERT_TRUE(opened_) << opened_.error;
        server_.PointStoreAtIt(store(), 1);
        player_ = std::make_unique<MpdPlayer>(store(), launcher_);
    }

    Store& store() { return *opened_.store; }
    // Writes to the store only. A test whose player already exists calls ReloadSettings afterwards
    // so that the player takes up the new value.
    void Set(std::string_view name, const std::string& value)
    {
        store().WriteValue(Root::LocalMachine, keys::kPlayer, name, value);
    }

    // Members are destroyed from the last to the first: the player goes before the launcher and
    // store it was built on, and the server, whose folder holds the store's file, goes last.
    testing::MpdServer server_;
    OpenedStore opened_;
    PosixLauncher launcher_;
    std::unique_ptr<MpdPlayer> player_;
};

TEST_F(MpdPlayerTest, LaunchWritesAMissingConfigurationStartsMpdAndCloseEndsIt)
{
    // A folder of its own that does not exist yet, and the default socket inside it.
    const std::string folder = server_.Root() + "/fresh/player/";
    Set(keys::player::kFolder, folder);
    Set(keys::player::kSocket, "");
    Set(keys::player::kProgram, testing::MpdServer::MpdProgram());
    // The player was made while the store still named the test server, so it has to read the
    // settings again before it launches anything.
    player_->ReloadSettings();
    MpdSettings settings = MpdSettings::Read(store());
    EXPECT_EQ(settings.socket, folder + "socket");
    // Written ahead of the launch so that the text can be checked and then added to. The folder
    // does not exist before this call, so it has to be created here too.
    ASSERT_TRUE(EnsureMpdConfig(settings));
    const std::string conf = ReadAll(folder + "mpd.conf");
    for (const std::string& line :
         {"music_directory \"" + server_.MusicFolder() + "\"",
          "playlist_directory \"" + folder + "\"", "bind_to_address \"" + folder + "socket\"",
          "pid_file \"" + folder + "pid\""})
        EXPECT_NE(conf.find(line + "\n"), std::string::npos) << line << "\n" << conf;
    // MPD picks the output itself where there is sound; here, usually, there is none.
    EXPECT_EQ(conf.find("\naudio_output {\n  type \"null\"\n") != std::string::npos,
              !SoundDeviceVisible())
        << conf;

    // The user's own change to the file must survive the launch.
    std::ofstream(folder + "mpd.conf", std::ios::app)
        << "audio_output {\n  type \"null\"\n  name \"silence\"\n}\n";
    // A successful launch means only that the program was started. It may take a while until MPD
    // answers on its socket, hence the wait that follows.
    ASSERT_TRUE(player_->LaunchPlayer());
    const bool up = WaitUntil([&] { return player_->PlayerRunning(); }, 10);
    // Ends an MPD that did not come up or go down in time, so that it does not outlive the test.
    // The pid must have been read and be above 0, since kill with 0 or a negative number signals
    // whole groups of processes.
    auto kill_launched = [&] {
        std::ifstream pid_file(folder + "pid");
        pid_t pid = 0;
        if (pid_file >> pid && pid > 0)
            ::kill(pid, SIGKILL);
    };
    // Done before the assertion, which leaves the test at once when it fails.
    if (!up)
        kill_launched();
    ASSERT_TRUE(up) << ReadAll(folder + "mpd.log");
    EXPECT_NE(ReadAll(folder + "mpd.conf").find("type \"null\""), std::string::npos);
    EXPECT_EQ(player_->PlayerVersion(), "2.05");
    EXPECT_EQ(player_->ProgramFile(), testing::MpdServer::MpdProgram());
    EXPECT_EQ(player_->PlayerFolder(), folder);

    player_->ClosePlayer();
    // MPD is given time to shut down by itself, and is killed only if it still answers after 10
    // seconds.
    const bool closed = WaitUntil([&] { return !player_->PlayerRunning(); }, 10);
    if (!closed)
        kill_launched();
    EXPECT_TRUE(closed);
}

TEST_F(MpdPlayerTest, APlayerThatRefusesToTellItsStateReadsAsAFailedConnection)
{
    // Protected by a password Tessaril does not have: MPD answers, but refuses every request.
    std::ofstream(server_.PlayerFolder() + "mpd.conf", std::ios::app)
        << "password \"secret@read,add,control,admin\"\n"
        << "default_permissions \"\"\nlocal_permissions \"\"\n";
    // Started only after the lines were added, because MPD reads its configuration when it starts.
    ASSERT_TRUE(server_.Start());
    // The connection itself works, so the player counts as running while each question below falls
    // back to its value for no answer: 0 for the times, -1 for the list's length, shuffle and
    // repeat.
    EXPECT_TRUE(player_->PlayerRunning());
    EXPECT_EQ(player_->PlayState(), 2);
    EXPECT_EQ(player_->PositionMs(), 0);
    EXPECT_EQ(player_->LengthSeconds(), 0);
    EXPECT_EQ(player_->PlaylistLength(), -1);
    EXPECT_EQ(player_->ShuffleState(), -1);
    EXPECT_EQ(player_->RepeatState(), -1);
}

TEST_F(MpdPlayerTest, ALaunchWithoutItsProgramFails)
{
    Set(keys::player::kProgram, server_.Root() + "/no-mpd-here");
    player_->ReloadSettings();
    EXPECT_FALSE(player_->LaunchPlayer());
}

TEST_F(MpdPlayerTest, TheConfigurationQuotesPathsAndRefusesOnesThatWouldAddLines)
{
    MpdSettings s = MpdSettings::Read(store());
    // Both characters that mean something inside a quoted value are in this path. Each gets a
    // backslash before it, so "hi" is written as \"hi\" and the single backslash as two.
    s.musicdir = "/music/say \"hi\"\\there";
    auto text = MpdConfigText(s);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("music_directory \"/music/say \\\"hi\\\"\\\\there\"\n"), std::string::npos)
        << *text;

    // The first would close the value and add a bind_to_address line that opens MPD to the
    // network. The carriage return and the tab are refused as well, wherever they stand in the
    // path.
    static constexpr const char* bad[] = {"/music\"\nbind_to_address \"0.0.0.0", "/music\r",
                                          "/mu\tsic"};
    for (const char* musicdir : bad) {
        s.musicdir = musicdir;
        EXPECT_FALSE(MpdConfigText(s).has_value()) << musicdir;
    }
}

TEST_F(MpdPlayerTest, WithoutASoundDeviceTheConfigurationNamesTheNullOutput)
{
    // The presence of sound is passed in, so both forms are checked on any machine, with or
    // without a device.
    const MpdSettings s = MpdSettings::Read(store());
    const std::string with_sound = MpdConfigText(s, true).value();
    EXPECT_EQ(with_sound.find("\naudio_output {"), std::string::npos) << with_sound;
    const std::string without = MpdConfigText(s, false).value();
    EXPECT_NE(without.find("\naudio_output {\n  type \"null\"\n  name \"No sound device\"\n"
                           "  mixer_type \"none\"\n}\n"),
              std::string::npos)
        << without;
    // Everything else is the same file.
    EXPECT_NE(without.find("bind_to_address \"" + s.socket + "\"\n"), std::string::npos);
}

TEST_F(MpdPlayerTest, SettingsFallBackToDefaults)
{
    struct Case {
        const char* timeout;
        int seconds;
    };
    // Whole seconds from 1 to 60. Numbers outside are brought to the nearer end, so -4 gives 1 and
    // 9999 gives 60. The fraction 0.5 gives 1, and so does text that is no number, not the default
    // of 2.
    static constexpr Case cases[] = {{"", 2},    {"3", 3},  {"0", 1},    {"0.5", 1},
                                     {"abc", 1}, {"-4", 1}, {"9999", 60}};
    for (const auto& c : cases) {
        Set(keys::player::kTimeout, c.timeout);
        EXPECT_EQ(MpdTimeoutSeconds(store()), c.seconds) << '"' << c.timeout << '"';
    }
    Set(keys::player::kLinein, "");
    EXPECT_EQ(MpdSettings::Read(store()).linein, "alsa://");
}

class MpdRunningTest : public MpdPlayerTest
{
protected:
    void SetUp() override
    {
        MpdPlayerTest::SetUp();
        // A skip in the base class returns only from the base's SetUp, so without this check the
        // server would be started although its programs are missing.
        if (IsSkipped())
            return;
        ASSERT_TRUE(server_.Start());
    }
};

// MPD's own version for the startup window, asked of the program the daemon runs from; when the
// daemon runs from another program than the one set, only the protocol version its greeting
// gave, named as such. The version number the gates compare stays the Winamp level.
TEST_F(MpdRunningTest, ItsShownVersionIsTheDaemonsOwn)
{
    const std::string own = testing::MpdOwnVersion();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(player_->ShownVersion(), own);
    EXPECT_EQ(player_->PlayerVersion(), "2.05");
    EXPECT_EQ(player_->PlayerVersionNumber(), MpdPlayer::kVersionNumber);

    Set(keys::player::kProgram, "/bin/true");
    MpdPlayer other(store(), launcher_);
    const std::string shown = other.ShownVersion();
    EXPECT_TRUE(shown.starts_with("0.") && shown.ends_with(" (protocol)")) << shown;
}

// What MPD tells on its second connection keeps the state fresh: a pass while nothing changes
// asks MPD nothing, and still sees the position move on.
TEST_F(MpdRunningTest, APassWhileNothingChangesSendsMpdNothing)
{
    // Five seconds leave room for the first 300 ms and five passes of a little over 50 ms each, so
    // the song is still playing at the last one.
    const std::string song = server_.MakeTone("song.flac", 5, "Artist", "Title");
    ASSERT_TRUE(server_.Update("song.flac"));
    EXPECT_EQ(player_->PlayerWindowTitle(), "MPD"); // no song at all
    player_->AddFile(song);
    player_->StartPlay();
    ASSERT_TRUE(WaitUntil([&] { return player_->PlayState() == 1; }, 3));
    // MPD tells of the start itself (the queue, then the player twice) as it happens; once
    // the song has played for a moment those notices are in.
    ASSERT_TRUE(WaitUntil([&] { return player_->PositionMs() >= 300; }, 5));
    // The round trips of a pass in which nothing is asked, which is what keeping the state fresh
    // costs by itself.
    auto pass_costs = [&] {
        const long long before = player_->RoundTrips();
        player_->BeginPass();
        player_->EndPass();
        return player_->RoundTrips() - before;
    };
    // Tried again until it is free, since a notice that comes in late makes one more pass ask MPD.
    ASSERT_TRUE(WaitUntil([&] { return pass_costs() == 0; }, 3));

    const long long before = player_->RoundTrips();
    // Below any real position, so the first pass meets the strict comparison too.
    long last_position = -1;
    for (int pass = 0; pass < 5; ++pass) {
        player_->BeginPass();
        EXPECT_TRUE(player_->PlayerRunning());
        EXPECT_EQ(player_->PlayerWindowTitle(), "1. Artist - Title - MPD");
        EXPECT_EQ(player_->PlayState(), 1);
        const long position = player_->PositionMs();
        EXPECT_EQ(player_->LengthSeconds(), 5);
        EXPECT_EQ(player_->PlaylistLength(), 1);
        EXPECT_EQ(player_->ShuffleState(), 0);
        player_->EndPass();
        EXPECT_GT(position, last_position);
        last_position = position;
        // Makes sure the next pass has a later position to see: after one at 320 ms it waits until
        // more than 370 ms. The count of round trips covers these reads as well, so a position
        // asked for between passes must be free too.
        ASSERT_TRUE(WaitUntil([&] { return player_->PositionMs() > position + 50; }, 2));
    }
    EXPECT_EQ(player_->RoundTrips() - before, 0);
}

TEST_F(MpdRunningTest, AFileNewToTheMusicFolderIsScannedWhenAdded)
{
    // There is no Update here, unlike in the other tests, so MPD does not know the file until
    // AddFile has it scanned.
    const std::string song = server_.MakeTone("new/arrival.flac", 2, "New", "Arrival");
    player_->AddFile(song);
    EXPECT_EQ(player_->PlaylistLength(), 1);
    // A file that is nowhere adds nothing.
    player_->AddFile(server_.MusicFolder() + "/missing.flac");
    player_->AddFile("/nowhere/missing.flac");
    EXPECT_EQ(player_->PlaylistLength(), 1);
}

TEST_F(MpdRunningTest, TheSavedListHasAbsolutePathsAndLeavesOutTheSongSetAside)
{
    const std::string inside = server_.MakeTone("inside.flac", 3, "In", "Side");
    ASSERT_TRUE(server_.Update("inside.flac"));
    // Lies outside the music folder and has no tags, so its title in the saved list comes from the
    // file name without its ending.
    const std::string outside = server_.MakeTone(server_.Root() + "/outside.flac", 2, "", "");
    player_->AddFile(inside);
    player_->StartPlay();
    ASSERT_TRUE(WaitUntil([&] { return player_->PlayState() == 1; }, 3));
    // The song goes on playing while the list is emptied, and it is set aside, not counted as part
    // of the new list.
    player_->ClearPlaylist();
    player_->AddFile(outside);
    player_->AddFile(inside);
    player_->WritePlaylist();
    // The inside song was added twice but stands here once, after the outside one: the entry from
    // before the clearing is left out. Each entry has its length in whole seconds, its title and
    // then its full path.
    EXPECT_EQ(ReadAll(server_.PlayerFolder() + "winamp.m3u"),
              "#EXTM3U\n#EXTINF:2,outside\n" + outside + "\n#EXTINF:3,In - Side\n" + inside + "\n");
}

// MPD's queue as another client sees it: every entry's URI, in order.
std::vector<std::string> QueueOf(const std::string& socket)
{
    std::vector<std::string> uris;
    mpd_connection* c = mpd_connection_new(socket.c_str(), 0, 5000);
    if (c != nullptr && mpd_connection_get_error(c) == MPD_ERROR_SUCCESS &&
        mpd_send_list_queue_meta(c)) {
        while (mpd_song* song = mpd_recv_song(c)) {
            uris.emplace_back(mpd_song_get_uri(song));
            mpd_song_free(song);
        }
        mpd_response_finish(c);
    }
    if (c != nullptr)
        mpd_connection_free(c);
    return uris;
}

// The station's queue was filled by hand (another client), with names MPD takes whatever they
// hold; an insert saves it, empties it and gives it back, and every entry MPD listed must come
// back in its place. MPD's own playlist loader drops a line whose file name begins with a
// blank, so the saved list must not go through it.
TEST_F(MpdRunningTest, AnInsertGivesBackEveryEntryWhateverItsName)
{
    static const char* const kNames[] = {
        " leading blank.flac",     "   three leading blanks.flac", " blanks at both ends .flac",
        "trailing blank.flac ",    "#hash first.flac",             "# hash and blank.flac",
        "double\"quote.flac",      "single'quote.flac",            "carriage\rreturn.flac",
        "carriage return last\r",  "not utf-8 \xff\xfe.flac",      "latin-1 caf\xe9.flac",
        "tab\tinside.flac",        "back\\slash.flac",             "percent%20encoded.flac",
        "unicode \xc3\xbc.flac",   "plain.flac",
    };
    const std::string outside = server_.Root() + "/outside";
    fs::create_directories(outside);
    std::vector<std::string> paths;
    const std::string tone = server_.MakeTone(server_.Root() + "/tone.flac", 30, "", "");
    ASSERT_FALSE(tone.empty());
    for (const std::string& folder : {server_.MusicFolder(), outside}) {
        for (const char* name : kNames) {
            paths.push_back(folder + "/" + name);
            fs::copy_file(tone, paths.back());
        }
    }
    ASSERT_TRUE(server_.Update(""));
    const std::string jingle = server_.MakeTone("jingle.flac", 5, "Station", "Jingle");
    ASSERT_TRUE(server_.Update("jingle.flac"));

    mpd_connection* hand = mpd_connection_new(server_.Socket().c_str(), 0, 5000);
    ASSERT_TRUE(hand != nullptr && mpd_connection_get_error(hand) == MPD_ERROR_SUCCESS);
    for (const std::string& path : paths)
        if (!mpd_run_add(hand, path.c_str()))
            mpd_connection_clear_error(hand); // MPD cannot play it: it is not in the queue
    mpd_connection_free(hand);
    const std::vector<std::string> before = QueueOf(server_.Socket());
    // MPD takes the names that begin with blanks (the ones its loader drops), both inside its
    // music folder and outside.
    for (const std::string& name : {std::string(" leading blank.flac"),
                                    outside + "/   three leading blanks.flac"})
        EXPECT_NE(std::find(before.begin(), before.end(), name), before.end()) << name;
    ASSERT_GE(before.size(), 20u);

    player_->StartPlay();
    ASSERT_TRUE(WaitUntil([&] { return player_->PlayState() == 1; }, 3));
    const std::string saved = server_.PlayerFolder() + "winamp.m3u";
    player_->WritePlaylist();
    ASSERT_TRUE(fs::exists(saved));
    player_->ClearPlaylist();
    player_->AddFile(jingle);
    player_->StartPlay();
    ASSERT_TRUE(WaitUntil([&] { return player_->PlayState() == 1; }, 3));
    player_->ClearPlaylist();
    ASSERT_EQ(player_->PlaylistLength(), 0);
    player_->AddFile(saved);

    EXPECT_EQ(player_->PlaylistLength(), static_cast<long>(before.size()));
    std::vector<std::string> after = QueueOf(server_.Socket());
    // The jingle plays on, set aside in front of the entries given back.
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "jingle.flac");
    after.erase(after.begin());
    EXPECT_EQ(after, before);

    // A long list, with files gone since it was saved here and there: those are left out, and
    // every entry after them still comes back.
    player_->StopPlay();
    player_->ClearPlaylist();
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < 600; ++i) {
        const bool gone = i == 0 || i == 255 || i == 256 || i == 599;
        text += "#EXTINF:30,tone\n" + (gone ? outside + "/gone.flac" : tone) + "\n";
    }
    ASSERT_TRUE(ReplaceFileContents(saved, text));
    player_->AddFile(saved);
    EXPECT_EQ(QueueOf(server_.Socket()), std::vector<std::string>(596, tone));
}

} // namespace
} // namespace tessaril
