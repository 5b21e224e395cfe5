/*
 * Exercises the text file helpers on real files: splitting and joining lines, reading, appending,
 * replacing a whole file and dropping a log's first line. Tests that touch the disk share a
 * fixture that gives each one an empty temporary folder; they seed files there, call a helper,
 * then compare the contents and often the folder listing, so a leftover working copy shows up as
 * well as a wrong byte. Failures inside a replace are provoked through a step hook that can refuse
 * a step or kill the process at it. The hook outlives the call that set it, so it has to be
 * cleared afterwards.
 */
#include "base/TextFile.hxx"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

// GoogleTest builds a new object for each test, so folder_ is never shared between two tests.
class TextFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tessaril-textfile-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's in place, which is why the pattern is a
        // mutable string and is read again for folder_.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        // Runs even when an ASSERT left the test early, so a hook that refuses steps can't leak
        // into the next test.
        SetReplaceStepHook({});
        std::error_code ec;
        // With an error_code, a cleanup that fails doesn't throw out of the teardown.
        fs::remove_all(folder_, ec);
    }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    void Put(const std::string& path, std::string_view text) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The length comes from the view, so text with a NUL byte in it is written whole.
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::string Get(const std::string& path) const
    {
        // Turns a failed read into a marker text, so the comparison fails with a readable message
        // instead of dereferencing an empty optional.
        auto text = ReadFileText(path);
        return text ? *text : "<unreadable>";
    }

    std::set<std::string> Names() const
    {
        // A set gives a fixed order to compare, as a directory listing has none.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path folder_;
};

