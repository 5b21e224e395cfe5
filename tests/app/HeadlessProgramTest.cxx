// The real headless program, run as a user would start it on a machine it has never seen: a
// fresh home folder, the default store, and (when mpd is installed) its own MPD. Every wait is
// bounded, and the MPD it started is stopped by its pid afterwards.
#include "store/RootKeys.hxx"
#include "store/SqliteStore.hxx"
#include "support/ProgramProcess.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
using testing::ReadWholeFile;

bool MpdInstalled()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / "mpd";
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

class HeadlessProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.Make("home"));
        home_ = temp_.Path();
        program_ = std::make_unique<testing::ProgramProcess>(TESSARIL_PROGRAM, home_);
    }
    void TearDown() override
    {
        program_.reset();
        testing::StopProcessInPidFile(PlayerFolder() / "pid");
        temp_.Remove();
    }

    fs::path PlayerFolder() const { return home_ / ".local/share/tessaril/player"; }
    std::string Out() const { return ReadWholeFile(program_->Out()); }
    std::string Err() const { return ReadWholeFile(program_->Err()); }

    std::string LastLogLine() const
    {
        std::string log = ReadWholeFile(PlayerFolder() / "tessaril.log");
        while (!log.empty() && (log.back() == '\n' || log.back() == '\r'))
            log.pop_back();
        const std::size_t start = log.find_last_of('\n');
        return start == std::string::npos ? log : log.substr(start + 1);
    }

    testing::TempFolder temp_;
    fs::path home_;
    std::unique_ptr<testing::ProgramProcess> program_;
};

TEST_F(HeadlessProgramTest, AStartWithoutThePlayerProgramIsRefusedAndLogged)
{
    {
        auto opened = SqliteStore::Open((home_ / ".config/tessaril/store.db").string());
        ASSERT_TRUE(opened) << opened.error;
        opened.store->WriteValue(Root::LocalMachine, keys::kPlayer, "program",
                                 (home_ / "no-such-mpd").string());
    }

    ASSERT_TRUE(program_->Start());
    ASSERT_EQ(program_->WaitForExit(std::chrono::seconds(30)), 1) << Out() << Err();

    // The Linux program names the player it drives.
    EXPECT_NE(Err().find("box \"Error !\" \"Could not find executable mpd. Make "
                         "sure you have mpd installed.\" critical OK -> OK"),
              std::string::npos)
        << Err();
    // The player was never launched, yet the failed start is in the log where it belongs.
    EXPECT_NE(LastLogLine().find(" | FAILED Tessaril Startup"), std::string::npos) << LastLogLine();
    EXPECT_NE(Out().find("exit\n"), std::string::npos) << Out();
}

TEST_F(HeadlessProgramTest, StartsItsOwnPlayerAndStopsOnASignal)
{
    if (!MpdInstalled())
        GTEST_SKIP() << "no mpd on PATH";

    static constexpr struct {
        int signal_number;
        bool launches; // false: the first run's player is still up
    } cases[] = {
        {SIGTERM, true},
        {SIGINT, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal_number);
        ASSERT_TRUE(program_->Start());
        ASSERT_TRUE(program_->WaitForLine("hide splash", std::chrono::seconds(30)))
            << Out() << Err();
        ASSERT_TRUE(program_->Stop(c.signal_number, std::chrono::seconds(10))) << Out() << Err();
        ASSERT_EQ(program_->WaitForExit(std::chrono::seconds(1)), 0) << Out() << Err();

        const std::string out = Out();
        EXPECT_NE(out.find("splash Found MPD version 2.05\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("splash Attempting to launch MPD...\n") != std::string::npos, c.launches)
            << out;
        EXPECT_NE(out.find("show main\n"), std::string::npos) << out;
        EXPECT_NE(out.find("stopped by signal"), std::string::npos) << out;
        EXPECT_NE(LastLogLine().find(" | OK Tessaril Startup"), std::string::npos) << LastLogLine();
        EXPECT_TRUE(fs::exists(home_ / ".config/tessaril/store.db"));
    }
}

} // namespace
} // namespace tessaril
