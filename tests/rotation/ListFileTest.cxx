/*
 * Checks how the text of a list file becomes items and how items become text again. The first
 * tests call plain functions with the path style as an argument, so Windows and POSIX rules are
 * both tried on whatever platform runs them. The fixture tests at the end go through real files in
 * a temporary folder, where ReadListFile works out the folder from the path it is given. The hook
 * that interrupts a file replacement is set through a free function, so it has to be cleared again
 * after use.
 */
#include "rotation/ListFile.hxx"

#include "base/TextFile.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
using Items = std::vector<std::string>;

// The result keeps its trailing separator, so a name can be appended to it directly. A path
// without a separator gives a lone separator, and just the empty path gives an empty result. Under
// Windows rules a forward slash does not count, so "D:/Lists/rock.m3u" gives a single backslash.
TEST(FolderOfPath, KeepsEverythingUpToTheLastSeparator)
{
    static constexpr struct {
        PathStyle style;
        std::string_view path;
        std::string_view folder;
    } cases[] = {
        {PathStyle::Windows, "D:\\Lists\\rock.m3u", "D:\\Lists\\"},
        {PathStyle::Windows, "D:\\rock.m3u", "D:\\"},
        {PathStyle::Windows, "\\\\server\\share\\x.jls", "\\\\server\\share\\"},
        {PathStyle::Windows, "D:\\Lists\\", "D:\\Lists\\"},
        {PathStyle::Windows, "rock.m3u", "\\"},
        {PathStyle::Windows, "D:/Lists/rock.m3u", "\\"},
        {PathStyle::Windows, "", ""},
        {PathStyle::Posix, "/home/radio/lists/rock.m3u", "/home/radio/lists/"},
        {PathStyle::Posix, "/rock.m3u", "/"},
        {PathStyle::Posix, "lists/rock.m3u", "lists/"},
        {PathStyle::Posix, "rock.m3u", "/"},
        {PathStyle::Posix, "D:\\Lists\\rock.m3u", "/"},
        {PathStyle::Posix, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderOfPath(c.path, c.style), c.folder) << c.path;
}

// Joining is plain concatenation: ".." is not collapsed and blanks are not trimmed. Under Windows
// rules one leading backslash takes just the drive from the folder, so "\Music\a.mp3" against
// "D:\Lists\" gives "D:\Music\a.mp3", while a line with a drive, a share or a URL stays as it is.
// Under POSIX rules drive letters and backslashes are ordinary name characters.
TEST(ResolvePlaylistLine, PutsRelativeLinesInTheListsFolder)
{
    static constexpr struct {
        PathStyle style;
        std::string_view line;
        std::string_view path;
    } cases[] = {
        {PathStyle::Windows, "a.mp3", "D:\\Lists\\a.mp3"},
        {PathStyle::Windows, "Sub\\a.mp3", "D:\\Lists\\Sub\\a.mp3"},
        {PathStyle::Windows, "..\\a.mp3", "D:\\Lists\\..\\a.mp3"},
        {PathStyle::Windows, "\\Music\\a.mp3", "D:\\Music\\a.mp3"},
        {PathStyle::Windows, "C:\\Music\\a.mp3", "C:\\Music\\a.mp3"},
        {PathStyle::Windows, "C:a.mp3", "C:a.mp3"},
        {PathStyle::Windows, "\\\\server\\share\\a.mp3", "\\\\server\\share\\a.mp3"},
        {PathStyle::Windows, "http://radio.example:8000/live", "http://radio.example:8000/live"},
        {PathStyle::Windows, "mms://radio.example/live", "mms://radio.example/live"},
        {PathStyle::Windows, " a.mp3 ", "D:\\Lists\\ a.mp3 "},
        {PathStyle::Posix, "a.mp3", "/srv/lists/a.mp3"},
        {PathStyle::Posix, "sub/a.mp3", "/srv/lists/sub/a.mp3"},
        {PathStyle::Posix, "/music/a.mp3", "/music/a.mp3"},
        {PathStyle::Posix, "C:\\Music\\a.mp3", "/srv/lists/C:\\Music\\a.mp3"},
        {PathStyle::Posix, "\\Music\\a.mp3", "/srv/lists/\\Music\\a.mp3"},
        {PathStyle::Posix, "http://radio.example:8000/live", "http://radio.example:8000/live"},
        {PathStyle::Posix, "file:///music/a.mp3", "file:///music/a.mp3"},
    };
    for (const auto& c : cases) {
        // Both folders end in their separator, the form FolderOfPath returns. The Windows one lies
        // on D: while the lines with a drive use C:, so a drive taken from the wrong side would
        // show.
        const std::string_view folder =
            c.style == PathStyle::Windows ? "D:\\Lists\\" : "/srv/lists/";
        EXPECT_EQ(ResolvePlaylistLine(c.line, folder, c.style), c.path) << c.line;
    }
}

// The header must be the whole first line. Case counts, and a blank on either side, a byte order
// mark or an empty line ahead of it leads to NoHeader. It needs no line end, so a text of just
// "#EXTM3U" is accepted.
TEST(ParseListFile, AcceptsOnlyTheThreeHeadersExactly)
{
    static constexpr struct {
        std::string_view text;
        bool accepted;
        ListKind kind;
    } cases[] = {
        {"#JLSLIST\r\na.mp3\r\n", true, ListKind::Jingles},
        {"#HLSLIST\r\na.mp3\r\n", true, ListKind::Songs},
        {"#EXTM3U\r\na.mp3\r\n", true, ListKind::Playlist},
        {"#EXTM3U", true, ListKind::Playlist},
        {"#EXTM3U\ra.mp3", true, ListKind::Playlist},
        {"#EXTM3U \r\na.mp3\r\n", false, {}},
        {" #EXTM3U\r\na.mp3\r\n", false, {}},
        {"#extm3u\r\na.mp3\r\n", false, {}},
        {"#JLSLIST2\r\na.mp3\r\n", false, {}},
        {"a.mp3\r\nb.mp3\r\n", false, {}},
        {"\r\n#JLSLIST\r\na.mp3\r\n", false, {}},
        {"", false, {}},
        {"\xEF\xBB\xBF#EXTM3U\r\na.mp3\r\n", false, {}},
    };
    for (const auto& c : cases) {
        // The rows end their lines with CR LF or a lone CR. What a lone line feed means depends on
        // the platform and is tested separately.
        const ListFile list = ParseListFile(c.text, "/srv/lists/", PathStyle::Posix);
        EXPECT_EQ(list.Accepted(), c.accepted) << c.text;
        // The kind in the refused rows is a filler, so it is not compared.
        if (c.accepted) {
            EXPECT_EQ(list.kind, c.kind) << c.text;
        } else {
            EXPECT_EQ(list.refusal, ListRefusal::NoHeader) << c.text;
            EXPECT_TRUE(list.items.empty()) << c.text;
        }
    }
}

// A line starting with # is skipped whatever follows, which covers #EXTINF lines as well as
// "#b.mp3". Lines of nothing but spaces or tabs are skipped too, yet blanks around a real item
// belong to it.
TEST(ParseListFile, ReadsItemsInFileOrderSkippingCommentsAndBlankLines)
{
    // Not constexpr like the tables above, because a vector with items in it cannot be a constexpr
    // variable.
    static const struct {
        std::string_view what;
        std::string_view text;
        PathStyle style;
        Items items;
    } cases[] = {
        {"own lists take paths as they stand, blanks included",
         "#JLSLIST\r\nC:\\J\\one.mp3\r\nrelative.mp3  \r\n  lead.mp3\r\n",
         PathStyle::Windows,
         {"C:\\J\\one.mp3", "relative.mp3  ", "  lead.mp3"}},
        {"comments and blank lines",
         "#HLSLIST\r\n# note\r\n\r\n   \r\n\t\r\na.mp3\r\n#b.mp3\r\n",
         PathStyle::Posix,
         {"a.mp3"}},
        {"only the header", "#JLSLIST\r\n", PathStyle::Posix, {}},
        {"only header and comments", "#EXTM3U\r\n#EXTINF:10,x\r\n\r\n", PathStyle::Posix, {}},
        {"a last line without an end",
         "#JLSLIST\r\na.mp3\r\nb.mp3",
         PathStyle::Posix,
         {"a.mp3", "b.mp3"}},
        {"lone CR", "#JLSLIST\ra.mp3\rb.mp3\r", PathStyle::Posix, {"a.mp3", "b.mp3"}},
        {"playlist on Windows",
         "#EXTM3U\r\n#EXTINF:215,Artist - Title\r\na.mp3\r\n#EXTINF:-1,Stream\r\n"
         "http://radio.example/live\r\nSub\\b.mp3\r\n\\Music\\c.mp3\r\nC:\\Music\\d.mp3\r\n"
         "\\\\server\\share\\e.mp3\r\n",
         PathStyle::Windows,
         {"D:\\Lists\\a.mp3", "http://radio.example/live", "D:\\Lists\\Sub\\b.mp3",
          "D:\\Music\\c.mp3", "C:\\Music\\d.mp3", "\\\\server\\share\\e.mp3"}},
        {"playlist on POSIX",
         "#EXTM3U\r\n#EXTINF:215,Artist - Title\r\na.mp3\r\n/music/b.mp3\r\n"
         "https://radio.example/live\r\n",
         PathStyle::Posix,
         {"/srv/lists/a.mp3", "/music/b.mp3", "https://radio.example/live"}},
    };
    for (const auto& c : cases) {
        // The folder is passed for JLS and HLS texts as well. That "relative.mp3  " comes back
        // unchanged shows that it is not applied to them.
        const std::string_view folder =
            c.style == PathStyle::Windows ? "D:\\Lists\\" : "/srv/lists/";
        const ListFile list = ParseListFile(c.text, folder, c.style);
        ASSERT_TRUE(list.Accepted()) << c.what;
        EXPECT_EQ(list.items, c.items) << c.what;
    }
}

TEST(ParseListFile, LoneLineFeedsFollowThePlatformsLineRule)
{
    const ListFile list = ParseListFile("#EXTM3U\na.mp3\n/b.mp3\n", "/srv/", PathStyle::Posix);
    if (kLoneLineFeedEndsLine) {
        ASSERT_TRUE(list.Accepted());
        EXPECT_EQ(list.items, (Items{"/srv/a.mp3", "/b.mp3"}));
    } else {
        // Without a line rule for LF the whole text is one line, and that line is longer than
        // "#EXTM3U", so no header is found.
        EXPECT_EQ(list.refusal, ListRefusal::NoHeader);
    }
}

// Items are written as they stand, and the last one gets a CR LF too. An empty list still formats
// to its header line; refusing to save it is left to WriteListFile.
TEST(FormatListFile, WritesTheListsOwnHeaderAndOneLinePerItem)
{
    EXPECT_EQ(FormatListFile(ListKind::Jingles, {"a.mp3", "b c.mp3  "}),
              "#JLSLIST\r\na.mp3\r\nb c.mp3  \r\n");
    EXPECT_EQ(FormatListFile(ListKind::Songs, {"/m/x.mp3"}), "#HLSLIST\r\n/m/x.mp3\r\n");
    EXPECT_EQ(FormatListFile(ListKind::Songs, {}), "#HLSLIST\r\n");
}

class ListFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(temp_.Make("lists"));
        folder_ = temp_.Path();
    }
    void TearDown() override
    {
        // Cleared here as well as in the test, because an assertion that ends the test early would
        // otherwise leave the hook in place for the tests after it.
        SetReplaceStepHook({});
        temp_.Remove();
    }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    void Put(const std::string& path, std::string_view text) const
    {
        // Binary mode keeps CR LF as written; in text mode Windows would turn it into CR CR LF.
        // The stream closes when Put returns, so the file is complete before it is read.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    testing::TempFolder temp_;
    fs::path folder_;
};

