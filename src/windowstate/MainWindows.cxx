/*
 * Builds the texts that draw on several windows at once. UpdateStatusLine reads the three switch
 * fields and writes its result into the controls, so it has to run again after a switch changes.
 * The tray tooltip is instead worked out at each read, from the countdown records that
 * ShowCountdown and ClearCountdown keep in step with the visible lines.
 */
#include "windowstate/MainWindows.hxx"

#include "base/Text.hxx"
#include "base/Time.hxx"

#include <optional>
#include <string>

namespace tessaril
{

MainWindows::MainWindows()
{
    // The source captures this, so it relies on the object staying at one address for as long as
    // the tooltip is read.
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
    // One list switched on is enough. With jobs "stop", jingles "" and hvr "stop" the line reads
    // "Jobs: OFF | Jingles: ON | Heavy Rotation: OFF", in dark red, and the menu offers Disable.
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
    // Each window counts down to its own next event; one waiting for its cue has no time.
    const MainWindowState::Countdown* soonest = nullptr;
    for (MainWindowState* w : windows.Main()) {
        const auto& c = w->countdown;
        // soonest only ever points at a countdown that has seconds, so it can be dereferenced
        // here. With 80, none and 45 seconds the last wins; on a tie the earlier window in Main()
        // stays.
        if (c && c->seconds && (!soonest || *c->seconds < *soonest->seconds))
            soonest = &*c;
    }
    std::string next;
    if (soonest)
        next = "Next: " + soonest->what + " in " + FormatTime({*soonest->seconds});
    if (!next.empty())
        tip += "\n" + next;
    return tip;
}

void ShowCountdown(MainWindowState& window, std::string_view what, std::optional<int> seconds)
{
    std::string line = "Running ";
    line += what;
    line += " in : ";
    if (seconds)
        line += FormatTime({*seconds});
    window.lblcountdown.SetText(line);
    // Kept as a number beside the text, because TrayToolTip compares seconds across windows.
    window.countdown = MainWindowState::Countdown{std::string(what), seconds};
}

void ClearCountdown(MainWindowState& window)
{
    window.lblcountdown.SetText("");
    window.countdown.reset();
}

void RequestReload(MainWindows& windows)
{
    windows.jobs.reset.SetText("reset");
}

} // namespace tessaril
