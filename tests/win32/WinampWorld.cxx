// WinampPlayer over the Win32 window messages, against the stand-in player program: started
// through the launcher as winamp.exe from its folder, frozen by suspending its thread, killed
// by ending its process.
#include "PlayerContract.hxx"
#include "StandInWorld.hxx"

#include "platform/win32/WideText.hxx"
#include "platform/win32/Win32Launcher.hxx"
#include "player/WinampPlayer.hxx"
#include "player/win32/Win32WindowMessages.hxx"

#include <chrono>
#include <fstream>
#include <system_error>

namespace tessaril::contract
{

namespace
{

using namespace win32test;

// The bound in milliseconds for one window message; CallBound() builds on it, 300 / 1000.0 + 0.3 =
// 0.6 seconds.
constexpr unsigned kBoundMs = 300;

class WinampWorld : public PlayerWorld
{
public:
    // The lambda reads player_folder_ when it is called, so player_ can be constructed before the
    // body fills in the path. The path has to be set before LaunchPlayer().
    WinampWorld()
        : messages_(kBoundMs), player_(messages_, launcher_, [this] { return player_folder_; })
    {
        std::filesystem::create_directories(temp_.path() / L"player");
        std::filesystem::create_directories(temp_.path() / L"music");
        player_folder_ = Utf8FromWide((temp_.path() / L"player").wstring()) + "\\";
        EndEveryStandIn();
        std::error_code error;
        std::filesystem::copy_file(ProgramFolder() / L"tessaril-standin.exe",
                                   temp_.path() / L"player" / L"winamp.exe", error);
        player_.LaunchPlayer();
    }

    // Thaw() closes the thread handle, and the process has to end before temp_ goes, because
    // Windows does not delete the file of a running program.
    ~WinampWorld() override
    {
        Thaw();
        Kill();
    }

    Player& player() override { return player_; }

    std::string MakeAudioFile(const std::string& name, double seconds, const std::string& artist,
                              const std::string& title) override
    {
        const auto path = temp_.path() / L"music" / WideFromUtf8(name);
        std::ofstream(path, std::ios::binary)
            << "TESSARIL-TEST-AUDIO\r\nseconds=" << seconds << "\r\nartist=" << artist
            << "\r\ntitle=" << title << "\r\n";
        return Utf8FromWide(path.wstring());
    }

    void Advance(double seconds) override { ::Sleep(static_cast<DWORD>(seconds * 1000)); }

    // The condition is tested before the clock, so it runs at least once even with max_seconds 0,
    // and once more after the last sleep.
    bool WaitUntil(const std::function<bool()>& condition, double max_seconds) override
    {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(static_cast<long long>(max_seconds * 1000));
        for (;;) {
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            ::Sleep(20);
        }
    }

    // Suspends the thread that owns the window: the window can still be found, but nothing sent to
    // it is answered. Suspensions are counted and one handle is kept, so a second call while
    // frozen does nothing; otherwise one Thaw() would not be enough.
    void Freeze() override
    {
        HWND window = ::FindWindowW(L"Winamp v1.x", nullptr);
        if (window == nullptr || frozen_ != nullptr)
            return;
        const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
        frozen_ = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread);
        if (frozen_ != nullptr)
            ::SuspendThread(frozen_);
    }

    void Thaw() override
    {
        if (frozen_ == nullptr)
            return;
        ::ResumeThread(frozen_);
        ::CloseHandle(frozen_);
        frozen_ = nullptr;
    }

    void Kill() override { EndEveryStandIn(); }
    void Restart() override { player_.LaunchPlayer(); }

    // One full bound for the call that finds the player frozen, then short looks, and room for
    // a slow machine.
    double CallBound() const override { return kBoundMs / 1000.0 + 0.3; }

    // The stop button, as the player's own window takes it.
    bool UserStop() override
    {
        HWND window = ::FindWindowW(L"Winamp v1.x", nullptr);
        DWORD_PTR result = 0;
        return window != nullptr &&
               ::SendMessageTimeoutW(window, WM_COMMAND, 40047, 0, SMTO_NORMAL, 2000, &result) != 0;
    }

private:
    TempFolder temp_;
    std::string player_folder_;
    // Members are constructed in this order, so messages_ and launcher_ exist before player_
    // receives them.
    Win32WindowMessages messages_;
    Win32Launcher launcher_;
    WinampPlayer player_;
    HANDLE frozen_ = nullptr;
};

const RegisterPlayerKind registered("Winamp", [] {
    return std::unique_ptr<PlayerWorld>(std::make_unique<WinampWorld>());
});

} // namespace

} // namespace tessaril::contract