TEST_F(ListFileTest, ReadsAFileAgainstItsOwnFolder)
{
    const auto path = PathOf("rock.m3u");
    Put(path, "#EXTM3U\r\n#EXTINF:200,One\r\none.mp3\r\nsub/two.mp3\r\n/abs/three.mp3\r\n");
    const ListFile list = ReadListFile(path);
    ASSERT_TRUE(list.Accepted());
    EXPECT_EQ(list.kind, ListKind::Playlist);
    // The expected paths use the POSIX separator, as does the absolute third line.
    const std::string folder = folder_.string() + "/";
    EXPECT_EQ(list.items, (Items{folder + "one.mp3", folder + "sub/two.mp3", "/abs/three.mp3"}));
}

TEST_F(ListFileTest, RefusesMissingUnreadableAndHeaderlessFiles)
{
    EXPECT_EQ(ReadListFile(PathOf("missing.jls")).refusal, ListRefusal::Missing);
    EXPECT_EQ(ReadListFile("").refusal, ListRefusal::Missing);
    // A folder under the list's name exists but has no contents to read, which tells Unreadable
    // apart from Missing.
    fs::create_directory(PathOf("folder.jls"));
    EXPECT_EQ(ReadListFile(PathOf("folder.jls")).refusal, ListRefusal::Unreadable);
    // An empty file reads without trouble and is refused by the header check instead.
    Put(PathOf("empty.jls"), "");
    EXPECT_EQ(ReadListFile(PathOf("empty.jls")).refusal, ListRefusal::NoHeader);
    Put(PathOf("plain.m3u"), "a.mp3\r\n");
    EXPECT_EQ(ReadListFile(PathOf("plain.m3u")).refusal, ListRefusal::NoHeader);
}

