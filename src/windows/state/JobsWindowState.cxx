/*
 * Gives the shared buttons and notice lines the wording of the window named "main" and registers
 * the controls that only this window has. The base constructor runs first, so the shared controls
 * are registered ahead of these.
 */
#include "windows/state/JobsWindowState.hxx"

#include <initializer_list>

namespace tessaril
{

JobsWindowState::JobsWindowState() : MainWindowState("main")
{
    // The base class has already registered these controls by address, so changing their text here
    // needs no second Register call.
    lblcountdown.SetText("Running job 5 in :");
    lblothertimers.SetText("Next Jingle runs in : 00:00:00 | Next HVR Song runs in : 00:00:00");
    lblwait.SetText("Deleting jobs ...");
    Command6.SetText("Run job");
    Command1.SetText("New job");
    Command7.SetText("Edit Job");
    Command2.SetText("Delete selected job(s)");
    Command9.SetEnabled(false);

    Register("lblnextjob", lblnextjob);
    Register("lbljobdatetime", lbljobdatetime);
    Register("nextjob", nextjob);
    Register("nextjobtime", nextjobtime);
    Register("reset", reset);
    Register("enabjobs", enabjobs);
    Register("lbltitle", lbltitle);
    Register("curttl", curttl);
    Register("lbljngcnt", lbljngcnt);
    Register("lblhvrcnt", lblhvrcnt);
    Register("silencedet", silencedet);
    Register("autostart", autostart);
    Register("logsongs", logsongs);
    Register("timercount", timercount);
    Register("Timer1", Timer1);
    Register("timersilen", timersilen);
    Register("timerstartwinamp", timerstartwinamp);
    Register("tmrshutdown", tmrshutdown);
    // These items have no names of their own; each is registered under the caption it has at this
    // moment.
    for (MenuItem* item : {&new_item, &edit_item, &delete_item, &export_item, &import_item})
        Register(item->Text(), *item);
}

} // namespace tessaril
