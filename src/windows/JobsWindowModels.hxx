// The windows the Jobs window opens, owned together: the job editor with its schedule dialog,
// the configuration window and the about box, and the Jobs window's commands that open the
// editor or change the job table. The composition root builds one and makes each window
// reachable by its name.
#pragma once

#include "platform/Clock.hxx"
#include "platform/Dialogs.hxx"
#include "platform/Screen.hxx"
#include "platform/System.hxx"
#include "player/PlayerNames.hxx"
#include "store/Store.hxx"
#include "windows/AboutBox.hxx"
#include "windows/ConfigWindow.hxx"
#include "windows/JobEditor.hxx"
#include "windows/JobsWindowCommands.hxx"
#include "windows/ScheduleDialog.hxx"
#include "windowstate/MainWindows.hxx"

#include <string>

namespace tessaril
{

struct JobsWindowPorts {
    Store& store;
    Clock& clock;
    Dialogs& dialogs;
    Screen& screen;
    System& system;
    MainWindows& windows;
    PlayerNames player;
    std::string release_date;
};

class JobsWindowModels
{
public:
    JobsWindowModels(JobsWindowPorts ports, ConfigHooks config_hooks)
        : schedule(ports.clock, ports.dialogs),
          editor(ports.store, ports.clock, ports.dialogs, ports.screen, ports.windows, schedule,
                 ports.player),
          config(ports.store, ports.dialogs, ports.screen, ports.system, ports.windows,
                 ports.player, config_hooks),
          about(ports.windows, config_hooks.version, ports.release_date),
          commands(ports.store, ports.clock, ports.dialogs, ports.windows, editor)
    {
    }
    JobsWindowModels(const JobsWindowModels&) = delete;
    JobsWindowModels& operator=(const JobsWindowModels&) = delete;

    ScheduleDialog schedule;
    JobEditor editor;
    ConfigWindow config;
    AboutBox about;
    JobsWindowCommands commands;
};

} // namespace tessaril
