// Running one stored job at once: its player, switch, option, interval, file and list tasks in
// their fixed order, or live-feed mode, or the start of the shutdown countdown. A missing player,
// an unreadable list file or a failed store write leaves that task undone and the rest goes on,
// unreported. A file or playlist the player refuses (one that does not exist, one it may not
// read) fails the run, and Failure tells why; a path with control characters is refused before
// the player is asked, and its task (with the clearing in front of it) is not done, so the
// programme plays on. The pauses process events, so the scheduler tick and clicks may run in the
// middle of a job. User-interface thread only.
#pragma once

#include "events/ProgramEvents.hxx"
#include "jobs/LiveFeed.hxx"
#include "jobs/Switches.hxx"
#include "log/EventLog.hxx"
#include "platform/Clock.hxx"
#include "platform/Dialogs.hxx"
#include "platform/EventLoop.hxx"
#include "player/Player.hxx"
#include "rotation/ListFiles.hxx"
#include "rotation/NextItem.hxx"
#include "store/Store.hxx"
#include "windowstate/MainWindows.hxx"

#include <string>

namespace tessaril
{

class JobExecution
{
public:
    // shutdown_timer is the shutdown countdown timer (tmrshutdown); its owner counts down and
    // shuts the computer down, this class only starts it.
    JobExecution(Store& store, Clock& clock, EventLoop& loop, Player& player, MainWindows& windows,
                 Dialogs& dialogs, Switches& switches, LiveFeed& live_feed, NextItem& next_item,
                 ListFiles& list_files, Timer& shutdown_timer);

    // Runs the tasks of job n (1 .. jobno). file_task_done: the caller has already cleared the
    // playlist and added the job's file (a cued job whose song on air has just ended).
    // True after a normal or live-feed job; false after a shutdown job, for a negative n, and
    // after a job whose file or playlist was refused.
    // A fixed-date job is removed from the table afterwards unless nodelete says otherwise;
    // the reload request is the caller's business.
    bool RunJob(int n, bool file_task_done);

    // The Jobs window's "Run job" button: runs the selected job after asking, logs the run as
    // the scheduler logs a job's (logevents), with " (by hand)" after the job's name, then asks
    // for the job list to be rebuilt. Does nothing while a job runs or waits for its cue (Label3
    // shown).
    void RunJobCommand();

    // Where RunJobCommand logs its runs; without it they are not logged.
    void SetEventLog(EventLog& log) { log_ = &log; }
    // Where RunJobCommand tells its runs (the scheduler tells those it runs itself).
    void SetEvents(const ProgramEvents* events) { events_ = events; }
    // Why the last run failed, for the event log: each refused file and the player's words
    // ("No such song: /music/news.mp3"); "" when nothing was refused.
    const std::string& Failure() const { return failure_; }

private:
    // Gives the player one file or playlist; false, with the refusal noted, when it was not
    // taken.
    bool Add(const std::string& path);
    void Refused(const AddRefusal& refusal);

    Store& store_;
    Clock& clock_;
    EventLoop& loop_;
    Player& player_;
    MainWindows& windows_;
    Dialogs& dialogs_;
    Switches& switches_;
    LiveFeed& live_feed_;
    NextItem& next_item_;
    ListFiles& list_files_;
    Timer& shutdown_timer_;
    EventLog* log_ = nullptr;
    const ProgramEvents* events_ = nullptr;
    std::string failure_;
};

} // namespace tessaril
