/*
 * Switches the jobs, the jingles and the heavy rotation songs on and off. An enable or disable
 * method sets the state field first, then the captions in all main windows, then the stored value.
 * The button handler and the tray command work on top of these methods: they read a caption to
 * choose the direction and leave the switching to them.
 */
#include "jobs/Switches.hxx"

#include "store/JobKeys.hxx"
#include "store/RotationKeys.hxx"

namespace tessaril
{

namespace
{

constexpr std::string_view kOn = "";
// LiveFeed compares the jingle and HVR fields with this same word when it saves the switches, so
// changing it here alone would make it save "on" for a list that is off.
constexpr std::string_view kOff = "stop";

} // namespace

Switches::Switches(Store& store, MainWindows& windows, NextItem& next_item, Dialogs& dialogs)
    : store_(store), windows_(windows), next_item_(next_item), dialogs_(dialogs)
{
}

void Switches::EnableJobs()
{
    windows_.jobs.enabjobs.SetText(kOn);
    windows_.SetOnAll(&MainWindowState::Command3, "Jobs : ON");
    store_.WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kEnabled, "yes");
    UpdateStatusLine(windows_);
}

void Switches::DisableJobs()
{
    windows_.jobs.enabjobs.SetText(kOff);
    windows_.SetOnAll(&MainWindowState::Command3, "Jobs : OFF");
    store_.WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kEnabled, "no");
    UpdateStatusLine(windows_);
}

void Switches::EnableJingles()
{
    windows_.jingles.switch_field.SetText(kOn);
    windows_.SetOnAll(&MainWindowState::Command4, "Jingles : ON");
    store_.WriteValue(Root::LocalMachine, keys::kJingles, keys::rotation::kEnabled, "yes");
    next_item_.ApplyJingleInterval();
    UpdateStatusLine(windows_);
}

void Switches::DisableJingles()
{
    windows_.jingles.switch_field.SetText(kOff);
    windows_.SetOnAll(&MainWindowState::Command4, "Jingles : OFF");
    store_.WriteValue(Root::LocalMachine, keys::kJingles, keys::rotation::kEnabled, "no");
    UpdateStatusLine(windows_);
}

void Switches::EnableSongs()
{
    windows_.hvr.switch_field.SetText(kOn);
    windows_.SetOnAll(&MainWindowState::Command5, "HVR : ON");
    store_.WriteValue(Root::LocalMachine, keys::kHVRSongs, keys::rotation::kEnabled, "yes");
    // EndLiveFeed comes through here too, so songs that were on before a live feed wait a full
    // interval after it.
    next_item_.ApplySongInterval();
    UpdateStatusLine(windows_);
}

void Switches::DisableSongs()
{
    windows_.hvr.switch_field.SetText(kOff);
    windows_.SetOnAll(&MainWindowState::Command5, "HVR : OFF");
    store_.WriteValue(Root::LocalMachine, keys::kHVRSongs, keys::rotation::kEnabled, "no");
    UpdateStatusLine(windows_);
}

void Switches::SwitchButtonClick(MainWindowState& window, SchedulerSwitch which)
{
    switch (which) {
    case SchedulerSwitch::Jobs:
        // The text must match the one DisableJobs sets; if the two differed, a click could no
        // longer switch the jobs on.
        if (window.Command3.Text() != "Jobs : OFF")
            DisableJobs();
        else
            EnableJobs();
        break;
    case SchedulerSwitch::Jingles:
        if (window.Command4.Text() != "Jingles : OFF")
            DisableJingles();
        else
            EnableJingles();
        break;
    case SchedulerSwitch::Songs:
        if (window.Command5.Text() != "HVR : OFF")
            DisableSongs();
        else
            EnableSongs();
        break;
    }
}

void Switches::DisableSchedulerCommand()
{
    std::string caption;
    std::string message;
    // The caption names the next action, not the state. Jobs switched off by their own button
    // leave it at "&Disable Scheduler", so the command then switches off the rest.
    if (windows_.tray.mnudis.Text() != "&Disable Scheduler") {
        EnableJobs();
        EnableJingles();
        EnableSongs();
        caption = "&Disable Scheduler";
        message = "Tessaril has been enabled. \nJobs, Jingles and Heavy Rotation songs are now on.";
    } else {
        DisableJobs();
        DisableJingles();
        DisableSongs();
        caption = "&Enable Scheduler";
        message =
            "Tessaril has been disabled. \nJobs, Jingles and Heavy Rotation songs are now off.";
    }
    // Set before the box opens, because the box is modal and timers may run behind it.
    windows_.tray.mnudis.SetText(caption);
    dialogs_.MessageBox(message, "Tessaril", BoxIcon::Information, BoxButtons::Ok);
}

} // namespace tessaril
