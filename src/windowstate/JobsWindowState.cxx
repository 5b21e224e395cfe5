/*
 * Sets up the Jobs window on top of the shared main-window state: its wording, the keys of its
 * list, its own named controls, its menus and the places of the job buttons. Lookup by name, the
 * menu bar and the layout are filled separately, so a new menu item needs both a registration and
 * an entry in menus.
 */
#include "windowstate/JobsWindowState.hxx"

#include <initializer_list>
#include <utility>

namespace tessaril
{

JobsWindowState::JobsWindowState() : MainWindowState("main")
{
    caption.SetText("Tessaril [Jobs]");
    lblcountdown.SetText("Running job 5 in :");
    lblothertimers.SetText("Next Jingle runs in : 00:00:00 | Next HVR Song runs in : 00:00:00");
    lblwait.SetText("Deleting jobs ...");
    Command6.SetText("Run job");
    Command1.SetText("New job");
    Command7.SetText("Edit Job");
    Command2.SetText("Delete selected job(s)");
    Command9.SetEnabled(false);
    // Enter opens the selected job as "Edit Job" does; Delete is "Delete selected job(s)".
    List1.SetKeyCommand(ListBox::Key::Enter, &Command7);
    // The list keeps only the address of the button, which is a member of the same window and so
    // lives as long as the list does.
    List1.SetKeyCommand(ListBox::Key::Delete, &Command2);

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
    // Registered by caption, as these items have no other name.
    for (MenuItem* item :
         {&new_item, &edit_item, &delete_item, &export_item, &import_item, &rehearse_item})
        Register(item->Text(), *item);

    // WindowMenu() has no rehearse_item, so the Window menu is written out in full here, and an
    // item added there does not appear in this window by itself. A nullptr parts two groups of
    // items.
    menus = {
        {"&File",
         {&new_item, &edit_item, &delete_item, nullptr, &export_item, &import_item, nullptr,
          &configure_item, nullptr, &quit_item}},
        {"&Window",
         {&about_item, &quicklists_item, &mnuviewlog, &rehearse_item, nullptr, &refresh_item,
          nullptr, &minimize_item}},
    };

    // The job commands' places, in twips.
    const std::pair<Control*, ControlPlace> places[] = {
        {&Command1, {6660, 2115, 4020, 510}},  {&Command7, {6660, 2715, 1335, 390}},
        {&Command2, {8115, 2715, 2565, 390}},  {&Command6, {8115, 3180, 2565, 390}},
        {&Command12, {8115, 3645, 2565, 390}},
    };
    // Command1 spans the column from 6660 to 10680 (6660 + 4020). Below it, Command7 ends at 7995
    // and Command2 runs from 8115 to the same right edge, 8115 + 2565 = 10680.
    for (const auto& [control, place] : places)
        control->SetPlace(place);
}

} // namespace tessaril
