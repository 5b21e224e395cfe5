// ShutdownComputer and IsNtFamily over a recording stand-in for the Windows calls: no test
// shuts anything down.
#include "platform/win32/Win32System.hxx"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

// Writes down each call as text, in order and with its arguments, and answers from the public
// flags. The defaults describe an NT system on which every step succeeds; a test changes a flag to
// make one step fail.
class RecordingShutdownApi final : public ShutdownApi
{
public:
    // 2 is the platform id of the NT family and 1 that of Windows 9x. No value stands for a failed
    // query.
    std::optional<unsigned long> platform = 2;
    bool token_ok = true;
    bool privilege_ok = true;
    bool exit_ok = true;
    std::vector<std::string> calls;

    std::optional<unsigned long> VersionPlatformId(unsigned long record_size) override
    {
        calls.push_back("version " + std::to_string(record_size));
        return platform;
    }
    std::optional<std::uintptr_t> OpenOwnProcessToken(unsigned long access) override
    {
        calls.push_back("token " + std::to_string(access));
        // An arbitrary handle value. It turns up again in the "adjust" and "close" entries, which
        // proves that the opened token is the one used and closed.
        return token_ok ? std::optional<std::uintptr_t>(77) : std::nullopt;
    }
    std::optional<Luid> LookupPrivilege(std::string_view name) override
    {
        calls.push_back("lookup " + std::string(name));
        // The low part, 19, is what "adjust 77 19 2" must repeat.
        return privilege_ok ? std::optional<Luid>(Luid{19, 0}) : std::nullopt;
    }
    bool AdjustPrivilege(std::uintptr_t token, Luid privilege, unsigned long attributes) override
    {
        calls.push_back("adjust " + std::to_string(token) + " " + std::to_string(privilege.low) +
                        " " + std::to_string(attributes));
        return true;
    }
    void CloseToken(std::uintptr_t token) override
    {
        calls.push_back("close " + std::to_string(token));
    }
    bool RequestShutdown(unsigned flags, unsigned long) override
    {
        calls.push_back("exit " + std::to_string(flags));
        return exit_ok;
    }
};

// The calls are compared as one string, so a missing, extra or misplaced call fails the row. The
// version appears twice because IsNtFamily and ShutdownComputer each ask for it.
TEST(Win32SystemTest, ShutdownTakesThePrivilegeOnNtThenForcesTheShutdown)
{
    // In the numbers, token 40 is the right to adjust privileges (32) plus the right to query (8),
    // the attribute 2 means enabled, and exit 5 is shutdown (1) plus force (4). In the "no
    // privilege" row the token is still closed although the lookup failed.
    static constexpr struct {
        const char* name;
        unsigned long platform;
        bool token_ok;
        bool privilege_ok;
        bool exit_ok;
        const char* calls;
    } cases[] = {
        {"NT", 2, true, true, true,
         "version 148|version 148|token 40|lookup SeShutdownPrivilege|adjust 77 19 2|close 77|"
         "exit 5|"},
        // Without the privilege the request still goes out; Windows then refuses it.
        {"no token", 2, false, true, false, "version 148|version 148|token 40|exit 5|"},
        {"no privilege", 2, true, false, true,
         "version 148|version 148|token 40|lookup SeShutdownPrivilege|close 77|exit 5|"},
        {"Windows 9x", 1, true, true, true, "version 148|version 148|exit 5|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each row, so no calls carry over from the row before.
        RecordingShutdownApi api;
        api.platform = c.platform;
        api.token_ok = c.token_ok;
        api.privilege_ok = c.privilege_ok;
        api.exit_ok = c.exit_ok;
        Win32System system(api);
        EXPECT_EQ(system.IsNtFamily(), c.platform == 2);
        // The result is that of the shutdown request alone: "no privilege" still gives true,
        // because its request succeeds.
        EXPECT_EQ(system.ShutdownComputer(), c.exit_ok);
        std::string calls;
        for (const auto& call : api.calls)
            calls += call + "|";
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(Win32SystemTest, AFailedVersionQueryIsNotNt)
{
    RecordingShutdownApi api;
    api.platform.reset();
    EXPECT_FALSE(Win32System(api).IsNtFamily());
}

TEST(Win32SystemTest, TheRealVersionQueryReportsNt)
{
    // Wine and every Windows this program runs on are of the NT family.
    EXPECT_TRUE(Win32System().IsNtFamily());
}

// The Run value, in a key of the test's own below HKEY_CURRENT_USER so that nothing of the
// user's is touched, read back through the registry itself.
TEST(Win32SystemTest, RunValueHoldsTheQuotedProgramAndGoesAway)
{
    // The process id keeps runs beside each other from sharing a key.
    const std::string key =
        "Software\\Mirelda\\TessarilTest\\Run-" + std::to_string(::GetCurrentProcessId());
    Win32System system;
    system.SetRunKey(key);
    // The key does not exist yet, which reads as not starting with the system.
    EXPECT_FALSE(system.StartsWithSystem());

    ASSERT_TRUE(system.SetStartWithSystem("C:\\Program Files\\Tessaril\\tessaril2.exe"));
    EXPECT_TRUE(system.StartsWithSystem());
    wchar_t text[256] = {};
    DWORD size = sizeof(text);
    DWORD type = 0;
    // Widening character by character is enough here, as the key holds only ASCII.
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, std::wstring(key.begin(), key.end()).c_str(),
                             L"Tessaril", RRF_RT_ANY, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The quotes keep the blank in "Program Files" from splitting the command when Windows runs
    // it.
    EXPECT_EQ(std::wstring(text), L"\"C:\\Program Files\\Tessaril\\tessaril2.exe\"");

    system.ClearStartWithSystem();
    EXPECT_FALSE(system.StartsWithSystem());
    // Clearing a value that is already gone must do no harm.
    system.ClearStartWithSystem();
    const std::wstring wide_key(key.begin(), key.end());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, wide_key.c_str());
    // Gone only once no other run's key is in it.
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Mirelda\\TessarilTest");
    // SetRunKey redirected only this object; the constant still names the key Windows reads at
    // logon.
    EXPECT_STREQ(Win32System::kRunKey, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

TEST(Win32SystemTest, TheTextEditorIsNotepadInTheWindowsFolder)
{
    const std::string folder = Win32System::WindowsFolder();
    // The shortest possible folder is a drive root such as "C:\", and the check below reads the
    // second character from the end.
    ASSERT_GE(folder.size(), 3u);
    EXPECT_EQ(folder.back(), '\\');
    // Exactly one backslash at the end, so a file name can be appended directly.
    EXPECT_NE(folder[folder.size() - 2], '\\');
    EXPECT_TRUE(std::filesystem::exists(folder + "notepad.exe")) << folder;
    // An empty file name is refused with false.
    EXPECT_FALSE(Win32System().OpenInTextEditor(""));
}

} // namespace
} // namespace tessaril
