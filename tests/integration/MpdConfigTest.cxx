// The settings check of an mpd.conf that Tessaril runs MPD on: what counts as bad, and that the
// correction changes that and nothing else, so the user's own lines survive. Settings given by
// included files count as MPD reads them, and a linked file is written through its link.
#include "player/mpd/MpdConfig.hxx"
#include "player/mpd/MpdDaemon.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace tessaril
{
namespace
{

// The settings the checks measure a file against. The folder ends in a slash and the socket lies
// directly inside it, and the expected lines below spell both paths out again, so a change here
// has to be made there too. The tests that need real files replace folder and socket with paths in
// a temporary folder.
MpdSettings Station()
{
    MpdSettings s;
    s.folder = "/home/dj/.local/share/tessaril/player/";
    s.program = "/usr/bin/mpd";
    s.socket = "/home/dj/.local/share/tessaril/player/socket";
    s.musicdir = "/home/dj/Music";
    s.linein = "alsa://";
    s.timeout_seconds = 2;
    return s;
}

// A file as a user keeps it: another music folder, an output of their own, comments.
const std::string kUserLines = "music_directory \"/srv/music\"   # the studio's share\n"
                               "audio_output {\n"
                               "  type \"alsa\"\n"
                               "  name \"Studio\"\n"
                               "  bind_to_address \"/tmp/not-a-setting\"\n"
                               "}\n";

// Both variants of the generated text, with sound and without, must pass the check, also with the
// user's lines after them. Those lines hold a bind_to_address inside an audio_output block, which
// belongs to the block and must be neither counted nor rewritten.
TEST(MpdConfig, TheFileTessarilWritesIsGood)
{
    const MpdSettings s = Station();
    for (bool sound : {true, false}) {
        const std::string text = MpdConfigText(s, sound).value();
        EXPECT_FALSE(MpdConfigNeedsCorrecting(s, text)) << text;
        EXPECT_FALSE(MpdConfigNeedsCorrecting(s, text + kUserLines));
        // A good text comes back as a value equal to the input, not as an empty result; an empty
        // result is kept for a correction that cannot be made.
        EXPECT_EQ(CorrectedMpdConfig(s, text + kUserLines), text + kUserLines);
    }
}

// Each case is compared as a whole text, so a changed blank, comment, line ending or order fails
// as surely as a wrong path. A value is replaced where it stands; a setting that is missing
// altogether is added at the end.
TEST(MpdConfig, APlaylistFolderOrSocketElsewhereIsCorrectedAndNothingElse)
{
    const std::string folder = "\"/home/dj/.local/share/tessaril/player/\"";
    const std::string socket = "\"/home/dj/.local/share/tessaril/player/socket\"";
    static const struct {
        const char* what;
        std::string text;
        bool bad;
        std::string corrected; // "" for the text itself
    } cases[] = {
        {"the playlist folder elsewhere",
         "playlist_directory \"/home/dj/playlists\"\nbind_to_address " + socket + "\n", true,
         "playlist_directory " + folder + "\nbind_to_address " + socket + "\n"},
        {"the socket elsewhere, its comment kept",
         "playlist_directory " + folder + "\nbind_to_address \"/run/mpd/socket\" # old\n", true,
         "playlist_directory " + folder + "\nbind_to_address " + socket + " # old\n"},
        {"both, with CR LF lines and blanks before them",
         "  playlist_directory   \"/tmp/x\"\r\n\tbind_to_address \"~/.mpd/socket\"\r\n", true,
         "  playlist_directory   " + folder + "\r\n\tbind_to_address " + socket + "\r\n"},
        {"unquoted values, as written by hand",
         "playlist_directory /tmp/x\nbind_to_address " + socket + "\n", true,
         "playlist_directory " + folder + "\nbind_to_address " + socket + "\n"},
        {"the same paths written another way",
         "playlist_directory \"~/.local/share/tessaril/player\"\n"
         "bind_to_address \"~/.local/share/tessaril/player/socket\"\n",
         false, ""},
        {"a network address beside the socket",
         "playlist_directory " + folder + "\nbind_to_address \"any\"\nbind_to_address " + socket +
             "\n",
         false, ""},
        {"only a network address: the socket is added, the address kept",
         "playlist_directory " + folder + "\nbind_to_address \"localhost\"", true,
         "playlist_directory " + folder + "\nbind_to_address \"localhost\"\nbind_to_address " +
             socket + "\n"},
        {"neither setting: both added at the end", "music_directory \"/srv/music\"\n", true,
         "music_directory \"/srv/music\"\nplaylist_directory " + folder + "\nbind_to_address " +
             socket + "\n"},
        {"a commented-out line does not count",
         "#playlist_directory " + folder + "\nplaylist_directory \"/tmp\"\nbind_to_address " +
             socket + "\n",
         true,
         "#playlist_directory " + folder + "\nplaylist_directory " + folder + "\nbind_to_address " +
             socket + "\n"},
    };
    const MpdSettings s = Station();
    // "~" is the home folder: the station's, for these cases.
    const char* home = std::getenv("HOME");
    // Copied into a string before HOME is changed, because the pointer from getenv may no longer
    // hold the old value after setenv.
    const std::string own_home = home != nullptr ? home : "";
    ::setenv("HOME", "/home/dj", 1);
    // Every text is tried alone and then with the user's lines behind it. The one that ends
    // without a newline, after "localhost", gets one before those lines are joined on, or
    // music_directory would run into the address line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MpdConfigNeedsCorrecting(s, c.text), c.bad);
        const std::string expected = c.corrected.empty() ? c.text : c.corrected;
        // For that same "localhost" text the correction itself has to supply the missing newline:
        // the address line is closed first and the socket line follows on its own.
        EXPECT_EQ(CorrectedMpdConfig(s, c.text), expected);
        // The user's lines after them survive as they are.
        const auto with_user =
            CorrectedMpdConfig(s, c.text + (c.text.back() == '\n' ? "" : "\n") + kUserLines);
        ASSERT_TRUE(with_user);
        // Searched for as one block, so nothing may be inserted between the user's lines, but
        // added settings may come before or after them.
        EXPECT_NE(with_user->find(kUserLines), std::string::npos) << *with_user;
        // Correcting once is enough: the result passes the same check that asked for the
        // correction.
        EXPECT_FALSE(MpdConfigNeedsCorrecting(s, *with_user)) << *with_user;
    }
    ::setenv("HOME", own_home.c_str(), 1);
}

TEST(MpdConfig, APathThatCannotBeWrittenSafelyIsNoCorrection)
{
    MpdSettings s = Station();
    // Put between quotes as it is, this path would close its own string and yield two well-formed
    // lines, bind_to_address "/tmp/socket" and music_directory "/etc", the second a setting nobody
    // asked for.
    s.socket = "/tmp/socket\"\nmusic_directory \"/etc";
    EXPECT_TRUE(MpdConfigNeedsCorrecting(s, "playlist_directory \"/tmp\"\n"));
    // No text at all, although the playlist folder alone could have been put right: a correction
    // is whole or not made.
    EXPECT_FALSE(CorrectedMpdConfig(s, "playlist_directory \"/tmp\"\n"));
}

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty text.
std::string FileText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the folders on the way, which names such as conf.d/a.conf need, and replaces what the file
// held. The stream is a temporary, so the text is on disk when the statement ends.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The path of mpd.conf goes along with its text here, since the names in its include lines are
// relative to its folder.
TEST(MpdConfig, IncludedFilesCountAsMpdReadsThem)
{
    testing::TempFolder root;
    ASSERT_TRUE(root.Make("mpdconf"));
    MpdSettings s = Station();
    s.folder = root.Slashed() + "player/";
    s.socket = s.folder + "socket";
    const std::string main = s.folder + "mpd.conf";
    const std::string folder_line = "playlist_directory \"" + s.folder + "\"\n";
    const std::string socket_line = "bind_to_address \"" + s.socket + "\"\n";
    const std::string both = folder_line + socket_line;
    // Where a correction is due, it is a line added at the end, after the includes, so that it is
    // read last. In the late.conf case the file's own folder line is right, the include then sets
    // /srv/lists, and the same folder line once more at the end wins.
    const struct {
        const char* what;
        std::string text;                          // mpd.conf
        std::map<std::string, std::string> files; // beside it, by their names there
        bool bad;
        std::string added; // the lines the correction adds at the end
    } cases[] = {
        {"both from an include", "include \"tessaril.conf\"\n", {{"tessaril.conf", both}}, false,
         ""},
        {"an optional include that is missing", both + "include_optional \"local.conf\"\n", {},
         false, ""},
        {"an include missing (MPD refuses it)", both + "include \"gone.conf\"\n", {}, false, ""},
        {"nested, relative to the folder of the file that names it",
         "include \"conf.d/a.conf\"\n",
         {{"conf.d/a.conf", "include \"b.conf\"\n"}, {"conf.d/b.conf", both}},
         false,
         ""},
        {"a wildcard, its files in name order",
         "include \"conf.d/*.conf\"\n",
         {{"conf.d/10-socket.conf", socket_line},
          {"conf.d/20-folder.conf", "playlist_directory \"/srv/lists\"\n"},
          {"conf.d/30-folder.conf", folder_line}},
         false,
         ""},
        {"a file that includes itself", both + "include \"mpd.conf\"\n", {}, false, ""},
        {"an include read later overrides the folder: a line after it",
         both + "include \"late.conf\"\n",
         {{"late.conf", "playlist_directory \"/srv/lists\"\n"}},
         true,
         folder_line},
        {"a wrong folder from an include, none in the file: a line after it",
         socket_line + "include \"dirs.conf\"\n",
         {{"dirs.conf", "playlist_directory \"/srv/lists\"\n"}},
         true,
         folder_line},
        {"only another socket, in an include: ours added, the include untouched",
         folder_line + "include \"net.conf\"\n",
         {{"net.conf", "bind_to_address \"/run/mpd/socket\"\n"}},
         true,
         socket_line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root.Path());
        fs::create_directories(s.folder);
        // The text is passed to the check directly, but it must be on disk as well for the case
        // whose include names mpd.conf itself.
        WriteFile(main, c.text);
        for (const auto& [name, text] : c.files)
            WriteFile(s.folder + name, text);
        EXPECT_EQ(MpdConfigNeedsCorrecting(s, c.text, main), c.bad);
        EXPECT_EQ(CorrectedMpdConfig(s, c.text, main), c.text + c.added);
        if (c.bad) {
            // The added lines are checked together with the unchanged includes, which shows that
            // they do override them.
            EXPECT_FALSE(MpdConfigNeedsCorrecting(s, c.text + c.added, main));
        }
        // The correction may only return a new text for mpd.conf; the files it includes may be
        // shared with other setups and must keep their contents.
        for (const auto& [name, text] : c.files)
            EXPECT_EQ(FileText(s.folder + name), text) << name;
    }
}

// The order decides, not whether a right line occurs somewhere. With right then wrong, only the
// third line is rewritten and the first stays; with wrong then right, nothing needs correcting.
TEST(MpdConfig, OfASettingGivenTwiceTheLastCountsAndIsTheOneCorrected)
{
    const MpdSettings s = Station();
    const std::string folder = "\"" + s.folder + "\"";
    const std::string socket = "bind_to_address \"" + s.socket + "\"\n";
    const std::string right_then_wrong =
        "playlist_directory " + folder + "\n" + socket + "playlist_directory \"/srv/lists\"\n";
    EXPECT_TRUE(MpdConfigNeedsCorrecting(s, right_then_wrong));
    EXPECT_EQ(CorrectedMpdConfig(s, right_then_wrong),
              "playlist_directory " + folder + "\n" + socket + "playlist_directory " + folder +
                  "\n");
    EXPECT_FALSE(MpdConfigNeedsCorrecting(s, "playlist_directory \"/srv/lists\"\n" + socket +
                                                 "playlist_directory " + folder + "\n"));
}

// The pid file is looked up from the path alone, so the include has to be followed on disk, and
// common.conf is found beside mpd.conf, not in the working directory of the test.
TEST(MpdConfig, ThePidFileOfAnIncludeIsTheDaemons)
{
    testing::TempFolder root;
    ASSERT_TRUE(root.Make("mpdconf"));
    WriteFile(root.Path() / "mpd.conf", "include \"common.conf\"\n");
    WriteFile(root.Path() / "common.conf", "pid_file \"" + root.Slashed() + "pid\"\n");
    EXPECT_EQ(PidFileOfConfig((root.Path() / "mpd.conf").string()), root.Slashed() + "pid");
}

TEST(MpdConfig, ALinkedFileIsWrittenThroughItsLink)
{
    testing::TempFolder root;
    ASSERT_TRUE(root.Make("mpdconf"));
    const fs::path kept = root.Path() / "dotfiles" / "mpd.conf";
    const fs::path link = root.Path() / "player" / "mpd.conf";
    WriteFile(kept, "old\n");
    fs::create_directories(link.parent_path());
    // A relative target counts from the folder of the link, so from player/ it leads to
    // dotfiles/mpd.conf under the root.
    fs::create_symlink("../dotfiles/mpd.conf", link);

    EXPECT_TRUE(WriteMpdConfig(link.string(), "new\n"));
    // Renaming a new file over the link would also make the link's path read "new", but would
    // leave a plain file there and "old" in dotfiles; hence the checks on the link and on both
    // paths.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FileText(kept), "new\n");
    EXPECT_EQ(FileText(link), "new\n");

    // A link to nothing: nothing written, nothing made in its place.
    const fs::path dangling = root.Path() / "player" / "dangling.conf";
    fs::create_symlink("../nowhere/mpd.conf", dangling);
    EXPECT_FALSE(WriteMpdConfig(dangling.string(), "new\n"));
    // is_symlink looks at the link itself, so it holds although the target does not exist.
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_FALSE(fs::exists(root.Path() / "nowhere"));
}

} // namespace
} // namespace tessaril
