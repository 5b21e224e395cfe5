// The autostart entry on Linux: its Exec line for every kind of folder name, the file written
// and read back, and, where GLib's gio is installed, the desktop's own reader starting the
// program the entry names.
#include "platform/posix/XdgAutostart.hxx"
#include "platform/posix/PosixSystem.hxx"

#include "base/TextFile.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

TEST(XdgAutostart, ExecValueQuotesEveryFolderName)
{
    static constexpr struct {
        const char* program;
        const char* exec; // nullptr: no entry can name it
    } cases[] = {
        {"/opt/tessaril/tessaril2", R"("/opt/tessaril/tessaril2")"},
        {"/home/ann/Radio Studio/tessaril2", R"("/home/ann/Radio Studio/tessaril2")"},
        {R"(/home/ann/the "on air" box/tessaril2)",
         R"("/home/ann/the \\"on air\\" box/tessaril2")"},
        {"/srv/it's/tessaril2", R"("/srv/it's/tessaril2")"},
        {R"(/srv/back\slash/tessaril2)", R"("/srv/back\\\\slash/tessaril2")"},
        {"/srv/$HOME/tessaril2", R"("/srv/\\$HOME/tessaril2")"},
        {"/srv/`date`/tessaril2", R"("/srv/\\`date\\`/tessaril2")"},
        {"/srv/100%/%u/tessaril2", R"("/srv/100%%/%%u/tessaril2")"},
        {"/srv/a;b|c&d<e>f~g*h?i#j(k)l/tessaril2", R"("/srv/a;b|c&d<e>f~g*h?i#j(k)l/tessaril2")"},
        {"/srv/Sendestudio \xc3\xa4/tessaril2", "\"/srv/Sendestudio \xc3\xa4/tessaril2\""},
        {"relative/tessaril2", nullptr},
        {"", nullptr},
        {"/srv/line\nbreak/tessaril2", nullptr},
        {"/srv/tab\there/tessaril2", nullptr},
        {"/srv/not utf-8 \xe4/tessaril2", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::optional<std::string> exec = DesktopExecValue(c.program);
        if (c.exec == nullptr) {
            EXPECT_FALSE(exec.has_value());
            EXPECT_FALSE(AutostartEntryText(c.program).has_value());
        } else {
            ASSERT_TRUE(exec.has_value());
            EXPECT_EQ(*exec, c.exec);
        }
    }
}

class XdgAutostartFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.Make("autostart"));
        folder_ = (temp_.Path() / "config" / "autostart").string();
    }

    testing::TempFolder temp_;
    std::string folder_;
};

TEST_F(XdgAutostartFiles, WritesReadsAndRemovesTheEntry)
{
    PosixSystem system;
    system.SetAutostartFolder(folder_);
    EXPECT_FALSE(system.StartsWithSystem());

    // The folder is made on the way.
    ASSERT_TRUE(system.SetStartWithSystem("/opt/On Air/tessaril2"));
    EXPECT_TRUE(system.StartsWithSystem());
    const auto text = ReadFileText(folder_ + "/tessaril.desktop");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=Tessaril\n"
                     "Comment=Radio automation scheduler\n"
                     "Exec=\"/opt/On Air/tessaril2\"\n"
                     "Terminal=false\n"
                     "X-GNOME-Autostart-enabled=true\n");

    // A path no entry can name leaves the entry there is as it was.
    EXPECT_FALSE(system.SetStartWithSystem("tessaril2"));
    EXPECT_EQ(ReadFileText(folder_ + "/tessaril.desktop"), text);

    system.ClearStartWithSystem();
    EXPECT_FALSE(system.StartsWithSystem());
    EXPECT_FALSE(fs::exists(folder_ + "/tessaril.desktop"));
    system.ClearStartWithSystem(); // nothing to remove
}

TEST_F(XdgAutostartFiles, AnEntryTheDesktopWasToldToSkipDoesNotCount)
{
    const XdgAutostart autostart(folder_);
    static constexpr struct {
        const char* text;
        bool starts;
    } cases[] = {
        {"[Desktop Entry]\nExec=\"/a/tessaril2\"\n", true},
        {"[Desktop Entry]\nExec=\"/a/tessaril2\"\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=\"/a/tessaril2\"\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=\"/a/tessaril2\"\nHidden=false\n", true},
        // Keys of another group are not the entry's.
        {"[Desktop Entry]\nExec=\"/a/tessaril2\"\n[Desktop Action x]\nHidden=true\n", true},
        {"[Desktop Entry]\nName=Tessaril\n", false},
        {"", false},
    };
    fs::create_directories(folder_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(autostart.EntryPath(), std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_EQ(autostart.Exists(), c.starts);
    }
}

TEST_F(XdgAutostartFiles, AFolderThatCannotBeMadeIsAFailure)
{
    // Where the autostart folder should be, a file.
    fs::create_directories(fs::path(folder_).parent_path());
    std::ofstream(folder_) << "not a folder";
    const XdgAutostart autostart(folder_);
    EXPECT_FALSE(autostart.Set("/opt/tessaril/tessaril2"));
    EXPECT_FALSE(autostart.Exists());
}

TEST(XdgAutostart, DefaultFolderFollowsXdgConfigHome)
{
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> kept =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", "/srv/config/", 1);
    EXPECT_EQ(XdgAutostart::DefaultFolder(), "/srv/config/autostart");
    // A relative folder is ignored, as the XDG rules ask.
    ::setenv("XDG_CONFIG_HOME", "config", 1);
    const std::string home_default = XdgAutostart::DefaultFolder();
    EXPECT_TRUE(home_default.ends_with("/.config/autostart")) << home_default;
    if (kept)
        ::setenv("XDG_CONFIG_HOME", kept->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

// The desktop's own reader: GLib's, through gio, starts what the Exec line names. A program
// that writes the path it was started by shows that the line named exactly it.
TEST_F(XdgAutostartFiles, GioStartsTheProgramTheEntryNames)
{
    if (::access("/usr/bin/gio", X_OK) != 0)
        GTEST_SKIP() << "no gio";
    const fs::path odd = temp_.Path() / R"(On "Air" $HOME `x` back\slash it's)";
    fs::create_directories(odd);
    const fs::path program = odd / "tessaril2";
    const fs::path seen = temp_.Path() / "started-as";
    {
        std::ofstream script(program, std::ios::binary);
        script << "#!/bin/sh\nprintf '%s' \"$0\" > '" << seen.string() << "'\n";
    }
    fs::permissions(program, fs::perms::owner_all);

    const XdgAutostart autostart(folder_);
    ASSERT_TRUE(autostart.Set(program.string()));

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string entry = autostart.EntryPath();
        ::execl("/usr/bin/gio", "gio", "launch", entry.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // gio hands the program over and returns; the program then writes what it was started as.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "gio did not return";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::optional<std::string> started;
    while (!(started = ReadFileText(seen.string())) || started->empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the program was not started";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(*started, program.string());
}

} // namespace
} // namespace tessaril