TEST_F(ListFileTest, ASavedListReadsBackAsTheSameList)
{
    // Trailing blanks and a relative path are included because they would not survive trimming or
    // resolving.
    const Items items{"/music/a.mp3", "/music/b c.mp3  ", "relative.mp3", "http://x/live"};
    for (const auto kind : {ListKind::Jingles, ListKind::Songs}) {
        const auto path = PathOf(kind == ListKind::Jingles ? "saved.jls" : "saved.hls");
        ASSERT_TRUE(WriteListFile(path, kind, items));
        // ReadFileText returns an optional, so a file that could not be read compares unequal and
        // fails here too.
        EXPECT_EQ(ReadFileText(path), FormatListFile(kind, items));
        const ListFile list = ReadListFile(path);
        ASSERT_TRUE(list.Accepted());
        EXPECT_EQ(list.kind, kind);
        EXPECT_EQ(list.items, items);
    }
}

TEST_F(ListFileTest, SaveWritesNothingForAnEmptyListOrPathAndKeepsTheOldFileOnFailure)
{
    const auto path = PathOf("jingles.jls");
    EXPECT_FALSE(WriteListFile(path, ListKind::Jingles, {}));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(WriteListFile("", ListKind::Jingles, {"a.mp3"}));
    EXPECT_FALSE(WriteListFile("   ", ListKind::Jingles, {"a.mp3"}));
    EXPECT_FALSE(fs::exists(PathOf("   ")));

    ASSERT_TRUE(WriteListFile(path, ListKind::Jingles, {"old.mp3"}));
    // Returning false at the Written step makes the replacement fail there; the other steps are
    // let through.
    SetReplaceStepHook([](ReplaceStep step) { return step != ReplaceStep::Written; });
    EXPECT_FALSE(WriteListFile(path, ListKind::Jingles, {"new.mp3"}));
    SetReplaceStepHook({});
    EXPECT_EQ(ReadListFile(path).items, Items{"old.mp3"});
    // One entry means that the old list is all there is: neither the failed replacement nor the
    // refused paths left a file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

} // namespace
} // namespace tessaril
