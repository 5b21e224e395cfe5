/*
 * Loads a job table through JobCalendar from a real SQLite store in a temporary folder, under a
 * virtual clock, and checks what the load leaves in the window state objects. A typical case
 * resets the fixture, writes raw job values and a job count into the store, calls LoadJobCalendar,
 * then reads back the list lines, the planned job's number and time, and the labels. Reset
 * replaces the store, clock, windows and calendar, so it has to come before the case's own writes,
 * and references into windows_ do not survive it.
 */
#include "engine/JobCalendar.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/RootKeys.hxx"
#include "store/SqliteStore.hxx"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
constexpr auto LM = Root::LocalMachine;

// 5 March 2010 is a Friday.
constexpr Date kFriday{2010, 3, 5};
// Four days after kFriday, so a schedule of "Monday Friday" does not fall on it.
constexpr Date kTuesday{2010, 3, 9};

DateTime At(Date d, int h, int m, int s, int ms = 0)
{
    return {d, TimeOfDay::Hms(h, m, s), ms};
}

// Remembers what was done to it, to check the tick is stopped while the calendar loads.
class RecordingTimer final : public Timer
{
public:
    void Start() override
    {
        calls.push_back("start");
        active_ = true;
    }
    void Stop() override
    {
        calls.push_back("stop");
        active_ = false;
    }
    bool Active() const override { return active_; }
    void SetInterval(double ms) override { interval_ = ms; }
    double Interval() const override { return interval_; }
    void SetSingleShot(bool) override {}

    std::vector<std::string> calls;

private:
    // Starts as running, so a load has a live tick to stop.
    bool active_ = true;
    double interval_ = 100;
};

// One table row as raw store text, so malformed values can be written too. A null field leaves the
// value out of the store altogether, which is how missing values are tested. The pointers are
// borrowed, so strings behind them must outlive the row.
struct StoredJob {
    const char* jobdate; // nullptr: not stored
    const char* jobtime;
    const char* jobname;
};

class JobCalendarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable
        // string, and it holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "tessaril-calendar-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        Reset(At(kFriday, 9, 0, 0));
    }
    void TearDown() override
    {
        // The store goes before the folder that holds its database file.
        store_.reset();
        fs::remove_all(dir_);
    }

    // A fresh store, windows and clock for one case.
    void Reset(const DateTime& now)
    {
        // The calendar works on the store, clock and windows it was built with, so it goes first
        // and is rebuilt last, once their replacements exist.
        calendar_.reset();
        store_.reset();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        auto opened = SqliteStore::Open((dir_ / "store.db").string());
        ASSERT_TRUE(opened) << opened.error;
        store_ = std::move(opened.store);
        time_ = std::make_unique<VirtualTime>(now);
        windows_ = std::make_unique<MainWindows>();
        // Assigning a new value clears the recorded calls but keeps the object's address, which is
        // what the calendar is given below.
        timer_ = RecordingTimer();
        calendar_ = std::make_unique<JobCalendar>(*store_, *time_, *windows_, screen_, &timer_);
    }

    // Writes the jobs under keys numbered from 1, then the count. Without jobno the count is the
    // number of rows; passing it lets the count disagree with what is stored. Values already in
    // the store are overwritten but never deleted, so a null field does not erase one from an
    // earlier call.
    void StoreJobs(const std::vector<StoredJob>& jobs, const char* jobno = nullptr)
    {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const std::string key = keys::JobKey(static_cast<long long>(i) + 1);
            if (jobs[i].jobdate)
                store_->WriteValue(LM, key, keys::job::kJobdate, jobs[i].jobdate);
            if (jobs[i].jobtime)
                store_->WriteValue(LM, key, keys::job::kJobtime, jobs[i].jobtime);
            if (jobs[i].jobname)
                store_->WriteValue(LM, key, keys::job::kJobname, jobs[i].jobname);
        }
        store_->WriteValue(LM, keys::kJobs, keys::jobs::kJobno,
                           jobno ? jobno : std::to_string(jobs.size()));
    }
    void Set(std::string_view key, std::string_view name, std::string_view text)
    {
        store_->WriteValue(LM, key, name, text);
    }

    fs::path dir_;
    std::unique_ptr<SqliteStore> store_;
    std::unique_ptr<VirtualTime> time_;
    std::unique_ptr<MainWindows> windows_;
    // In twips: at 15 twips to the pixel this is 1920 x 1080.
    FixedScreen screen_{{28800, 16200}};
    RecordingTimer timer_;
    // Declared last so that it is destroyed before the timer and the windows it points to.
    std::unique_ptr<JobCalendar> calendar_;
};

