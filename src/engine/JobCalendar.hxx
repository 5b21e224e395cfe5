// The job calendar: the Jobs window's job list and today's plan, which is only the job that
// runs next today (nextjob) and its time (nextjobtime). It is never updated piece by piece:
// every change of the job table or of the day asks for a reload, and the next scheduler pass
// rebuilds it whole from the store with LoadJobCalendar.
#pragma once

#include "platform/Clock.hxx"
#include "platform/EventLoop.hxx"
#include "platform/Screen.hxx"
#include "store/Store.hxx"
#include "windows/state/MainWindows.hxx"

namespace tessaril
{

class JobCalendar
{
public:
    // The tick timer may be set later (SetTickTimer); while there is none, loads neither stop
    // nor start one.
    JobCalendar(Store& store, Clock& clock, MainWindows& windows, Screen& screen,
                Timer* tick = nullptr);

    void SetTickTimer(Timer* tick) { tick_ = tick; }

    // Places the Jobs window, reads the jobs switch, rebuilds the job list and chooses the next
    // job of today. The tick timer is stopped for the whole load and started again at its end.
    void LoadJobCalendar();

    // Sets the reload request; the next scheduler pass runs LoadJobCalendar.
    void RequestReload();

    // The status line of the three main windows and the tray menu's mnudis caption.
    void UpdateStatusLine();

    // The user clicked entry index of the job list: shows that job's schedule in
    // lbljobdatetime (only while the list shows names).
    void JobListClick(int index);

private:
    void PlaceJobsWindow();
    void ReadJobsSwitch();
    void Finish();

    Store& store_;
    Clock& clock_;
    MainWindows& windows_;
    Screen& screen_;
    Timer* tick_;
};

} // namespace tessaril
