/*
 * Tests how the player's folder is found: cut out of a registered Windows command line, or, on
 * Linux, taken from the store with the user's data directory as the fallback. Both ways give a
 * folder that ends in exactly one separator.
 */
#include "store/PlayerFolder.hxx"
#include "store/RootKeys.hxx"
#include "store/SqliteStore.hxx"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

TEST(PlayerFolderTest, CutsTheFolderFromTheRegisteredCommand)
{
    static constexpr struct {
        const char* command;
        const char* folder;
    } cases[] = {
        {"\"C:\\Program Files\\Winamp\\winamp.exe\" \"%1\"", "C:\\Program Files\\Winamp\\"},
        {"\"D:\\Winamp\\winamp.exe\" \"%1\"", "D:\\Winamp\\"},
        // Counted in characters: a folder name with letters beyond ASCII is cut whole.
        {"\"C:\\M\xC3\xBAsica\\winamp.exe\" \"%1\"", "C:\\M\xC3\xBAsica\\"},
        // Missing or too short: a folder without the player, so startup says it is missing.
        {"", "\\"},
        {"winamp.exe\" \"%1\"", "\\"},
        {"\"winamp.exe\" \"%1\"", "\\"},
        {"\"\\winamp.exe\" \"%1\"", "\\"},
        // A cut that already ends with a backslash gets no second one.
        {"\"C:\\W\\winamp.exe\" \"%12\"", "C:\\W\\"},
    };
    // The rows fit dropping the opening quote and the last 17 characters, \winamp.exe" "%1", then
    // putting a backslash back. With "%12" the same 17 leave the backslash standing.
    for (const auto& c : cases)
        EXPECT_EQ(PlayerFolderFromRegistration(c.command), c.folder) << c.command;
}

TEST(PlayerFolderTest, LinuxFolderComesFromTheStoreElseTheDataHome)
{
    std::string pattern = (fs::temp_directory_path() / "tessaril-pf-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fs::path dir = pattern;
    {
        // Opened inside its own block so that the store is closed before the directory is removed.
        auto opened = SqliteStore::Open((dir / "store.db").string());
        ASSERT_TRUE(opened) << opened.error;
        auto& store = *opened.store;

        // The environment belongs to the whole process, so the old value is copied before setenv
        // can overwrite it. The checks that follow are EXPECTs, which carry on after a failure and
        // so reach the restoring lines.
        std::string old_data = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        ::setenv("XDG_DATA_HOME", "/data/home", 1);
        EXPECT_EQ(PlayerFolder(store), "/data/home/tessaril/player/");
        // An empty stored folder counts as none.
        store.WriteValue(Root::LocalMachine, keys::kPlayer, keys::player::kFolder, "");
        EXPECT_EQ(PlayerFolder(store), "/data/home/tessaril/player/");
        store.WriteValue(Root::LocalMachine, keys::kPlayer, keys::player::kFolder, "/srv/mpd");
        EXPECT_EQ(PlayerFolder(store), "/srv/mpd/");
        store.WriteValue(Root::LocalMachine, keys::kPlayer, keys::player::kFolder, "/srv/mpd/");
        EXPECT_EQ(PlayerFolder(store), "/srv/mpd/");

        // With neither a stored folder nor XDG_DATA_HOME, the path is built from HOME.
        store.DeleteValue(Root::LocalMachine, keys::kPlayer, keys::player::kFolder);
        ::unsetenv("XDG_DATA_HOME");
        std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", "/home/dj", 1);
        EXPECT_EQ(PlayerFolder(store), "/home/dj/.local/share/tessaril/player/");

        ::setenv("HOME", old_home.c_str(), 1);
        if (!old_data.empty())
            ::setenv("XDG_DATA_HOME", old_data.c_str(), 1);
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace tessaril