TEST_F(JobCalendarTest, PlansTheSoonestJobOfToday)
{
    // These strings must outlive the case table, which keeps only their c_str() pointers. 40
    // characters are cut to 32 plus three dots, 35 in all, while a name of exactly 35 stays whole.
    const std::string name40(40, 'n');
    const std::string name35(35, 'm');
    // An expected nextjob of "0" with an empty time means nothing is left to run today. In the
    // first case it is 09:00:00, so Job 1 at 08:00:00 is past, and Jobs 2 and 5 tie at 10:00:00,
    // which goes to 2. In the second it is 10:00:00.900: the job of 10:00:00 is over, but the one
    // at 10:00:01 still counts. A row without its date or time ends the table, so a valid Job 3
    // behind a broken Job 2 is neither listed nor planned.
    const struct {
        const char* what;
        DateTime now;
        std::vector<StoredJob> jobs;
        const char* nextjob;
        const char* nextjobtime;
        std::vector<std::string> lines;
    } cases[] = {
        {"two jobs at the same time: the lower number",
         At(kFriday, 9, 0, 0),
         {{"d", "08:00:00", "Early"},
          {"d", "10:00:00", "Two"},
          {"d", "11:00:00", "Three"},
          {"d", "12:00:00", "Four"},
          {"d", "10:00:00", "Five"}},
         "2",
         "10:00:00",
         {"1. Early at 08:00:00 [D]", "2. Two at 10:00:00 [D]", "3. Three at 11:00:00 [D]",
          "4. Four at 12:00:00 [D]", "5. Five at 10:00:00 [D]"}},
        {"a job at the current second is not chosen",
         At(kFriday, 10, 0, 0, 900),
         {{"d", "10:00:00", "Now"}, {"d", "10:00:01", "Next"}},
         "2",
         "10:00:01",
         {"1. Now at 10:00:00 [D]", "2. Next at 10:00:01 [D]"}},
        {"every job of today already past",
         At(kFriday, 20, 0, 0),
         {{"d", "08:00:00", "A"}, {"05 March 2010", "19:59:59", "B"}},
         "0",
         "",
         {"1. A at 08:00:00 [D]", "2. B at 19:59:59 [F]"}},
        {"Job2 without jobtime in a table of 3 ends the table",
         At(kFriday, 9, 0, 0),
         {{"d", "08:00:00", "One"}, {"d", nullptr, "Two"}, {"d", "10:00:00", "Three"}},
         "0",
         "",
         {"1. One at 08:00:00 [D]"}},
        {"Job1 without jobdate lists nothing",
         At(kFriday, 9, 0, 0),
         {{nullptr, "10:00:00", "One"}, {"d", "10:00:00", "Two"}},
         "0",
         "",
         {}},
        {"a weekly job on its day",
         At(kFriday, 9, 0, 0),
         {{"w  Monday Friday", "10:00:00", "Weekly"}},
         "1",
         "10:00:00",
         {"1. Weekly at 10:00:00 [W]"}},
        {"a weekly job off its day",
         At(kTuesday, 9, 0, 0),
         {{"w  Monday Friday", "10:00:00", "Weekly"}, {"d", "11:00:00", "Daily"}},
         "2",
         "11:00:00",
         {"1. Weekly at 10:00:00 [W]", "2. Daily at 11:00:00 [D]"}},
        {"a fixed date of yesterday, and one of today",
         At(kFriday, 9, 0, 0),
         {{"04 March 2010", "10:00:00", "Yesterday"}, {"05 March 2010", "11:00:00", "Today"}},
         "2",
         "11:00:00",
         {"1. Yesterday at 10:00:00 [F]", "2. Today at 11:00:00 [F]"}},
        {"a job at 23:59:59 seen from 00:00:00",
         At(kFriday, 0, 0, 0),
         {{"d", "23:59:59", "Last"}},
         "1",
         "23:59:59",
         {"1. Last at 23:59:59 [D]"}},
        {"names cut after 35 characters; missing names",
         At(kFriday, 9, 0, 0),
         {{"d", "08:00:00", name40.c_str()},
          {"d", "08:00:00", name35.c_str()},
          {"d", "08:00:00", nullptr}},
         "0",
         "",
         {"1. " + name40.substr(0, 32) + "... at 08:00:00 [D]", "2. " + name35 + " at 08:00:00 [D]",
          "3. Job 3 at 08:00:00 [D]"}},
        {"a time that is no time of day is listed as stored, never planned",
         At(kFriday, 9, 0, 0),
         {{"d", "noon", "A"}, {"d", "24:00:00", "B"}, {"d", "7:5:0", "C"}, {"d", "11:00:00", "D"}},
         "4",
         "11:00:00",
         {"1. A at noon [D]", "2. B at 24:00:00 [D]", "3. C at 07:05:00 [D]",
          "4. D at 11:00:00 [D]"}},
        {"a schedule of no kind is listed, never planned",
         At(kFriday, 9, 0, 0),
         {{"xyz", "10:00:00", "Odd"}, {"31 February 2010", "10:00:00", "Bad date"}},
         "0",
         "",
         {"1. Odd at 10:00:00 [F]", "2. Bad date at 10:00:00 [F]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(c.now);
        StoreJobs(c.jobs);
        calendar_->LoadJobCalendar();
        const JobsWindowState& jobs = windows_->jobs;
        EXPECT_EQ(jobs.nextjob.Text(), c.nextjob);
        EXPECT_EQ(jobs.nextjobtime.Text(), c.nextjobtime);
        EXPECT_EQ(jobs.List1.Lines(), c.lines);
        if (std::string(c.nextjob) == "0") {
            EXPECT_EQ(jobs.lblnextjob.Text(), "No jobs to run today.");
            EXPECT_EQ(jobs.lblcountdown.Text(), "");
        } else {
            // The tick writes these on its next pass.
            EXPECT_EQ(jobs.lblnextjob.Text(), "Next job to be run :");
            // The 5 is not the planned job: the text is the same whether job 1, 2 or 4 was
            // planned.
            EXPECT_EQ(jobs.lblcountdown.Text(), "Running job 5 in :");
        }
        // One stop and one start, in that order: the tick cannot run in the middle of a load and
        // is running again after it.
        EXPECT_EQ(timer_.calls, (std::vector<std::string>{"stop", "start"}));
    }
}

TEST_F(JobCalendarTest, ListsSchedulesWhenNamesAreOff)
{
    // Capitalised on purpose: this switch is read without regard to case, unlike the jobs switch.
    Set(keys::kTessaril, keys::root::kShownames, "No");
    StoreJobs({{"d", "07:00:00", "News"},
               {"w  Monday Tuesday Wednesday Thursday Friday Saturday Sunday", "18:30:00", "All"},
               {"w  Monday Friday", "18:30:00", "Two"},
               {"05 March 2010", "09:15:00", "Fixed"},
               {"xyz", "09:00:00", "Odd"}});
    calendar_->LoadJobCalendar();
    // Day names come out in lower case, and a long schedule is cut with three dots as a long name
    // is. A schedule of no known kind is shown as stored, without "Runs".
    EXPECT_EQ(
        windows_->jobs.List1.Lines(),
        (std::vector<std::string>{"1. Runs daily at 07:00:00",
                                  "2. Runs every monday, tuesday, wednesda... at 18:30:00",
                                  "3. Runs every monday, friday at 18:30:00",
                                  "4. Runs on 05 March 2010 at 09:15:00", "5. xyz at 09:00:00"}));
    // At 09:00:00 on the Friday, 07:00:00 is past and "xyz" is never planned, so the fixed date's
    // 09:15:00 comes before both jobs at 18:30:00.
    EXPECT_EQ(windows_->jobs.nextjob.Text(), "4");
}

// A count that is missing, zero or not a number takes the early way out: nextjob ends up empty,
// not "0", and the label says there is nothing to load.
TEST_F(JobCalendarTest, AnEmptyTableHasNothingToLoad)
{
    for (const char* jobno : {static_cast<const char*>(nullptr), "0", "abc"}) {
        SCOPED_TRACE(jobno ? jobno : "missing");
        Reset(At(kFriday, 9, 0, 0));
        // For "0" and "abc" a complete job is stored as well, to show that the count decides and
        // not the rows present.
        if (jobno)
            StoreJobs({{"d", "10:00:00", "Left over"}}, jobno);
        // Leftovers of an earlier load, so the checks below prove that they are cleared rather
        // than never set.
        windows_->jobs.List1.SetLines({"1. old"});
        windows_->jobs.nextjob.SetText("1");
        calendar_->LoadJobCalendar();
        const JobsWindowState& jobs = windows_->jobs;
        EXPECT_EQ(jobs.List1.Count(), 0);
        EXPECT_EQ(jobs.lblnextjob.Text(), "No jobs to load.");
        EXPECT_EQ(jobs.lblcountdown.Text(), "");
        EXPECT_EQ(jobs.nextjob.Text(), "");
        EXPECT_EQ(timer_.calls, (std::vector<std::string>{"stop", "start"}));
    }
}

// Neither value is zero, so the load does not stop early as it does for an empty table. It goes
// on, but the count does not reach Job 1, and the result is that of a day with nothing left:
// nextjob "0".
TEST_F(JobCalendarTest, ACountBelowOneListsAndPlansNothing)
{
    for (const char* jobno : {"-2", "0.5"}) {
        SCOPED_TRACE(jobno);
        Reset(At(kFriday, 9, 0, 0));
        StoreJobs({{"d", "10:00:00", "Left over"}}, jobno);
        calendar_->LoadJobCalendar();
        const JobsWindowState& jobs = windows_->jobs;
        EXPECT_EQ(jobs.List1.Count(), 0);
        EXPECT_EQ(jobs.lblnextjob.Text(), "No jobs to run today.");
        EXPECT_EQ(jobs.nextjob.Text(), "0");
    }
}

TEST_F(JobCalendarTest, EveryLoadStartsFromScratch)
{
    // This reference stays good because the test does not call Reset again.
    JobsWindowState& jobs = windows_->jobs;
    jobs.reset.SetText("reset");
    jobs.lbltitle.SetText("Saved title");
    jobs.lbljobdatetime.SetText("Job 9 is scheduled to run daily, at 10:00:00");
    jobs.lblwait.SetVisible(true);
    jobs.cancelshutdown.SetVisible(true);
    jobs.List1.SetLines({"1. a", "2. b", "3. c"});
    // The third row is selected and the new list has only one, so a selection that was kept would
    // point past its end.
    jobs.List1.SetSelected(2, true);
    StoreJobs({{"d", "10:00:00", "Only"}});

    calendar_->LoadJobCalendar();

    EXPECT_EQ(jobs.reset.Text(), "");
    EXPECT_EQ(jobs.lbltitle.Text(), "");
    EXPECT_EQ(jobs.lbljobdatetime.Text(), "");
    EXPECT_FALSE(jobs.lblwait.Visible());
    EXPECT_FALSE(jobs.cancelshutdown.Visible());
    EXPECT_EQ(jobs.List1.Lines(), std::vector<std::string>{"1. Only at 10:00:00 [D]"});
    EXPECT_TRUE(jobs.List1.SelectedIndexes().empty());
    EXPECT_EQ(jobs.lbljobstatus.Text(), "Jobs: ON | Jingles: ON | Heavy Rotation: ON");
    EXPECT_EQ(windows_->tray.mnudis.Text(), "&Disable Scheduler");

    // A reload request is consumed by the next load, which sees the table as it is then.
    calendar_->RequestReload();
    EXPECT_EQ(jobs.reset.Text(), "reset");
    // Job 1 is rewritten unchanged and Job 2 added, raising the count to 2. At 09:00:00 the new
    // 09:30:00 job is the sooner one, so the plan moves from 1 to 2.
    StoreJobs({{"d", "10:00:00", "Only"}, {"d", "09:30:00", "Sooner"}});
    calendar_->LoadJobCalendar();
    EXPECT_EQ(jobs.reset.Text(), "");
    EXPECT_EQ(jobs.nextjob.Text(), "2");
    EXPECT_EQ(jobs.List1.Count(), 2);
}

// The switch is compared exactly: "yes" or a missing value gives an empty enabjobs, "no" gives
// "stop", and other text such as "YES" is carried over as it is, leaving the jobs part of the
// status line blank.
TEST_F(JobCalendarTest, ReadsTheJobsSwitch)
{
    static const struct {
        const char* enabled; // nullptr: missing
        const char* enabjobs;
        const char* caption; // of the three jobs buttons
        const char* status;
    } cases[] = {
        {nullptr, "", "Jobs : ON", "Jobs: ON | Jingles: ON | Heavy Rotation: ON"},
        {"yes", "", "Jobs : ON", "Jobs: ON | Jingles: ON | Heavy Rotation: ON"},
        {"no", "stop", "Jobs : OFF", "Jobs: OFF | Jingles: ON | Heavy Rotation: ON"},
        // Kept as read, the buttons keep what they showed; the tick still runs jobs.
        {"YES", "YES", "Jobs : ???", "Jobs:  | Jingles: ON | Heavy Rotation: ON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enabled ? c.enabled : "missing");
        Reset(At(kFriday, 9, 0, 0));
        if (c.enabled)
            Set(keys::kJobs, keys::jobs::kEnabled, c.enabled);
        // A marker that no load writes, so a caption left alone can be told from one set to ON or
        // OFF.
        windows_->SetOnAll(&MainWindowState::Command3, "Jobs : ???");
        calendar_->LoadJobCalendar();
        EXPECT_EQ(windows_->jobs.enabjobs.Text(), c.enabjobs);
        for (MainWindowState* m : windows_->Main()) {
            EXPECT_EQ(m->Command3.Text(), c.caption) << m->Name();
            EXPECT_EQ(m->lbljobstatus.Text(), c.status) << m->Name();
        }
    }
}

TEST_F(JobCalendarTest, PutsTheJobsWindowAtItsStoredPlace)
{
    // Screen 28800 x 16200 twips; the window 10815 x 7995: centred at (8992.5, 4102.5).
    static const struct {
        const char* top; // nullptr: missing
        const char* left;
        double want_top;
        double want_left;
    } cases[] = {
        {nullptr, nullptr, 4102.5, 8992.5},
        {"1500", "2000", 1500, 2000},
        {"0", "0", 0, 0},
        {"16200", "28800", 16200, 28800},
        {"-5000", "28801", 4102.5, 8992.5},
        {"16201", "-1", 4102.5, 8992.5},
        {"abc", "1500.5", 0, 1500.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.top ? c.top : "missing") + ", " + (c.left ? c.left : "missing"));
        Reset(At(kFriday, 9, 0, 0));
        if (c.top)
            Set(keys::kWindowPosition, keys::window_position::kTop, c.top);
        if (c.left)
            Set(keys::kWindowPosition, keys::window_position::kLeft, c.left);
        // A place and size that no case expects, so the load has to set all four numbers.
        windows_->jobs.geometry = {100, 100, 500, 500, false};
        calendar_->LoadJobCalendar();
        // The geometry takes left before top, while the case table lists top first.
        EXPECT_EQ(windows_->jobs.geometry,
                  (WindowGeometry{c.want_left, c.want_top, 10815, 7995, false}));
    }

    // A minimized window is neither moved nor resized.
    Reset(At(kFriday, 9, 0, 0));
    Set(keys::kWindowPosition, keys::window_position::kTop, "1500");
    windows_->jobs.geometry = {100, 100, 500, 500, true};
    calendar_->LoadJobCalendar();
    EXPECT_EQ(windows_->jobs.geometry, (WindowGeometry{100, 100, 500, 500, true}));
}

TEST_F(JobCalendarTest, RunsWithoutATickTimer)
{
    // Built without the timer argument, so the load has to manage with no tick to stop or start.
    // It shares the fixture's store and windows.
    JobCalendar calendar(*store_, *time_, *windows_, screen_);
    StoreJobs({{"d", "10:00:00", "Only"}});
    calendar.LoadJobCalendar();
    EXPECT_EQ(windows_->jobs.nextjob.Text(), "1");
}

// The index counts list rows from 0, so row 0 is Job 1. No load comes first: the click reads the
// job from the store itself. An index outside the table, a schedule of no known kind or a missing
// time leaves the label as it was.
TEST_F(JobCalendarTest, TheSelectedJobsScheduleIsShown)
{
    StoreJobs({{"d", "10:00:00", "Daily"},
               {"w  Monday Friday", "18:30:00", "Weekly"},
               {"05 March 2010", "9:15:00", "Fixed"},
               {"xyz", "10:00:00", "Odd"},
               {"d", nullptr, "No time"}});
    static const struct {
        int index;
        const char* shownames; // nullptr: missing
        const char* text;
    } cases[] = {
        {0, nullptr, "Job 1 is scheduled to run daily, at 10:00:00"},
        {1, "yes", "Job 2  is scheduled to run every monday, friday, at 18:30:00"},
        {2, "YES", "Job 3  is scheduled to run on Friday, 05 March 2010 at 09:15:00"},
        {3, nullptr, "unchanged"},
        {4, nullptr, "unchanged"},
        {5, nullptr, "unchanged"},
        {-1, nullptr, "unchanged"},
        {0, "NO", "unchanged"},
        // Only "no" hides the schedule text; the list shows names for "yes" only.
        {0, "maybe", "Job 1 is scheduled to run daily, at 10:00:00"},
    };
    // The cases share one store without a Reset, so shownames is written or deleted each time;
    // otherwise the "NO" of one case would still hide the text in a later one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        if (c.shownames)
            Set(keys::kTessaril, keys::root::kShownames, c.shownames);
        else
            store_->DeleteValue(LM, keys::kTessaril, keys::root::kShownames);
        windows_->jobs.lbljobdatetime.SetText("unchanged");
        calendar_->JobListClick(c.index);
        EXPECT_EQ(windows_->jobs.lbljobdatetime.Text(), c.text);
    }
}

} // namespace
} // namespace tessaril
