// The job calendar: the Jobs window's job list and today's plan, which is only the job that
// runs next today (nextjob) and its time (nextjobtime). It is never updated piece by piece:
// every change of the job table or of the day asks for a reload, and the next scheduler pass
// rebuilds it whole from the store with LoadJobCalendar.
#pragma once

#include "platform/Clock.hxx"
#include "platform/EventLoop.hxx"
#include "platform/Screen.hxx"
#include "store/Store.hxx"
#include "windowstate/MainWindows.hxx"

#include <set>
#include <utility>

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

    // A job has fired for this time of this day. That due moment is never planned again: a
    // clock set back over it (the end of daylight saving, a manual change, a date set back)
    // would otherwise show the same time once more and run the job twice. Kept in memory for
    // the last few days only.
    void NoteFired(const Date& day, TimeOfDay time);

private:
    void PlaceJobsWindow();
    void ReadJobsSwitch();
    void Finish();

    Store& store_;
    Clock& clock_;
    MainWindows& windows_;
    Screen& screen_;
    Timer* tick_;
    // Due moments already fired: (day number, second of the day).
    std::set<std::pair<long long, int>> fired_;
};

} // namespace tessaril
