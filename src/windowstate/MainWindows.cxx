#include "windowstate/MainWindows.hxx"

#include "base/Text.hxx"
#include "base/Time.hxx"

#include <optional>
#include <string>

namespace tessaril
{

MainWindows::MainWindows()
{
    tray.tooltip.SetSource([this] { return TrayToolTip(*this); });
}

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

std::string TrayToolTip(MainWindows& windows)
{
    std::string tip = "Tessaril";
    // Short enough for every notification area (some take no more than 127 characters).
    const std::string on_air = CutWithDots(windows.jobs.lblplay.Text(), 72, 69);
    if (!on_air.empty())
        tip += "\n" + on_air;
    // Each window counts down to its own next event: "Running jingle 3 in : 00:01:20". A line
    // without a time (a job waiting for its cue) is no countdown.
    constexpr std::string_view kIn = " in : ";
    constexpr std::string_view kRunning = "Running ";
    std::optional<TimeOfDay> soonest;
    std::string next;
    for (MainWindowState* w : windows.Main()) {
        const std::string line = w->lblcountdown.Text();
        const std::size_t at = line.rfind(kIn);
        if (at == std::string::npos)
            continue;
        const std::optional<TimeOfDay> remaining = ParseTime(line.substr(at + kIn.size()));
        if (!remaining || (soonest && *soonest <= *remaining))
            continue;
        soonest = remaining;
        std::string what = line.substr(0, at);
        if (what.starts_with(kRunning))
            what.erase(0, kRunning.size());
        next = "Next: " + what + " in " + FormatTime(*remaining);
    }
    if (!next.empty())
        tip += "\n" + next;
    return tip;
}

void RequestReload(MainWindows& windows)
{
    windows.jobs.reset.SetText("reset");
}

} // namespace tessaril
