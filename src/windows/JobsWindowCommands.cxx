/*
 * Passes the Jobs window's commands on to the job editor and the job table. Editing works on the
 * list's current line, deleting on all selected lines after a confirmation. Deletion runs in one
 * transaction, and the list is reloaded afterwards.
 */
#include "windows/JobsWindowCommands.hxx"

#include "base/Text.hxx"
#include "store/JobTable.hxx"
#include "windows/SelectionText.hxx"

#include <string>

namespace tessaril
{

JobsWindowCommands::JobsWindowCommands(Store& store, Clock& clock, Dialogs& dialogs,
                                       MainWindows& windows, JobEditor& editor)
    : store_(store), clock_(clock), dialogs_(dialogs), windows_(windows), editor_(editor)
{
}

void JobsWindowCommands::NewJob()
{
    editor_.OpenNewJob();
}

// The button and the menu share this and differ only in the wording of the message.
void JobsWindowCommands::EditCurrent(const std::string& text, const std::string& title)
{
    const ListBox& list = windows_.jobs.List1;
    if (list.Current() < 0) {
        dialogs_.MessageBox(text, title, BoxIcon::Information, BoxButtons::Ok);
        return;
    }
    editor_.OpenJobEditor(list.Current());
}

void JobsWindowCommands::EditJobButton()
{
    EditCurrent("You must select a job first !", "Edit Job");
}

void JobsWindowCommands::EditJobMenu()
{
    EditCurrent("Select a job first !", "Edit job");
}

void JobsWindowCommands::EditJobDoubleClick()
{
    // With no current line the index is negative and the editor ignores it, so a double click on
    // nothing brings no message.
    editor_.OpenJobEditor(windows_.jobs.List1.Current());
}

void JobsWindowCommands::DeleteJobs()
{
    JobsWindowState& jobs = windows_.jobs;
    const SelectedLines selected = DescribeSelection(jobs.List1);
    if (selected.positions.empty()) {
        dialogs_.MessageBox("You must select a job first.", "Delete Job(s)", BoxIcon::Information,
                            BoxButtons::Ok);
        return;
    }
    const std::string word = selected.positions.size() == 1 ? "job " : "jobs ";
    if (dialogs_.MessageBox("Are you sure you want to delete " + word + selected.numbers + " ?",
                            "Delete Job(s)", BoxIcon::Question,
                            BoxButtons::YesNo) != BoxAnswer::Yes)
        return;

    jobs.lblwait_geometry.left = JobsWindowState::kBusyNoticeLeft;
    jobs.lblwait_geometry.top = JobsWindowState::kBusyNoticeTop;
    jobs.lblwait.SetText("Deleting jobs ...");
    jobs.lblwait.SetVisible(true);
    {
        // All of them or none, whatever happens on the way.
        Transaction transaction(store_);
        // One reading of the clock serves the whole batch.
        const DateTime now = clock_.Now();
        // Works from the back of the list, so that removing one job cannot shift a position still
        // to be handled. The namespace is spelled out because this method hides the function of
        // the same name.
        for (auto p = selected.positions.rbegin(); p != selected.positions.rend(); ++p)
            tessaril::DeleteJobs(store_, *p, now);
        transaction.Commit();
    }
    jobs.lblwait.SetVisible(false);
    RequestReload(windows_);
}

} // namespace tessaril
