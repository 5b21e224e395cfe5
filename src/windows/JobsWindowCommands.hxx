// The Jobs window's commands on its job list that open the job editor or change the table:
// New job, Edit job in its three forms (button, menu item, double click on a line) and Delete
// jobs. Line i of the list is job i + 1. User-interface thread only; nothing here pauses, so
// no scheduler pass sees the table half renumbered.
#pragma once

#include "platform/Clock.hxx"
#include "platform/Dialogs.hxx"
#include "store/Store.hxx"
#include "windows/JobEditor.hxx"
#include "windowstate/MainWindows.hxx"

namespace tessaril
{

class JobsWindowCommands
{
public:
    JobsWindowCommands(Store& store, Clock& clock, Dialogs& dialogs, MainWindows& windows,
                       JobEditor& editor);

    // "New job" and "&New job" (F2).
    void NewJob();
    // "Edit Job": the current line's job, or a box when there is none.
    void EditJobButton();
    // "&Edit job" (Ctrl+E): the same with its own box.
    void EditJobMenu();
    // A double click on a line: that job at once; nothing without a current line.
    void EditJobDoubleClick();
    // "Delete selected job(s)" and "&Delete job" (Del): asks, then removes every selected job
    // from the bottom of the list up, in one store transaction, and asks for a reload.
    void DeleteJobs();

private:
    void EditCurrent(const std::string& text, const std::string& title);

    Store& store_;
    Clock& clock_;
    Dialogs& dialogs_;
    MainWindows& windows_;
    JobEditor& editor_;
};

} // namespace tessaril
