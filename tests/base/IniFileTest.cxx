/*
 * Checks reading and writing single values of an INI file on real files, each test in its own
 * temporary folder. Put and Get move raw bytes past the functions under test, so a test can state
 * exactly which bytes are there before and after a call. The reading tests fix how names are
 * matched, how values are trimmed and when the fallback is given. The writing tests require that
 * everything but the addressed line stays byte for byte the same, and that a refused or failed
 * write changes nothing.
 */
#include "base/IniFile.hxx"

#include "base/TextFile.hxx"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

// The folder exists when a test begins but test.ini does not, so a test can also start without a
// file. Put or a first WriteIniValue creates it.
class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp wants a name ending in six X and overwrites them in place, so this must be a
        // string that can be changed; afterwards it holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "tessaril-ini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = (folder_ / "test.ini").string();
    }
    void TearDown() override
    {
        // The hook is not part of the fixture and would outlive a test that stopped early, making
        // the writes of later tests fail.
        SetReplaceStepHook({});
        std::error_code ec;
        // With an error code this overload reports a failed removal there instead of throwing out
        // of TearDown.
        fs::remove_all(folder_, ec);
    }

    void Put(std::string_view text) const
    {
        // Binary mode keeps CR and LF as given, and trunc removes what an earlier case left. The
        // stream closes at the end of the function, so the bytes are in the file before the next
        // read.
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::string Get() const
    {
        auto text = ReadFileText(path_);
        // A file that cannot be read gives a text no test expects, so the comparison fails with a
        // clear message.
        return text ? *text : "<unreadable>";
    }

    fs::path folder_;
    std::string path_;
};

// Nearly every line sets up one case of the table below. The second [winamp] section differs only
// in case from the first and must not be searched, so "later" is never found.
constexpr std::string_view kSample = "; settings\r\n"
                                     "top=outside any section\r\n"
                                     "[Winamp]\r\n"
                                     "autoscrollname=3\r\n"
                                     "  Spaced Key  =   spaced value   \r\n"
                                     "\tTabbed\t=\tx\t\r\n"
                                     "quoted=\"  in quotes  \"\r\n"
                                     "single='in single quotes'\r\n"
                                     "unbalanced=\"abc\r\n"
                                     "inner=say \"hi\" now\r\n"
                                     "twice=\"\"x\"\"\r\n"
                                     "equals=a=b=c\r\n"
                                     "empty=\r\n"
                                     "emptyquotes=\"\"\r\n"
                                     ";commented=yes\r\n"
                                     "no equals sign\r\n"
                                     "dup=first\r\n"
                                     "DUP=second\r\n"
                                     "[ Other ]\r\n"
                                     "dup=other\r\n"
                                     "[winamp]\r\n"
                                     "later=in a second section of the same name\r\n";

TEST_F(IniFileTest, ReadsValuesAsTheProfileFunctionsDo)
{
    // One pair of quotes is removed at most, and only if it encloses the value: ""x"" becomes "x",
    // and "abc without its closing quote stays as it is. An empty value, quoted or not, gives the
    // fallback just like a missing key.
    static constexpr struct {
        std::string_view section;
        std::string_view key;
        std::string_view expected;
    } cases[] = {
        {"Winamp", "autoscrollname", "3"},
        {"WINAMP", "AutoScrollName", "3"},
        {"  winamp ", " autoscrollname\t", "3"},
        {"Winamp", "spaced key", "spaced value"},
        {"Winamp", "tabbed", "x"},
        {"Winamp", "quoted", "  in quotes  "},
        {"Winamp", "single", "in single quotes"},
        {"Winamp", "unbalanced", "\"abc"},
        {"Winamp", "inner", "say \"hi\" now"},
        {"Winamp", "twice", "\"x\""},
        {"Winamp", "equals", "a=b=c"},
        {"Winamp", "empty", "fallback"},
        {"Winamp", "emptyquotes", "fallback"},
        {"Winamp", ";commented", "fallback"},
        {"Winamp", "no equals sign", "fallback"},
        {"Winamp", "dup", "first"},
        {"other", "dup", "other"},
        {"Winamp", "top", "fallback"},
        {"Winamp", "later", "fallback"},
        {"Missing", "autoscrollname", "fallback"},
        {"Winamp", "missing", "fallback"},
    };
    for (const auto line_end : {"\r\n", "\n", "\r"}) {
        std::string text(kSample);
        // The search goes on one character after the last find, which also makes progress when CR
        // LF is replaced by itself.
        for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1))
            text.replace(at, 2, line_end);
        Put(text);
        for (const auto& c : cases) {
            // The line end is printed as character codes run together: 1310 for CR LF, 100 for LF
            // and 130 for CR, the last 0 being the string's terminator.
            EXPECT_EQ(ReadIniValue(path_, c.section, c.key, "fallback"), c.expected)
                << "[" << c.section << "] " << c.key << " with line end " << int(line_end[0])
                << int(line_end[1]);
        }
    }
}

