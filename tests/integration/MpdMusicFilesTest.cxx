// The file dialogs for songs beside a real MPD: they offer first what MPD's decoders can read,
// open first in MPD's music folder and later where the last file was chosen; where MPD cannot
// tell its folder, the one in its configuration file, the user's XDG music folder, then home.
#include "MpdServer.hxx"

#include "platform/posix/PosixLauncher.hxx"
#include "player/mpd/MpdPlayer.hxx"
#include "store/SqliteStore.hxx"
#include "windows/MediaDialogs.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

// Keeps what each file dialog was asked and answers with the next path given.
class AskedDialogs final : public Dialogs
{
public:
    struct Asked {
        FileFilter filter;
        std::string folder;
    };

    BoxAnswer MessageBox(const std::string&, const std::string&, BoxIcon, BoxButtons) override
    {
        return BoxAnswer::Ok;
    }
    std::string ChooseFile(const std::string&, FileMode, const std::string&, const std::string&,
                           const FileFilter& filter, const std::string& folder,
                           const std::string&) override
    {
        asked.push_back({filter, folder});
        std::string answer = answers.empty() ? "" : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    }

    std::vector<std::string> answers;
    std::vector<Asked> asked;
};

// Sets an environment variable for the test's time and puts back what it was.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_); }

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

bool Has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

class MpdMusicFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (testing::MpdServer::MpdProgram().empty() || testing::MpdServer::SoxProgram().empty())
            GTEST_SKIP() << "mpd or sox is not installed";
        opened_ = SqliteStore::Open(server_.Root() + "/store.db");
        ASSERT_TRUE(opened_) << opened_.error;
        server_.PointStoreAtIt(*opened_.store, 1);
        player_ = std::make_unique<MpdPlayer>(*opened_.store, launcher_);
    }

    testing::MpdServer server_;
    OpenedStore opened_;
    PosixLauncher launcher_;
    std::unique_ptr<MpdPlayer> player_;
};

TEST_F(MpdMusicFilesTest, SongDialogsOfferWhatMpdPlaysFromItsMusicFolderThenTheLastChoice)
{
    ASSERT_TRUE(server_.Start());
    const std::vector<std::string> suffixes = player_->PlayableSuffixes();
    for (const char* suffix : {"flac", "ogg", "wav", "mp3"})
        EXPECT_TRUE(Has(suffixes, suffix)) << suffix;
    EXPECT_TRUE(std::is_sorted(suffixes.begin(), suffixes.end()));

    const std::string music = server_.MusicFolder();
    fs::create_directories(music + "/evening");
    AskedDialogs dialogs;
    MediaDialogs media(dialogs, player_.get());
    dialogs.answers = {music + "/evening/a.flac", "", music + "/b.ogg"};
    EXPECT_EQ(media.ChooseSong("jingles", "Choose a file"), music + "/evening/a.flac");
    EXPECT_EQ(media.ChooseSong("jingles", "Choose a file"), "");
    media.ChooseSong("jingles", "Choose a file");
    media.ChooseSong("jingles", "Choose a file");

    ASSERT_EQ(dialogs.asked.size(), 4u);
    const FileFilter& filter = dialogs.asked[0].filter;
    ASSERT_EQ(filter.size(), 3u);
    EXPECT_EQ(filter[0].first, "Audio Files");
    for (const char* pattern : {"*.flac", "*.ogg", "*.wav", "*.mp3"})
        EXPECT_NE((";" + filter[0].second + ";").find(std::string(";") + pattern + ";"),
                  std::string::npos)
            << filter[0].second;
    EXPECT_EQ(filter[1], (std::pair<std::string, std::string>{"MP3 Files (*.mp3)", "*.mp3"}));
    EXPECT_EQ(filter[2], (std::pair<std::string, std::string>{"All Files (*.*)", "*.*"}));
    // First the music folder, then where the last file was chosen; a cancelled dialog moves
    // nothing.
    EXPECT_EQ(dialogs.asked[0].folder, music + "/");
    EXPECT_EQ(dialogs.asked[1].folder, music + "/evening/");
    EXPECT_EQ(dialogs.asked[2].folder, music + "/evening/");
    EXPECT_EQ(dialogs.asked[3].folder, music + "/");
}

TEST_F(MpdMusicFilesTest, WithoutMpdTheMusicFolderComesFromItsConfigurationThenXdgThenHome)
{
    // The MPD that would tell is not running: its configuration file is read instead.
    const std::string conf = server_.PlayerFolder() + "mpd.conf";
    const std::string other = server_.Root() + "/other music";
    fs::create_directories(other);
    EXPECT_EQ(player_->MusicFolder(), server_.MusicFolder());
    EXPECT_TRUE(Has(player_->PlayableSuffixes(), "flac"));

    const std::string home = server_.Root() + "/home";
    const std::string config_home = server_.Root() + "/config";
    fs::create_directories(home + "/Tunes");
    fs::create_directories(config_home);
    ScopedEnv home_env("HOME", home);
    ScopedEnv config_env("XDG_CONFIG_HOME", config_home);
    ScopedEnv music_env("XDG_MUSIC_DIR", std::nullopt);

    std::ofstream(conf, std::ios::trunc) << "# music_directory \"/nowhere\"\n"
                                         << "music_directory \"" << other << "/\"\n";
    EXPECT_EQ(player_->MusicFolder(), other);

    // A folder that is not there counts as none.
    std::ofstream(conf, std::ios::trunc) << "music_directory \"" << server_.Root() << "/gone\"\n";
    std::ofstream(config_home + "/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
    EXPECT_EQ(player_->MusicFolder(), home + "/Tunes");

    fs::remove(conf);
    std::ofstream(config_home + "/user-dirs.dirs", std::ios::trunc)
        << "XDG_MUSIC_DIR=\"" << other << "\"\n";
    EXPECT_EQ(player_->MusicFolder(), other);

    fs::remove(config_home + "/user-dirs.dirs");
    {
        ScopedEnv exported("XDG_MUSIC_DIR", home + "/Tunes");
        EXPECT_EQ(player_->MusicFolder(), home + "/Tunes");
    }
    EXPECT_EQ(player_->MusicFolder(), home);
}

} // namespace
} // namespace tessaril
