/*
 * Finds a window by name and derives the scheduler status, shown on the main windows and in the
 * tray menu, from the three switch fields. Nothing is remembered between calls, so
 * UpdateStatusLine has to run again after a switch changes.
 */
#include "windows/state/MainWindows.hxx"

#include "base/Text.hxx"

#include <string>

namespace tessaril
{

WindowState* MainWindows::Find(std::string_view window_name)
{
    for (WindowState* w : std::array<WindowState*, 5>{&jobs, &jingles, &hvr, &tray, &splash})
        if (EqualsIgnoreCase(w->Name(), window_name))
            return w;
    return nullptr;
}

namespace
{

// A switch field holds "" for on and "stop" for off; anything else shows no word.
std::string_view SwitchWord(const Field& field)
{
    const std::string text = field.Text();
    // The match is exact, so "Stop" gives no word. The returned views refer to literals and
    // outlive the local text.
    if (text == "stop")
        return "OFF";
    if (text.empty())
        return "ON";
    return "";
}

} // namespace

void UpdateStatusLine(MainWindows& windows)
{
    const std::string_view jobs = SwitchWord(windows.jobs.enabjobs);
    const std::string_view jingles = SwitchWord(windows.jingles.switch_field);
    const std::string_view hvr = SwitchWord(windows.hvr.switch_field);
    // One list that is on is enough. Fields "stop", "stop" and "" give active and "Jobs: OFF |
    // Jingles: OFF | Heavy Rotation: ON".
    const bool active = jobs == "ON" || jingles == "ON" || hvr == "ON";

    for (MainWindowState* w : windows.Main())
        w->lbljobstatus.SetColour(active ? kDarkRed : kBlack);
    windows.tray.mnudis.SetText(active ? "&Disable Scheduler" : "&Enable Scheduler");

    std::string line = "Jobs: ";
    line += jobs;
    line += " | Jingles: ";
    line += jingles;
    line += " | Heavy Rotation: ";
    line += hvr;
    windows.SetOnAll(&MainWindowState::lbljobstatus, line);
}

void RequestReload(MainWindows& windows)
{
    windows.jobs.reset.SetText("reset");
}

} // namespace tessaril
