// The settings check of an mpd.conf that Tessaril runs MPD on: what counts as bad, and that the
// correction changes that and nothing else, so the user's own lines survive.
#include "player/mpd/MpdConfig.hxx"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tessaril
{
namespace
{

// Settings shared by the cases below. They are plain text and nothing is created at these paths.
// The folder ends in a slash and the socket lies directly in it, and both begin with the home
// folder that the "~" cases set for themselves.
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

TEST(MpdConfig, TheFileTessarilWritesIsGood)
{
    const MpdSettings s = Station();
    // Both forms the writer can give, with and without a sound device, have to pass the same
    // check.
    for (bool sound : {true, false}) {
        const std::string text = MpdConfigText(s, sound).value();
        EXPECT_FALSE(MpdConfigNeedsCorrecting(s, text)) << text;
        // The user's block has a bind_to_address inside its braces, naming another path. It
        // belongs to the output and is no setting of MPD's own, so it must neither count as a bad
        // socket nor be rewritten.
        EXPECT_FALSE(MpdConfigNeedsCorrecting(s, text + kUserLines));
        EXPECT_EQ(CorrectedMpdConfig(s, text + kUserLines), text + kUserLines);
    }
}

// Each case is judged three ways: the verdict alone, the exact corrected text, and the same text
// with the user's lines after it.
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
    // Copied before HOME is changed, because the pointer that getenv gives may no longer hold the
    // old value after setenv.
    const std::string own_home = home != nullptr ? home : "";
    ::setenv("HOME", "/home/dj", 1);
    // With HOME at /home/dj, "~/.local/share/tessaril/player" becomes the station's folder apart
    // from the last slash, so that case is good only if the check expands "~" and overlooks the
    // slash.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MpdConfigNeedsCorrecting(s, c.text), c.bad);
        // A good text must come back from the correction byte for byte, so calling it without
        // asking first does no harm.
        const std::string expected = c.corrected.empty() ? c.text : c.corrected;
        EXPECT_EQ(CorrectedMpdConfig(s, c.text), expected);
        // The user's lines after them survive as they are.
        const auto with_user =
            CorrectedMpdConfig(s, c.text + (c.text.back() == '\n' ? "" : "\n") + kUserLines);
        // The case that ends in "localhost" without a line end was given one above. Otherwise the
        // user's first line would have run on from the address and no longer been a line of its
        // own.
        ASSERT_TRUE(with_user);
        // Looked for as one unbroken block anywhere in the result, since settings that were
        // missing may be added after it.
        EXPECT_NE(with_user->find(kUserLines), std::string::npos) << *with_user;
        // A corrected file must pass the check itself, or it would be found bad again at the next
        // one.
        EXPECT_FALSE(MpdConfigNeedsCorrecting(s, *with_user)) << *with_user;
    }
    ::setenv("HOME", own_home.c_str(), 1);
}

TEST(MpdConfig, APathThatCannotBeWrittenSafelyIsNoCorrection)
{
    MpdSettings s = Station();
    // The quote closes the value early and the line break starts a music_directory line, so
    // writing this path as it is would change a setting that was not asked for.
    s.socket = "/tmp/socket\"\nmusic_directory \"/etc";
    // The file still counts as bad. Only the correction is refused, with an empty result, so a
    // caller has to test that result before writing it.
    EXPECT_TRUE(MpdConfigNeedsCorrecting(s, "playlist_directory \"/tmp\"\n"));
    EXPECT_FALSE(CorrectedMpdConfig(s, "playlist_directory \"/tmp\"\n"));
}

} // namespace
} // namespace tessaril