TEST_F(IniFileTest, ReadGivesTheFallbackWithoutAFile)
{
    EXPECT_EQ(ReadIniValue(path_, "Winamp", "autoscrollname", "1"), "1");
    // A folder in place of the file cannot be read as text either and gives the fallback, not an
    // error.
    EXPECT_EQ(ReadIniValue(folder_.string(), "Winamp", "autoscrollname", "1"), "1");
    Put("");
    EXPECT_EQ(ReadIniValue(path_, "Winamp", "autoscrollname", "1"), "1");
}

// The limit counts characters, not bytes: the wide value has 300 characters of two bytes each and
// is cut to 254 of them, which is 508 bytes.
TEST_F(IniFileTest, ReadCutsLongValuesTo254Characters)
{
    const std::string a254(254, 'a');
    std::string e300;
    for (int i = 0; i < 300; ++i)
        e300 += "\xC3\xA9";
    std::string e254;
    for (int i = 0; i < 254; ++i)
        e254 += "\xC3\xA9";
    // The quoted value is 256 characters long inside its quotes. Cutting before removing the
    // quotes would count the opening one and leave only 253 letters, so the quotes must go first.
    Put("[s]\r\nexact=" + a254 + "\r\nlong=" + std::string(300, 'a') + "\r\nquoted=\"" + a254 +
        "bc\"\r\nwide=" + e300 + "\r\n");
    EXPECT_EQ(ReadIniValue(path_, "s", "exact", ""), a254);
    EXPECT_EQ(ReadIniValue(path_, "s", "long", ""), a254);
    EXPECT_EQ(ReadIniValue(path_, "s", "quoted", ""), a254);
    EXPECT_EQ(ReadIniValue(path_, "s", "wide", ""), e254);
}

TEST_F(IniFileTest, ReadSkipsAByteOrderMark)
{
    // If the three bytes of the mark stayed, the first line would not begin with "[" and its
    // section would not be found.
    Put("\xEF\xBB\xBF[tessaril_jobs]\r\nsaved=2\r\n");
    EXPECT_EQ(ReadIniValue(path_, "tessaril_jobs", "saved", "0"), "2");
}

TEST_F(IniFileTest, WritesANewFileSectionBySection)
{
    ASSERT_TRUE(WriteIniValue(path_, "tessaril_jobs", "saved", "2"));
    ASSERT_TRUE(WriteIniValue(path_, "job1", "jobname", "Morning news"));
    ASSERT_TRUE(WriteIniValue(path_, "job1", "jobdate", "d"));
    ASSERT_TRUE(WriteIniValue(path_, "job2", "jobname", "Evening"));
    // Written after [job2] already exists, yet it must land at the end of [job1]: a key goes to
    // its own section, not to the end of the file.
    ASSERT_TRUE(WriteIniValue(path_, "job1", "jobtime", "07:00:00"));
    EXPECT_EQ(Get(), "[tessaril_jobs]\r\n"
                     "saved=2\r\n"
                     "[job1]\r\n"
                     "jobname=Morning news\r\n"
                     "jobdate=d\r\n"
                     "jobtime=07:00:00\r\n"
                     "[job2]\r\n"
                     "jobname=Evening\r\n");
    EXPECT_EQ(ReadIniValue(path_, "job1", "jobtime", ""), "07:00:00");
}

