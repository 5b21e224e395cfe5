#include "StandInWorld.hxx"

#include <chrono>
#include <system_error>
#include <thread>

namespace tessaril::win32test
{

std::filesystem::path ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
    // The returned length leaves out the NUL. Without the cut, the unused rest of the buffer would
    // become part of the path.
    path.resize(length);
    return std::filesystem::path(path).parent_path();
}

TempFolder::TempFolder()
{
    static int counter = 0;
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    path_ = std::filesystem::path(temp) /
            (L"tessaril-win32-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
             std::to_wstring(counter++));
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    std::filesystem::create_directories(path_, error);
}

TempFolder::~TempFolder()
{
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

void EndEveryStandIn()
{
    // Each round ends one process. The limit keeps a process that cannot be opened or ended from
    // holding the loop forever.
    for (int round = 0; round < 20; ++round) {
        HWND window = ::FindWindowW(L"Winamp v1.x", nullptr);
        if (window == nullptr)
            return;
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (process != nullptr) {
            ::TerminateProcess(process, 1);
            ::WaitForSingleObject(process, 5000);
            ::CloseHandle(process);
        }
        // The window goes with the process, a moment after it.
        for (int wait = 0; wait < 100 && ::IsWindow(window); ++wait)
            ::Sleep(20);
    }
}

HWND WaitForStandInWindow(DWORD max_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
    for (;;) {
        // Looks before checking the time, so even a max_ms of 0 looks once.
        if (HWND window = ::FindWindowW(L"Winamp v1.x", nullptr))
            return window;
        if (std::chrono::steady_clock::now() >= end)
            return nullptr;
        ::Sleep(20);
    }
}

StandInProcess::StandInProcess(const std::filesystem::path& folder,
                               const std::vector<std::wstring>& args)
{
    EndEveryStandIn();
    const auto program = folder / L"winamp.exe";
    std::error_code error;
    std::filesystem::copy_file(ProgramFolder() / L"tessaril-standin.exe", program,
                               std::filesystem::copy_options::overwrite_existing, error);
    // Only the program is quoted here. Arguments are appended as they are, so one with a blank
    // must arrive already quoted.
    std::wstring line = L"\"" + program.wstring() + L"\"";
    for (const auto& arg : args)
        line += L" " + arg;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
    // CreateProcessW may write to the command line, hence the modifiable buffer. On failure
    // window_ stays null and ok() is false.
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &process_))
        return;
    window_ = WaitForStandInWindow(10000);
}

StandInProcess::~StandInProcess()
{
    if (process_.hProcess != nullptr) {
        ::TerminateProcess(process_.hProcess, 0);
        ::WaitForSingleObject(process_.hProcess, 5000);
        ::CloseHandle(process_.hProcess);
        ::CloseHandle(process_.hThread);
    }
    EndEveryStandIn();
}

} // namespace tessaril::win32test
