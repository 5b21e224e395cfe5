// The Jobs window ("main"): the home window, owner of the scheduler's run-time state fields.
#pragma once

#include "windowstate/MainWindowState.hxx"
#include "windowstate/Menus.hxx"

#include <vector>

namespace tessaril
{

class JobsWindowState : public MainWindowState
{
public:
    JobsWindowState();

    // Where the busy notice stands while jobs are deleted or exported, in twips.
    static constexpr double kBusyNoticeLeft = 7380;
    static constexpr double kBusyNoticeTop = 4590;

    // Status frame lines of this window.
    Label lblnextjob{"Next job to be run :"};
    Label lbljobdatetime;

    // The File menu's job items, found by their captions.
    MenuItem new_item{"&New job", "F2"};
    MenuItem edit_item{"&Edit job", "Ctrl+E"};
    MenuItem delete_item{"&Delete job", "Del"};
    MenuItem export_item{"E&xport selected job(s) to file", "Ctrl+X"};
    MenuItem import_item{"Import job(s) from file", "Ctrl+I"};
    // The Window menu's item that opens the rehearsal of the rest of today.
    MenuItem rehearse_item{"Rehearse &today", "Ctrl+R"};

    // The job that runs next today ("0": none left today; "" while loading or with no jobs)
    // and its time "HH:mm:ss".
    Field nextjob;
    Field nextjobtime;
    // The reload request: "reset" when set.
    Field reset;
    // The jobs switch: "" on, "stop" off (any other stored text is kept as read).
    Field enabjobs;
    // When the next jingle and the next HVR song fall due, "HH:mm:ss".
    Field lbljngcnt;
    Field lblhvrcnt;
    // The now-playing line saved when a cue starts.
    Field lbltitle;
    // The now-playing line as it was when the current scheduler pass began.
    Field curttl;
    // The watchdogs' settings as they stand now: seconds of silence before play is started
    // again ("" off), and "yes" to relaunch a vanished player. A shutdown job empties both.
    Field silencedet;
    Field autostart;
    // "yes" while songs on air are written to the event log, else "no".
    Field logsongs;
    // The count shared by the three watchdog timers (silence, auto-start, shutdown), as
    // decimal text.
    Field timercount{"0"};

    // The scheduler tick and the three watchdog timers, as the composition root binds them.
    TimerControl Timer1;
    TimerControl timersilen;
    TimerControl timerstartwinamp;
    TimerControl tmrshutdown;
};

} // namespace tessaril
