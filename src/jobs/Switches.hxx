// The scheduler's three master switches (jobs, jingles, heavy rotation). Each lives in a state
// field ("" on, "stop" off), in the captions of its three buttons (one per main window) and in
// its stored "enabled" value; every operation here updates all of them and then the status line,
// so the nine buttons, the fields and the store never disagree. User-interface thread only.
#pragma once

#include "platform/Dialogs.hxx"
#include "rotation/NextItem.hxx"
#include "store/Store.hxx"
#include "windowstate/MainWindows.hxx"

namespace tessaril
{

enum class SchedulerSwitch { Jobs, Jingles, Songs };

class Switches
{
public:
    Switches(Store& store, MainWindows& windows, NextItem& next_item, Dialogs& dialogs);

    void EnableJobs();
    void DisableJobs();
    // Switching a list on always restarts its countdown from the full interval.
    void EnableJingles();
    void DisableJingles();
    void EnableSongs();
    void DisableSongs();

    // A click on that switch's button of window (Command3 jobs, Command4 jingles, Command5
    // HVR): any caption but the switch's "off" caption switches it off, so a click toggles.
    void SwitchButtonClick(MainWindowState& window, SchedulerSwitch which);

    // The notification-area "Disable Scheduler" command: one switch for all three parts,
    // whatever their single states, followed by its information box.
    void DisableSchedulerCommand();

private:
    Store& store_;
    MainWindows& windows_;
    NextItem& next_item_;
    Dialogs& dialogs_;
};

} // namespace tessaril