TEST_F(IniFileTest, WriteChangesOnlyItsOwnLine)
{
    // A replaced line is rebuilt from the key as the file spells it, so "AutoScrollName = 3"
    // becomes "AutoScrollName=1", while the untouched "  x = 1 " keeps its blanks. A new line goes
    // in after the last line of its section that is not blank.
    static constexpr struct {
        std::string_view what;
        std::string_view before;
        std::string_view section;
        std::string_view key;
        std::string_view value;
        std::string_view after;
    } cases[] = {
        {"replaced where it stands, its spelling kept",
         "; c\r\n[Winamp]\r\n  x = 1 \r\nAutoScrollName = "
         "3\r\ny=2\r\n[Other]\r\nautoscrollname=3\r\n",
         "WINAMP", "autoscrollname", "1",
         "; c\r\n[Winamp]\r\n  x = 1 "
         "\r\nAutoScrollName=1\r\ny=2\r\n[Other]\r\nautoscrollname=3\r\n"},
        {"the first of two keys of one name", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "3",
         "[s]\r\nk=3\r\nk=2\r\n"},
        {"added after the section's last line, before its blank lines",
         "[a]\r\nx=1\r\n; end of a\r\n\r\n\r\n[b]\r\ny=2\r\n", "A", "z", "3",
         "[a]\r\nx=1\r\n; end of a\r\nz=3\r\n\r\n\r\n[b]\r\ny=2\r\n"},
        {"added to an empty section", "[a]\r\n[b]\r\n", "a", "x", "1", "[a]\r\nx=1\r\n[b]\r\n"},
        {"added to a last section without a line end", "[a]\r\nx=1", "a", "y", "2",
         "[a]\r\nx=1\r\ny=2\r\n"},
        {"section added at the end", "[a]\r\nx=1\r\n", "b", "y", "2",
         "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
        {"section added after a last line without an end", "[a]\r\nx=1", "b", "y", "2",
         "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
        {"other line ends kept", "[a]\nx=1\n[b]\ry=2\r", "a", "x", "9", "[a]\nx=9\n[b]\ry=2\r"},
        {"byte-order mark kept", "\xEF\xBB\xBF[a]\r\nx=1\r\n", "a", "x", "2",
         "\xEF\xBB\xBF[a]\r\nx=2\r\n"},
        {"blanks around names dropped, value written as given", "", " s ", " k ", " v ",
         "[s]\r\nk= v \r\n"},
        {"a value with \"=\" in it", "[s]\r\nk=1\r\n", "s", "k", "a=b", "[s]\r\nk=a=b\r\n"},
    };
    for (const auto& c : cases) {
        Put(c.before);
        EXPECT_TRUE(WriteIniValue(path_, c.section, c.key, c.value)) << c.what;
        EXPECT_EQ(Get(), c.after) << c.what;
    }
}

// The writer stores a value as given and the reader trims it, so outer blanks and one enclosing
// pair of quotes do not survive the way through the file. Blanks can be kept by quoting them, as
// the sample's "quoted" key shows.
TEST_F(IniFileTest, ValuesWithBlanksAndQuotesReadBackWithoutThem)
{
    ASSERT_TRUE(WriteIniValue(path_, "job1", "jobname", "  Morning news  "));
    ASSERT_TRUE(WriteIniValue(path_, "job1", "wafile", "\"/music/a b.mp3\""));
    ASSERT_TRUE(WriteIniValue(path_, "job1", "walist", "x=y"));
    EXPECT_EQ(ReadIniValue(path_, "JOB1", "jobname", ""), "Morning news");
    EXPECT_EQ(ReadIniValue(path_, "job1", "wafile", ""), "/music/a b.mp3");
    EXPECT_EQ(ReadIniValue(path_, "job1", "walist", ""), "x=y");
}

TEST_F(IniFileTest, WriteRefusesWhatWouldNotReadBack)
{
    // A line break in any part would create extra lines, a "]" would end the section name early
    // and a "=" would end the key early. A key starting with "[" or ";" would read as a section or
    // a comment, and a name that is empty after trimming could not be looked up.
    static constexpr struct {
        std::string_view section;
        std::string_view key;
        std::string_view value;
    } cases[] = {
        {"s", "k", "one\r\n[s]\r\nk=two"},
        {"s", "k", "a\nb"},
        {"s", "k", "a\rb"},
        {"s\r\n", "k", "v"},
        {"s", "k\n", "v"},
        {"s", "", "v"},
        {"  ", "k", "v"},
        {"s]x", "k", "v"},
        {"s", "a=b", "v"},
        {"s", "[x]", "v"},
        {"s", ";k", "v"},
    };
    Put("[s]\r\nk=1\r\n");
    for (const auto& c : cases) {
        // Set back for each row, so an EINVAL left by the row before cannot pass for this one.
        int error = 0;
        EXPECT_FALSE(WriteIniValue(path_, c.section, c.key, c.value, &error))
            << c.section << " " << c.key << " " << c.value;
        EXPECT_EQ(error, EINVAL);
    }
    EXPECT_EQ(Get(), "[s]\r\nk=1\r\n");
}

TEST_F(IniFileTest, FailedWriteLeavesTheFileAsItWas)
{
    int error = 0;
    // A missing folder is not created; the caller gets the system's own error number.
    EXPECT_FALSE(WriteIniValue((folder_ / "missing" / "a.ini").string(), "s", "k", "v", &error));
    EXPECT_EQ(error, ENOENT);

    // A file that is there but cannot be read is not started afresh.
    error = 0;
    EXPECT_FALSE(WriteIniValue(folder_.string(), "s", "k", "v", &error));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(fs::is_directory(folder_));

    Put("[s]\r\nk=1\r\nother=2\r\n");
    // The hook breaks off the replacement at the Written step by returning false there and true at
    // the others. The old content must still be whole at that point, so a failure halfway costs
    // only the new value.
    SetReplaceStepHook([](ReplaceStep step) { return step != ReplaceStep::Written; });
    error = 0;
    EXPECT_FALSE(WriteIniValue(path_, "s", "k", "9", &error));
    EXPECT_NE(error, 0);
    SetReplaceStepHook({});
    EXPECT_EQ(Get(), "[s]\r\nk=1\r\nother=2\r\n");
}

// Exporting one job into a file that held three: the count and the first job are rewritten,
// the later jobs stay.
TEST_F(IniFileTest, RewritingAnExistingJobFileKeepsTheOtherSections)
{
    Put("[tessaril_jobs]\r\nsaved=3\r\n[job1]\r\njobname=A\r\n[job2]\r\njobname=B\r\n"
        "[job3]\r\njobname=C\r\n");
    ASSERT_TRUE(WriteIniValue(path_, "tessaril_jobs", "saved", "1"));
    // This key exists and is replaced where it stands; jobdate is new and goes to the end of
    // [job1], ahead of [job2].
    ASSERT_TRUE(WriteIniValue(path_, "job1", "jobname", "New"));
    ASSERT_TRUE(WriteIniValue(path_, "job1", "jobdate", "d"));
    EXPECT_EQ(Get(), "[tessaril_jobs]\r\nsaved=1\r\n[job1]\r\njobname=New\r\njobdate=d\r\n"
                     "[job2]\r\njobname=B\r\n[job3]\r\njobname=C\r\n");
}

} // namespace
} // namespace tessaril
