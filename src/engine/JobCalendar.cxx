#include "engine/JobCalendar.hxx"

#include "base/Text.hxx"
#include "base/Time.hxx"
#include "engine/Notices.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/RootKeys.hxx"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

namespace
{

constexpr Root kLm = Root::LocalMachine;

bool ShowsNames(Store& store)
{
    return Lower(store.ReadValue(kLm, keys::kTessaril, keys::root::kShownames, "yes")) == "yes";
}

// A stored time is shown as "HH:mm:ss" when it reads as one, else as it is stored.
std::string TimeText(const std::optional<TimeOfDay>& time, const std::string& stored)
{
    return time ? FormatTime(*time) : stored;
}

} // namespace

JobCalendar::JobCalendar(Store& store, Clock& clock, MainWindows& windows, Screen& screen,
                         Timer* tick)
    : store_(store), clock_(clock), windows_(windows), screen_(screen), tick_(tick)
{
}

void JobCalendar::RequestReload()
{
    tessaril::RequestReload(windows_);
}

void JobCalendar::UpdateStatusLine()
{
    tessaril::UpdateStatusLine(windows_);
}

void JobCalendar::PlaceJobsWindow()
{
    WindowGeometry& g = windows_.jobs.geometry;
    if (g.minimized)
        return;
    g.width = kMainWindowWidth;
    g.height = kMainWindowHeight;

    const ScreenSize screen = screen_.SizeTwips();
    const double centre_top = (screen.height - g.height) / 2;
    const double centre_left = (screen.width - g.width) / 2;
    double top = LeadingNumber(store_.ReadValue(
        kLm, keys::kWindowPosition, keys::window_position::kTop, NumberText(centre_top)));
    double left = LeadingNumber(store_.ReadValue(
        kLm, keys::kWindowPosition, keys::window_position::kLeft, NumberText(centre_left)));
    if (top > screen.height || top < 0)
        top = centre_top;
    if (left > screen.width || left < 0)
        left = centre_left;
    g.left = left;
    g.top = top;
}

void JobCalendar::ReadJobsSwitch()
{
    const std::string enabled = store_.ReadValue(kLm, keys::kJobs, keys::jobs::kEnabled, "yes");
    JobsWindowState& jobs = windows_.jobs;
    jobs.enabjobs.SetText(enabled);
    if (enabled == "yes") {
        jobs.enabjobs.SetText("");
        windows_.SetOnAll(&MainWindowState::Command3, "Jobs : ON");
    } else if (enabled == "no") {
        jobs.enabjobs.SetText("stop");
        windows_.SetOnAll(&MainWindowState::Command3, "Jobs : OFF");
    }
    // Any other text stays in enabjobs as read; the tick only stops on "stop", and the
    // buttons keep what they showed.
}

void JobCalendar::Finish()
{
    if (tick_ != nullptr)
        tick_->Start();
}

