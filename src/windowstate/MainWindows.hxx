// The three main windows and the notification-area menu, owned together because many lines are
// always written to all three windows (now playing, position, clock, date, countdowns, banner,
// status line, notice lines, switch buttons).
#pragma once

#include "windowstate/JobsWindowState.hxx"
#include "windowstate/RotationWindowState.hxx"
#include "windowstate/SplashState.hxx"
#include "windowstate/TrayMenuState.hxx"

#include <array>
#include <string>
#include <string_view>

namespace tessaril
{

class MainWindows
{
public:
    MainWindows();
    MainWindows(const MainWindows&) = delete;
    MainWindows& operator=(const MainWindows&) = delete;

    JobsWindowState jobs;
    RotationWindowState jingles{RotationKind::Jingles};
    RotationWindowState hvr{RotationKind::Songs};
    TrayMenuState tray;
    // The startup window, shown while the program starts.
    SplashState splash;

    // Jobs, Jingles, Heavy Rotation: the order in which shared lines are written unless a
    // caller needs another.
    std::array<MainWindowState*, 3> Main() { return {&jobs, &jingles, &hvr}; }

    RotationWindowState& Rotation(RotationKind kind)
    {
        return kind == RotationKind::Jingles ? jingles : hvr;
    }

    // A window by its name ("main", "jingles", "hvr", "tray", "splash"); nullptr for any other
    // name.
    WindowState* Find(std::string_view window_name);

    // The same text, or caption, on that control of all three main windows.
    template <class C> void SetOnAll(C MainWindowState::*control, std::string_view text)
    {
        for (MainWindowState* w : Main())
            (w->*control).SetText(text);
    }
    template <class C> void SetVisibleOnAll(C MainWindowState::*control, bool visible)
    {
        for (MainWindowState* w : Main())
            (w->*control).SetVisible(visible);
    }
};

// The notification icon's tooltip: "Tessaril", the line on air, and the soonest of the three
// countdowns (the next job, jingle or song and how long until it is due), a line each; no
// countdown line where none is running.
std::string TrayToolTip(MainWindows& windows);

// The window's countdown line, "Running jingle 3 in : 00:01:20" ("Running job 5 in : " without
// seconds), and what it counts down to; ClearCountdown empties both.
void ShowCountdown(MainWindowState& window, std::string_view what, std::optional<int> seconds);
void ClearCountdown(MainWindowState& window);

// The status line of all three windows and the mnudis caption, from the three switch fields.
void UpdateStatusLine(MainWindows& windows);

// Asks for the job calendar to be rebuilt on the next scheduler pass.
void RequestReload(MainWindows& windows);

} // namespace tessaril
