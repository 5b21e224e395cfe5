// The operating system's rare services on Windows: a forced shutdown with the shutdown
// privilege, the NT question, starting with the system through the Run value of the current
// user, and Notepad for a text file. The shutdown calls go through ShutdownApi so that tests
// replace them and nothing is ever shut down by a test.
#pragma once

#include "platform/System.hxx"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessaril
{

// The Windows calls ShutdownComputer and IsNtFamily make, one by one.
class ShutdownApi
{
public:
    struct Luid {
        std::uint32_t low = 0;
        std::int32_t high = 0;
        friend bool operator==(Luid, Luid) = default;
    };

    virtual ~ShutdownApi() = default;
    // GetVersionEx with a record whose size field is record_size; its platform identifier.
    virtual std::optional<unsigned long> VersionPlatformId(unsigned long record_size) = 0;
    // OpenProcessToken on our own process with that access; an opaque token.
    virtual std::optional<std::uintptr_t> OpenOwnProcessToken(unsigned long access) = 0;
    // LookupPrivilegeValue on the local system.
    virtual std::optional<Luid> LookupPrivilege(std::string_view name) = 0;
    // AdjustTokenPrivileges with one privilege and its attributes.
    virtual bool AdjustPrivilege(std::uintptr_t token, Luid privilege,
                                 unsigned long attributes) = 0;
    virtual void CloseToken(std::uintptr_t token) = 0;
    // ExitWindowsEx (not named after it: windows.h makes ExitWindows a macro).
    virtual bool RequestShutdown(unsigned flags, unsigned long reason) = 0;

    // The real calls.
    static ShutdownApi& Windows();
};

class Win32System final : public System
{
public:
    explicit Win32System(ShutdownApi& api = ShutdownApi::Windows()) : api_(api) {}

    // On NT: our token gets SeShutdownPrivilege, then a forced shutdown (EWX_SHUTDOWN |
    // EWX_FORCE: applications are closed without being asked). A privilege that cannot be had
    // does not stop the request; the result is whether Windows accepted it.
    bool ShutdownComputer() override;
    // GetVersionEx reports platform 2 (VER_PLATFORM_WIN32_NT).
    bool IsNtFamily() override;
    // notepad.exe of the Windows folder on the file, in a normal window that takes the focus.
    bool OpenInTextEditor(const std::string& path) override;
    // The operating system's folder, ending with a backslash; "" when Windows does not say.
    static std::string WindowsFolder();

    // The value "Tessaril" of the Run key under HKEY_CURRENT_USER, holding the program's path
    // in quotes (so that a folder with blanks names no other program), which Windows starts
    // at each log-on.
    bool StartsWithSystem() override;
    bool SetStartWithSystem(const std::string& program) override;
    void ClearStartWithSystem() override;
    // For tests and tessaril-sim: the value in this key below HKEY_CURRENT_USER instead.
    void SetRunKey(std::string key) { run_key_ = std::move(key); }

    static constexpr unsigned long kVersionRecordSize = 148; // OSVERSIONINFOA
    static constexpr unsigned long kNtPlatform = 2;
    static constexpr unsigned long kTokenAccess = 0x28; // TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY
    static constexpr unsigned long kPrivilegeEnabled = 2;
    static constexpr unsigned kShutdownFlags = 5; // EWX_SHUTDOWN | EWX_FORCE

    static constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr const char* kRunValue = "Tessaril";

private:
    ShutdownApi& api_;
    std::string run_key_ = kRunKey;
};

} // namespace tessaril
