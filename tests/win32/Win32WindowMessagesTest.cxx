// The Win32 transport and WinampPlayer against the stand-in's switches: a player that hangs
// costs each call at most the bound, and the version gates hold against a real window.
#include "player/win32/Win32WindowMessages.hxx"

#include "StandInWorld.hxx"
#include "platform/win32/WideText.hxx"
#include "platform/win32/Win32Launcher.hxx"
#include "player/WinampPlayer.hxx"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

namespace tessaril
{
namespace
{

using namespace win32test;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class StandInTest : public ::testing::Test
{
protected:
    std::string Folder() const { return Utf8FromWide(temp_.path().wstring()) + "\\"; }

    TempFolder temp_;
    Win32WindowMessages messages_{300};
    Win32Launcher launcher_;
    WinampPlayer player_{messages_, launcher_, [this] { return Folder(); }};
};

TEST_F(StandInTest, AHungPlayerCostsOneBoundAndThenReadsAsNoWindow)
{
    StandInProcess standin(temp_.path(), {L"--hang"});
    ASSERT_TRUE(standin.ok());

    auto start = Clock::now();
    EXPECT_FALSE(player_.PlayerRunning());
    EXPECT_LE(SecondsSince(start), 1.0);
    EXPECT_GE(SecondsSince(start), 0.25); // it was given its chance to answer

    // Every later call looks only briefly before it gives up.
    start = Clock::now();
    EXPECT_EQ(player_.PlayerVersion(), "0.");
    EXPECT_EQ(player_.PlayState(), 0);
    EXPECT_EQ(player_.PlaylistLength(), -1);
    EXPECT_EQ(player_.WritePlaylist(), 0);
    player_.AddFile("C:\\song.mp3");
    player_.ShuffleOn();
    EXPECT_LE(SecondsSince(start), 0.6);

    // Straight to the window, a sent message waits the bound and no more.
    const WindowHandle window{reinterpret_cast<std::uintptr_t>(standin.window())};
    start = Clock::now();
    EXPECT_FALSE(messages_.Send(window, kWmUser, 0, 0).has_value());
    EXPECT_LE(SecondsSince(start), 1.0);
}

TEST_F(StandInTest, VersionGatesAgainstARealWindow)
{
    static constexpr struct {
        long number;
        const char* text;
        bool writes_playlist;
        bool tells_length;
    } cases[] = {
        {5811, "1.64", false, false}, // 16B3
        {5812, "1.666", true, false}, // 16B4
        {5813, "1.69", true, false},  // 16B5
        {8191, "1.FF", true, false},  // 1FFF
        {8192, "2.00", true, true},   // 2000
        {0x2095, "2.05", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto folder = temp_.path() / std::to_wstring(c.number);
        std::filesystem::create_directories(folder);
        StandInProcess standin(folder, {L"--version", std::to_wstring(c.number)});
        ASSERT_TRUE(standin.ok());
        WinampPlayer player(messages_, launcher_,
                            [&] { return Utf8FromWide(folder.wstring()) + "\\"; });
        EXPECT_EQ(player.PlayerVersionNumber(), c.number);
        EXPECT_EQ(player.PlayerVersion(), c.text);

        // Below 1.7 the name goes one character per posted message; the player gets it whole
        // either way.
        player.AddFile("http://127.0.0.1:9/stream one");
        player.AddFile("C:\\Music\\b.mp3");
        // Posted characters are handled after the call returns, behind any sent request; the
        // list is asked for until they are in (at most a few seconds).
        const auto saved = folder / L"winamp.m3u";
        auto both_in = [&] {
            if (c.tells_length)
                return player.PlaylistLength() == 2;
            if (c.writes_playlist) {
                player.WritePlaylist();
                return FileText(saved).find("b.mp3") != std::string::npos;
            }
            return true;
        };
        for (int i = 0; i < 200 && !both_in(); ++i)
            ::Sleep(20);
        if (!c.tells_length) {
            EXPECT_EQ(player.PlaylistLength(), -1);
        }

        EXPECT_EQ(player.WritePlaylist(), 0); // the position of the first entry, or the gate
        if (c.writes_playlist) {
            ASSERT_TRUE(std::filesystem::exists(saved));
            const std::string text = FileText(saved);
            EXPECT_NE(text.find("\r\nhttp://127.0.0.1:9/stream one\r\n"), std::string::npos)
                << text;
            EXPECT_NE(text.find("\r\nC:\\Music\\b.mp3\r\n"), std::string::npos) << text;
        } else {
            EXPECT_FALSE(std::filesystem::exists(saved));
        }
    }
}

TEST_F(StandInTest, TheTitleIsReadWithoutAskingTheWindow)
{
    StandInProcess standin(temp_.path(), {});
    ASSERT_TRUE(standin.ok());
    EXPECT_EQ(player_.PlayerWindowTitle(), "Winamp 2.95");
    player_.AddFile("line://title=Studio Two");
    player_.StartPlay();
    EXPECT_EQ(player_.PlayerWindowTitle(), "1. Studio Two - Winamp");
    player_.ClosePlayer();
    for (int i = 0; i < 100 && player_.PlayerRunning(); ++i)
        ::Sleep(20);
    EXPECT_FALSE(player_.PlayerRunning());
    EXPECT_FALSE(player_.PlayerWindowTitle().has_value());
}

// A window of our own process with the player's window menu, whose commands toggle the check
// marks: the shuffle and repeat operations over the real menu calls. (Wine reads no menu of
// another process's window, so the stand-in program cannot serve for this there.)
LRESULT CALLBACK ToggleWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND && (LOWORD(wparam) == 40023 || LOWORD(wparam) == 40022)) {
        HMENU menu = ::GetSystemMenu(window, FALSE);
        const UINT state = ::GetMenuState(menu, LOWORD(wparam), MF_BYCOMMAND);
        ::CheckMenuItem(menu, LOWORD(wparam),
                        MF_BYCOMMAND | ((state & MF_CHECKED) ? MF_UNCHECKED : MF_CHECKED));
        return 0;
    }
    if (message == WM_USER)
        return 0x2095;
    return ::DefWindowProcW(window, message, wparam, lparam);
}

TEST(Win32WindowMessagesTest, ReadsAndTogglesTheWindowMenusCheckMarks)
{
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = ToggleWindowProc;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"Winamp v1.x";
    ASSERT_NE(::RegisterClassW(&window_class), 0);
    HWND window = ::CreateWindowExW(0, L"Winamp v1.x", L"menu", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                    nullptr, nullptr, window_class.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    HMENU menu = ::GetSystemMenu(window, FALSE);
    ::AppendMenuW(menu, MF_STRING | MF_CHECKED, 40023, L"Shuffle");
    ::AppendMenuW(menu, MF_STRING | MF_UNCHECKED, 40022, L"Repeat");

    Win32WindowMessages messages;
    const WindowHandle handle{reinterpret_cast<std::uintptr_t>(window)};
    EXPECT_EQ(messages.WindowMenuItemState(handle, 40023), kMenuChecked);
    EXPECT_EQ(messages.WindowMenuItemState(handle, 40022), 0u);
    EXPECT_EQ(messages.WindowMenuItemState(handle, 40099), 0xFFFFFFFFu);

    Win32Launcher launcher;
    WinampPlayer player(messages, launcher, [] { return std::string(); });
    struct Step {
        void (WinampPlayer::*call)();
        int shuffle;
        int repeat;
    };
    static constexpr Step steps[] = {
        {&WinampPlayer::ShuffleOn, 1, 0},  {&WinampPlayer::ShuffleOff, 0, 0},
        {&WinampPlayer::ShuffleOff, 0, 0}, {&WinampPlayer::RepeatOff, 0, 0},
        {&WinampPlayer::RepeatOn, 0, 1},   {&WinampPlayer::RepeatOn, 0, 1},
        {&WinampPlayer::ShuffleOn, 1, 1},
    };
    for (const auto& step : steps) {
        (player.*step.call)();
        EXPECT_EQ(player.ShuffleState(), step.shuffle);
        EXPECT_EQ(player.RepeatState(), step.repeat);
    }

    ::DestroyWindow(window);
    ::UnregisterClassW(L"Winamp v1.x", window_class.hInstance);
    EXPECT_EQ(messages.WindowMenuItemState(handle, 40023), 0xFFFFFFFFu);
    EXPECT_EQ(player.ShuffleState(), 0);
}

} // namespace
} // namespace tessaril
