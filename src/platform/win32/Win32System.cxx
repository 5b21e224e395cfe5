/*
 * Asks Windows for a shutdown, for the start at log-on, for its own folder and for Notepad. The
 * shutdown and the NT question go through api_, which is the RealShutdownApi object unless the
 * constructor was given another; the other methods do not use it. The three methods for the start
 * at log-on share run_key_ and kRunValue, so a changed key must be set before the first of them is
 * called.
 */
#include "platform/win32/Win32System.hxx"

#include "platform/win32/WideText.hxx"
#include "platform/win32/Win32Launcher.hxx"

#include <windows.h>

#include <string>

namespace tessaril
{

namespace
{

// Holds no state; a token handle crosses the interface as an integer, so callers need no Windows
// type for it.
class RealShutdownApi final : public ShutdownApi
{
public:
    std::optional<unsigned long> VersionPlatformId(unsigned long record_size) override
    {
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = record_size;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // Only the platform is asked, which the compatibility shims of newer Windows leave as
        // it is.
        if (!::GetVersionExA(&info))
            return std::nullopt;
#pragma GCC diagnostic pop
        return info.dwPlatformId;
    }

    // The caller owns the token and must hand it to CloseToken.
    std::optional<std::uintptr_t> OpenOwnProcessToken(unsigned long access) override
    {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), access, &token))
            return std::nullopt;
        return reinterpret_cast<std::uintptr_t>(token);
    }

    std::optional<Luid> LookupPrivilege(std::string_view name) override
    {
        LUID luid{};
        // The copy adds the terminating NUL, which a string_view need not have.
        if (!::LookupPrivilegeValueA(nullptr, std::string(name).c_str(), &luid))
            return std::nullopt;
        return Luid{luid.LowPart, luid.HighPart};
    }

    bool AdjustPrivilege(std::uintptr_t token, Luid privilege, unsigned long attributes) override
    {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Luid.LowPart = privilege.low;
        privileges.Privileges[0].Luid.HighPart = privilege.high;
        privileges.Privileges[0].Attributes = attributes;
        // Success of the call is not enough: ERROR_NOT_ALL_ASSIGNED means we lack the right.
        if (!::AdjustTokenPrivileges(reinterpret_cast<HANDLE>(token), FALSE, &privileges, 0,
                                     nullptr, nullptr))
            return false;
        // Read straight after the call, before another one can replace the value.
        return ::GetLastError() == ERROR_SUCCESS;
    }

    void CloseToken(std::uintptr_t token) override
    {
        ::CloseHandle(reinterpret_cast<HANDLE>(token));
    }

    bool RequestShutdown(unsigned flags, unsigned long reason) override
    {
        // Nonzero means the shutdown has begun, not that it is complete.
        return ::ExitWindowsEx(flags, reason) != 0;
    }
};

} // namespace

ShutdownApi& ShutdownApi::Windows()
{
    // Made on the first call and shared by later ones, so the reference kept in api_ stays valid.
    static RealShutdownApi api;
    return api;
}

bool Win32System::IsNtFamily()
{
    // A failed query gives an empty optional, which is not equal to 2, so it counts as not NT.
    return api_.VersionPlatformId(kVersionRecordSize) == kNtPlatform;
}

bool Win32System::ShutdownComputer()
{
    // The privilege must be enabled before the request; closing the token handle does not take it
    // away again.
    if (IsNtFamily()) {
        if (const auto token = api_.OpenOwnProcessToken(kTokenAccess)) {
            if (const auto privilege = api_.LookupPrivilege("SeShutdownPrivilege"))
                api_.AdjustPrivilege(*token, *privilege, kPrivilegeEnabled);
            api_.CloseToken(*token);
        }
    }
    // A planned shutdown asked for by an application, for the system's event log.
    return api_.RequestShutdown(kShutdownFlags, SHTDN_REASON_MAJOR_APPLICATION |
                                                    SHTDN_REASON_MINOR_OTHER |
                                                    SHTDN_REASON_FLAG_PLANNED);
}

bool Win32System::StartsWithSystem()
{
    const std::wstring key = WideFromUtf8(run_key_);
    const std::wstring name = WideFromUtf8(kRunValue);
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer only the size comes back, so an entry that holds another program's path
    // counts as well.
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, &type, nullptr,
                       &size) != ERROR_SUCCESS)
        return false;
    // The size counts the terminating NUL: an empty text is two bytes.
    return size > sizeof(wchar_t);
}

bool Win32System::SetStartWithSystem(const std::string& program)
{
    // An empty path would be stored as two bare quotes, 6 bytes with the NUL, which
    // StartsWithSystem would take for an entry.
    if (program.empty())
        return false;
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, WideFromUtf8(run_key_).c_str(), 0, nullptr, 0,
                          KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const std::wstring text = L"\"" + WideFromUtf8(program) + L"\"";
    // The size is in bytes and includes the NUL: C:\a.exe has 8 characters, 10 in quotes, 11 with
    // the NUL, so 22 bytes.
    const LONG result = ::RegSetValueExW(key, WideFromUtf8(kRunValue).c_str(), 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(text.c_str()),
                                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

void Win32System::ClearStartWithSystem()
{
    // Opened, not created: without the key there is nothing to clear.
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, WideFromUtf8(run_key_).c_str(), 0, KEY_SET_VALUE,
                        &key) != ERROR_SUCCESS)
        return;
    ::RegDeleteValueW(key, WideFromUtf8(kRunValue).c_str());
    ::RegCloseKey(key);
}

std::string Win32System::WindowsFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT length = ::GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    // On success length leaves out the NUL; for a buffer too small it is the size needed instead,
    // above MAX_PATH, and there is no text to use.
    if (length == 0 || length > MAX_PATH)
        return {};
    std::string folder = Utf8FromWide(std::wstring_view(buffer, length));
    // The root of a drive already ends in a backslash.
    if (folder.back() != '\\')
        folder += '\\';
    return folder;
}

// True means Notepad was started, not that it could open the file.
bool Win32System::OpenInTextEditor(const std::string& path)
{
    const std::string folder = WindowsFolder();
    if (folder.empty() || path.empty())
        return false;
    // The path as one argument, quoted when it has blanks, which Notepad reads as one file.
    return Win32Launcher().Launch(folder + "notepad.exe", {path}, false);
}

} // namespace tessaril
