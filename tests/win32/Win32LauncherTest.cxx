// Win32Launcher: the command line it builds reads back as the same arguments, and the player
// it starts comes up minimized, with its arguments, from its own folder.
#include "platform/win32/Win32Launcher.hxx"

#include "StandInWorld.hxx"
#include "platform/win32/WideText.hxx"
#include "player/win32/Win32WindowMessages.hxx"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace tessaril
{
namespace
{

using namespace win32test;

std::vector<std::string> ReadBack(const std::wstring& line)
{
    int count = 0;
    wchar_t** parts = ::CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::string> args;
    for (int i = 1; parts != nullptr && i < count; ++i)
        args.push_back(Utf8FromWide(parts[i]));
    ::LocalFree(parts);
    return args;
}

TEST(Win32LauncherTest, EveryArgumentArrivesWholeAndUnchanged)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"plain"},
        {"with blank", "C:\\Program Files\\log.txt"},
        {""},
        {"quote\"inside", "ends with\\", "back\\\\slashes\\\"quote"},
        {"tab\there", "& | > < ^ %PATH%"},
        {"\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& args : cases) {
        const std::wstring line = Win32Launcher::CommandLine("C:\\Program Files\\x.exe", args);
        SCOPED_TRACE(Utf8FromWide(line));
        EXPECT_EQ(ReadBack(line), args);
        EXPECT_EQ(line.rfind(L"\"C:\\Program Files\\x.exe\"", 0), 0u);
    }
}

TEST(Win32LauncherTest, AMissingProgramIsAFailedLaunch)
{
    Win32Launcher launcher;
    TempFolder temp;
    EXPECT_FALSE(launcher.Launch(Utf8FromWide((temp.path() / L"winamp.exe").wstring()), {}, true));
    EXPECT_FALSE(launcher.Launch("", {}, true));
}

TEST(Win32LauncherTest, ThePlayerComesUpMinimizedWithItsArguments)
{
    EndEveryStandIn();
    TempFolder temp;
    const auto program = temp.path() / L"winamp.exe";
    std::filesystem::copy_file(ProgramFolder() / L"tessaril-standin.exe", program);
    Win32Launcher launcher;
    ASSERT_TRUE(launcher.Launch(Utf8FromWide(program.wstring()), {"--version", "4660"}, true));
    HWND window = WaitForStandInWindow(10000);
    ASSERT_NE(window, nullptr);
    // The window is found as soon as it exists; the stand-in shows it minimized a moment later.
    for (int i = 0; i < 250 && !::IsIconic(window); ++i)
        ::Sleep(20);
    EXPECT_TRUE(::IsIconic(window));
    Win32WindowMessages messages;
    const WindowHandle handle{reinterpret_cast<std::uintptr_t>(window)};
    EXPECT_EQ(messages.Send(handle, kWmUser, 0, 0), 4660);
    EndEveryStandIn();
}

} // namespace
} // namespace tessaril
