// The stand-in player program as the tests run it: copied as winamp.exe into a player folder
// of a temporary folder of its own, started through the launcher, and stopped, frozen or
// killed from outside as a real player would be. Only one stand-in window may exist at a
// time (the player is found by its window class), so the tests that start one hold a lock.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tessaril::win32test
{

// The folder this test program is in: the stand-in is built beside it.
std::filesystem::path ProgramFolder();

// A new empty folder below the temporary folder, removed with what it holds on destruction.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Ends every process that has a window of the player's class, so a test starts with none.
void EndEveryStandIn();

// A stand-in started directly (not through the launcher), with its switches.
class StandInProcess
{
public:
    // Copies the stand-in into folder as winamp.exe and starts it there; waits (bounded) for
    // its window. ok() tells whether it came up.
    StandInProcess(const std::filesystem::path& folder, const std::vector<std::wstring>& args);
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;
    bool ok() const { return window_ != nullptr; }
    HWND window() const { return window_; }

private:
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

// The stand-in's window, waiting for it at most max_ms.
HWND WaitForStandInWindow(DWORD max_ms);

} // namespace tessaril::win32test
