#include "platform/posix/PosixSystem.hxx"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

// The real shutdown is never run here; only the command it would run is looked at, and the
// way a command is run is tried with harmless programs in its place.
TEST(PosixSystem, ShutdownIsLogindsPowerOffIgnoringInhibitors)
{
    const std::vector<std::string> command = PosixSystem::ShutdownCommand();
    if (command.empty())
        GTEST_SKIP() << "no systemctl here";
    EXPECT_TRUE(command[0] == "/usr/bin/systemctl" || command[0] == "/bin/systemctl");
    EXPECT_EQ(std::vector<std::string>(command.begin() + 1, command.end()),
              (std::vector<std::string>{"poweroff", "-i", "--no-ask-password"}));
}

std::string Program(const char* name)
{
    for (const std::string folder : {"/usr/bin/", "/bin/"})
        if (std::filesystem::exists(folder + name))
            return folder + name;
    return {};
}

TEST(PosixSystem, ReportsWhetherTheCommandAcceptedTheRequest)
{
    const std::string yes = Program("true");
    const std::string no = Program("false");
    ASSERT_FALSE(yes.empty());
    ASSERT_FALSE(no.empty());
    static const struct {
        const char* what;
        std::vector<std::string> command;
        bool accepted;
    } cases[] = {
        {"exit 0", {yes}, true},
        {"exit 1", {no}, false},
        {"no such program", {"/nonexistent/systemctl"}, false},
        {"empty command", {}, false},
        // Run as it stands, not looked up on PATH.
        {"bare name", {"true"}, false},
    };
    for (const auto& c : cases) {
        PosixSystem system(c.command);
        EXPECT_EQ(system.ShutdownComputer(), c.accepted) << c.what;
    }
}

} // namespace
} // namespace tessaril