// CR LF counts as one end, but LF CR as two: "a\n\rb" gives a, an empty line and b. An end at the
// close of the text opens no further line, yet "\r\n" alone is one empty line. With lone_lf false
// a bare LF is ordinary content, so "a\nb\r\nc\n" splits once and keeps both LFs.
TEST(SplitLines, EndsLinesAtCrLfAndLoneCr)
{
    using Lines = std::vector<std::string>;
    static const struct {
        std::string_view text;
        bool lone_lf;
        Lines lines;
    } cases[] = {
        {"", true, {}},
        {"a", true, {"a"}},
        {"a\r\n", true, {"a"}},
        {"a\r\nb", true, {"a", "b"}},
        {"a\rb\r", true, {"a", "b"}},
        {"a\r\n\r\nb\r\n", true, {"a", "", "b"}},
        {"a\r\r\nb", true, {"a", "", "b"}},
        {"\r\n", true, {""}},
        {" a \r\n\tb\t", true, {" a ", "\tb\t"}},
        {"a\nb\n", true, {"a", "b"}},
        {"a\n\rb", true, {"a", "", "b"}},
        {"a\nb\r\nc\n", false, {"a\nb", "c\n"}},
        {"a\rb\n", false, {"a", "b\n"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitLines(c.text, c.lone_lf), c.lines)
            << "text \"" << c.text << "\" lone LF " << c.lone_lf;
    }
}

TEST(SplitLines, JoinWritesEveryLineWithCrLf)
{
    EXPECT_EQ(JoinLines({}), "");
    EXPECT_EQ(JoinLines({"a", "", "b "}), "a\r\n\r\nb \r\n");
    // The last line gets its CR LF too, and splitting still gives three lines back, not four.
    EXPECT_EQ(SplitLines(JoinLines({"x", "", "y"})), (std::vector<std::string>{"x", "", "y"}));
}

TEST_F(TextFileTest, ReadsWholeFilesAndRefusesWhatCannotBeRead)
{
    using namespace std::string_literals;
    // The s suffix keeps the length of the literal; built from a plain char pointer, the string
    // would stop at the NUL before the x.
    const std::string bytes = "first\r\nzwei\xC3\xA4\rthird\0x"s;
    Put(PathOf("a.txt"), bytes);
    EXPECT_EQ(ReadFileText(PathOf("a.txt")), bytes);
    EXPECT_EQ(ReadLines(PathOf("a.txt")),
              (std::vector<std::string>{"first", "zwei\xC3\xA4", "third\0x"s}));

    Put(PathOf("empty.txt"), "");
    // An empty file is a successful read of no text, which stays distinct from the nullopt of a
    // missing file or a folder.
    EXPECT_EQ(ReadFileText(PathOf("empty.txt")), "");
    EXPECT_EQ(ReadLines(PathOf("empty.txt")), std::vector<std::string>{});

    EXPECT_EQ(ReadFileText(PathOf("missing.txt")), std::nullopt);
    fs::create_directory(PathOf("folder"));
    EXPECT_EQ(ReadFileText(PathOf("folder")), std::nullopt);
}

TEST_F(TextFileTest, AppendLineCreatesTheFileAndEndsEachLineWithCrLf)
{
    const auto path = PathOf("log.txt");
    ASSERT_TRUE(AppendLine(path, "one"));
    // An empty line still writes its CR LF, hence the two line ends in a row below.
    ASSERT_TRUE(AppendLine(path, ""));
    ASSERT_TRUE(AppendLine(path, "three "));
    EXPECT_EQ(Get(path), "one\r\n\r\nthree \r\n");

    // The file is created on demand, its folder is not.
    EXPECT_FALSE(AppendLine(PathOf("no-such-folder/log.txt"), "x"));
}

TEST_F(TextFileTest, ReplaceWritesNewAndExistingFilesAndLeavesNothingBeside)
{
    const auto path = PathOf("list.txt");
    ASSERT_TRUE(ReplaceFileContents(path, "new\r\n"));
    EXPECT_EQ(Get(path), "new\r\n");

    // The old text is longer than the new one, so a tail left behind by overwriting in place would
    // show.
    Put(path, "old contents that are longer\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFileContents(path, "short"));
    EXPECT_EQ(Get(path), "short");
    struct stat st {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The replaced file must keep the permission bits it had; the mask strips the file type from
    // st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ASSERT_TRUE(ReplaceFileContents(path, ""));
    EXPECT_EQ(Get(path), "");
    EXPECT_EQ(Names(), std::set<std::string>{"list.txt"});

    ASSERT_TRUE(WriteLines(path, {"a", "b"}));
    EXPECT_EQ(Get(path), "a\r\nb\r\n");
}

TEST_F(TextFileTest, FailedReplaceKeepsTheOldFileAndRemovesTheNewOne)
{
    const auto path = PathOf("list.txt");
    static const struct {
        const char* what;
        ReplaceStep failing_step;
    } injected[] = {
        {"write", ReplaceStep::Written},
        {"flush", ReplaceStep::Flushed},
    };
    for (const auto& c : injected) {
        Put(path, "old\r\n");
        // Returning false makes the replace treat that step as failed. The lambda refers to the
        // loop's row, so it is cleared right after the loop.
        SetReplaceStepHook([&](ReplaceStep step) { return step != c.failing_step; });
        int error = 0;
        EXPECT_FALSE(ReplaceFileContents(path, "new\r\n", &error)) << c.what;
        // A refused step must report an error code too, though no system call failed.
        EXPECT_NE(error, 0) << c.what;
        EXPECT_EQ(Get(path), "old\r\n") << c.what;
        EXPECT_EQ(Names(), std::set<std::string>{"list.txt"}) << c.what;
    }
    SetReplaceStepHook({});

    // A real failure at the rename: a folder stands where the file should go.
    fs::create_directory(PathOf("taken"));
    Put(PathOf("taken/inside"), "x");
    int error = 0;
    EXPECT_FALSE(ReplaceFileContents(PathOf("taken"), "new", &error));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(fs::is_directory(PathOf("taken")));
    // The listing covers the top level alone, so the file inside "taken" doesn't appear.
    EXPECT_EQ(Names(), (std::set<std::string>{"list.txt", "taken"}));

    // Root passes permission checks, so the case means something for other users only. A rename
    // needs write access to the folder alone, so the refusal shows that the file's own read-only
    // mode is honoured.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        EXPECT_FALSE(ReplaceFileContents(path, "new"));
        EXPECT_EQ(Get(path), "old\r\n");
    }

    // Reset, so that ENOENT can only come from the next call.
    error = 0;
    EXPECT_FALSE(ReplaceFileContents(PathOf("no-such-folder/list.txt"), "new", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(ReplaceFileContents("", "new"));
}

// The remaining lines are written anew, so lone CR and LF ends become CR LF and an unfinished last
// line gets an end: "one\r\ntwo" turns into "two\r\n". An empty first line counts as the line to
// drop.
TEST_F(TextFileTest, DropFirstLineKeepsTheLaterLinesWithCrLf)
{
    static const struct {
        std::string_view before;
        std::string_view after;
    } cases[] = {
        {"one\r\ntwo\r\nthree\r\n", "two\r\nthree\r\n"},
        {"one\r\ntwo", "two\r\n"},
        {"one\rtwo\rthree", "two\r\nthree\r\n"},
        {"\r\ntwo\r\n", "two\r\n"},
        {"one\r\n\r\nthree\r\n", "\r\nthree\r\n"},
        {"one\r\r\ntwo\r\n", "\r\ntwo\r\n"},
        {"only line", ""},
        {"only line\r\n", ""},
        {"", ""},
        {"one\ntwo\r\nthree\n", "two\r\nthree\r\n"},
    };
    const auto path = PathOf("tessaril.log");
    for (const auto& c : cases) {
        Put(path, c.before);
        EXPECT_TRUE(DropFirstLine(path)) << c.before;
        EXPECT_EQ(Get(path), c.after) << c.before;
    }
    EXPECT_EQ(Names(), std::set<std::string>{"tessaril.log"});
}

TEST_F(TextFileTest, DropFirstLineThatFailsLeavesTheLogWhole)
{
    EXPECT_FALSE(DropFirstLine(PathOf("missing.log")));
    EXPECT_EQ(Names(), std::set<std::string>{});

    const auto path = PathOf("tessaril.log");
    Put(path, "one\r\ntwo\r\n");
    // Dropping a line goes through the same replace steps, so refusing the write must leave the
    // log as it was.
    SetReplaceStepHook([](ReplaceStep step) { return step != ReplaceStep::Written; });
    EXPECT_FALSE(DropFirstLine(path));
    EXPECT_EQ(Get(path), "one\r\ntwo\r\n");
    EXPECT_EQ(Names(), std::set<std::string>{"tessaril.log"});
}

// The process that trims the log is killed at each step; the log it leaves must be the whole
// old one or the whole new one.
TEST_F(TextFileTest, DropFirstLineKilledMidwayLeavesTheOldOrTheNewLog)
{
    // The hook runs after the step it names: a kill at Flushed still finds the old log, one at
    // Renamed finds the new.
    static const struct {
        ReplaceStep killed_at;
        std::string_view expected;
    } cases[] = {
        {ReplaceStep::Written, "one\r\ntwo\r\nthree\r\n"},
        {ReplaceStep::Flushed, "one\r\ntwo\r\nthree\r\n"},
        {ReplaceStep::Renamed, "two\r\nthree\r\n"},
    };
    const auto path = PathOf("tessaril.log");
    for (const auto& c : cases) {
        Put(path, "one\r\ntwo\r\nthree\r\n");
        // The child dies in place of the test process, and the hook it sets exists only in its own
        // copy of memory.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10); // a child that never reaches its step must not hang the test
            const ReplaceStep killed_at = c.killed_at;
            SetReplaceStepHook([killed_at](ReplaceStep step) {
                if (step == killed_at)
                    ::raise(SIGKILL);
                return true;
            });
            // Returning from here means the step was never reached. The child then leaves through
            // _exit, which skips the test framework's own shutdown, and its plain exit status
            // fails the WIFSIGNALED check.
            DropFirstLine(path);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with status " << status;
        // The alarm ends the child by a signal as well, so the signal number tells a hang from the
        // intended kill.
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(Get(path), c.expected) << static_cast<int>(c.killed_at);

        // What a killed writer leaves beside the log is only its own unfinished copy.
        for (const auto& name : Names()) {
            if (name != "tessaril.log") {
                EXPECT_TRUE(name.starts_with("tessaril.log.tmp-")) << name;
            }
        }
    }
}

} // namespace
} // namespace tessaril
