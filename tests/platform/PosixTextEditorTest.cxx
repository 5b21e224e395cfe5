// Opening a file in the user's text editor on Linux: how the opener is started and what counts
// as a failure, with harmless programs in xdg-open's place.
#ifndef _WIN32

#include "platform/posix/PosixSystem.hxx"

#include "base/TextFile.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

std::string Program(const char* name)
{
    for (const std::string folder : {"/usr/bin/", "/bin/"})
        if (std::filesystem::exists(folder + name))
            return folder + name;
    return {};
}

TEST(PosixTextEditor, ThePathIsOneArgumentAndNoShellReadsIt)
{
    testing::TempFolder temp;
    ASSERT_TRUE(temp.Make("editor"));
    const std::string sh = Program("sh");
    ASSERT_FALSE(sh.empty());
    const std::string out = temp.Slashed() + "args";
    // The opener writes each argument it got on a line of its own.
    PosixSystem system;
    system.SetTextEditorOpener({sh, "-c", "for a; do printf '%s\\n' \"$a\"; done > \"$0\"", out});
    const std::string path = temp.Slashed() + "my log; $(touch gone) `x`.log";
    ASSERT_TRUE(system.OpenInTextEditor(path));
    const auto lines = ReadLines(out);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, std::vector<std::string>{path});
    EXPECT_FALSE(std::filesystem::exists(temp.Slashed() + "gone"));
}

TEST(PosixTextEditor, ReportsAnOpenerThatFailsAndTrustsOneThatRunsOn)
{
    const std::string yes = Program("true");
    const std::string no = Program("false");
    const std::string sh = Program("sh");
    ASSERT_FALSE(yes.empty());
    ASSERT_FALSE(no.empty());
    ASSERT_FALSE(sh.empty());
    static const struct {
        const char* what;
        std::vector<std::string> opener;
        bool opened;
    } cases[] = {
        {"exit 0", {yes}, true},
        {"exit 1", {no}, false},
        {"no such program", {"/nonexistent/xdg-open"}, false},
        {"no opener", {}, false},
        // xdg-open running the editor itself, waiting for it: taken as opened.
        {"still running", {sh, "-c", "sleep 2"}, true},
    };
    for (const auto& c : cases) {
        PosixSystem system;
        system.SetTextEditorOpener(c.opener);
        EXPECT_EQ(system.OpenInTextEditor("/tmp/tessaril.log"), c.opened) << c.what;
    }
    PosixSystem system;
    system.SetTextEditorOpener({yes});
    EXPECT_FALSE(system.OpenInTextEditor("")) << "no file to open";
}

} // namespace
} // namespace tessaril

#endif