void JobCalendar::LoadJobCalendar()
{
    JobsWindowState& jobs = windows_.jobs;

    // The notification-area icon record needs no filling here: the tray adapter owns the icon.
    PlaceJobsWindow();

    // No pass may see a half-built list or plan.
    if (tick_ != nullptr)
        tick_->Stop();

    jobs.lblwait.SetVisible(false);
    jobs.cancelshutdown.SetVisible(false);

    jobs.List1.Clear();
    // An insert waiting for its cue tells the song's end by the line on air differing from the
    // one saved here; emptied, any line would differ, and the insert would be given up while
    // the song still plays, though logged as made. Rebuilds come at every midnight.
    if (!InsertCueWaitUnderWay(windows_))
        jobs.lbltitle.SetText("");
    jobs.lbljobdatetime.SetText("");
    jobs.reset.SetText("");
    jobs.nextjob.SetText("");
    jobs.nextjobtime.SetText("");

    ReadJobsSwitch();

    const bool show_names = ShowsNames(store_);
    UpdateStatusLine();

    // Only a count that reads as 0 means an empty table; a negative or fractional one simply
    // lists nothing and plans nothing.
    const long long count = JobCount(store_);
    if (LeadingNumber(store_.ReadValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno, "0")) ==
        0) {
        jobs.lblnextjob.SetText("No jobs to load.");
        ClearCountdown(jobs);
        jobs.lbljobdatetime.SetText("");
        Finish();
        return;
    }

    const DateTime now_full = clock_.Now();
    const Date today = now_full.date;
    const TimeOfDay now = now_full.time;

    // Every time later than now is a candidate, up to 23:59:59 itself; a bound of 23:59:59
    // would lose a job at 23:59:59 on a day whose only rebuild comes at midnight.
    int best = kSecondsPerDay;
    std::optional<TimeOfDay> next_time;
    long long next_job = 0;

    // One snapshot for the whole table: the reads are many and each costs far less inside one
    // transaction than on its own. It only reads, so a store tool writing at the same time
    // does not make the load wait.
    ReadTransaction snapshot(store_);
    static constexpr std::string_view kNames[] = {keys::job::kJobdate, keys::job::kJobtime,
                                                  keys::job::kJobname};
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count <= 0 ? 0 : count < 100000 ? count : 100000));
    for (long long n = 1; n <= count; ++n) {
        const std::string key = keys::JobKey(n);
        const std::string default_name = "Job " + std::to_string(n);
        const std::string_view fallbacks[] = {"", "", default_name};
        std::vector<std::string> values = store_.ReadValues(kLm, key, kNames, fallbacks);
        const std::string& jobdate = values[0];
        const std::string& jobtime = values[1];
        // A job without a schedule ends the table for the calendar: it and the jobs after it
        // are neither listed nor planned.
        if (jobdate.empty() || jobtime.empty())
            break;

        const Schedule schedule = ReadSchedule(jobdate);
        // A time that does not read as a time of day never runs: it is listed as stored.
        const std::optional<TimeOfDay> time = ParseTime(jobtime);
        if (time && RunsOn(schedule, today) && *time > now &&
            !fired_.contains({today.DayNumber(), time->seconds})) {
            const int r = time->seconds - now.seconds;
            if (r < best) {
                best = r;
                next_job = n;
                next_time = time;
            }
        }

        const std::string name = CutWithDots(values[2], 35, 32);
        std::string line = std::to_string(n) + ". ";
        if (show_names) {
            line += name;
            line += " at ";
            line += TimeText(time, jobtime);
            line += jobdate.front() == 'd' ? " [D]" : jobdate.front() == 'w' ? " [W]" : " [F]";
        } else {
            switch (schedule.kind) {
            case ScheduleKind::Daily:
                line += "Runs daily";
                break;
            case ScheduleKind::Weekly:
                line += "Runs every " + WeeklyDaysText(jobdate, 25);
                break;
            case ScheduleKind::Fixed:
                line += "Runs on " + jobdate;
                break;
            case ScheduleKind::None:
                line += jobdate;
                break;
            }
            line += " at ";
            line += TimeText(time, jobtime);
        }
        lines.push_back(std::move(line));
    }
    jobs.List1.SetLines(std::move(lines));

    if (next_job > 0) {
        jobs.nextjob.SetText(std::to_string(next_job));
        jobs.nextjobtime.SetText(FormatTime(*next_time));
    } else {
        jobs.nextjob.SetText("0");
        jobs.lblnextjob.SetText("No jobs to run today.");
        ClearCountdown(jobs);
    }
    Finish();
}

void JobCalendar::NoteFired(const Date& day, TimeOfDay time)
{
    // Only a clock set back can bring a fired moment round again, and no one sets it back by
    // days; older entries would only grow the set.
    constexpr long long kDaysKept = 2;
    const long long day_number = day.DayNumber();
    fired_.erase(fired_.begin(), fired_.lower_bound({day_number - kDaysKept, 0}));
    fired_.insert({day_number, time.seconds});
}

void JobCalendar::JobListClick(int index)
{
    if (index < 0)
        return;
    if (Lower(store_.ReadValue(kLm, keys::kTessaril, keys::root::kShownames, "yes")) == "no")
        return;
    const long long n = static_cast<long long>(index) + 1;
    const std::string key = keys::JobKey(n);
    const std::string jobdate = store_.ReadValue(kLm, key, keys::job::kJobdate, "");
    const std::string jobtime = store_.ReadValue(kLm, key, keys::job::kJobtime, "");
    if (jobdate.empty() || jobtime.empty())
        return;

    const std::string t = TimeText(ParseTime(jobtime), jobtime);
    const std::string job = "Job " + std::to_string(n);
    const Schedule schedule = ReadSchedule(jobdate);
    switch (schedule.kind) {
    case ScheduleKind::Daily:
        windows_.jobs.lbljobdatetime.SetText(job + " is scheduled to run daily, at " + t);
        break;
    case ScheduleKind::Weekly:
        windows_.jobs.lbljobdatetime.SetText(job + "  is scheduled to run every " +
                                             WeeklyDaysText(jobdate, 50) + ", at " + t);
        break;
    case ScheduleKind::Fixed:
        windows_.jobs.lbljobdatetime.SetText(job + "  is scheduled to run on " +
                                             FormatLongDate(schedule.date) + " at " + t);
        break;
    case ScheduleKind::None:
        break;
    }
}

} // namespace tessaril
