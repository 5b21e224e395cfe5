/*
 * Drives whole scheduler passes on virtual time and checks what they leave in the windows, the
 * simulated player, the event log and the recorded job runs. A case builds a fresh set of parts
 * around one start time, stores jobs or rotation items, starts the tick by loading the job
 * calendar and runs the clock to a chosen moment. Jobs go out through a callback that only records
 * them, so the timing and the cue waits are tested without job execution. Rotation items go
 * through the real insert code to the player. Storing comes before the tick starts, and clearing
 * the player's command list comes before that too, so that the commands seen are the scheduler's
 * own.
 */
#include "engine/SchedulerTick.hxx"

#include "base/Text.hxx"
#include "engine/JobCalendar.hxx"
#include "log/EventLog.hxx"
#include "rotation/InsertPlayback.hxx"
#include "rotation/NextItem.hxx"
#include "rotation/RotationDisplay.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"
#include "store/SqliteStore.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
constexpr auto LM = Root::LocalMachine;
// The expected log lines spell this day out as 05 March 2010, so the two must change together.
// At() puts its times on this day, and a case that crosses midnight has to add the day itself.
constexpr Date kDay{2010, 3, 5};

constexpr DateTime At(int h, int m, int s, int ms = 0)
{
    return {kDay, TimeOfDay::Hms(h, m, s), ms};
}

// The millisecond part is not padded: 10:00:00 and 3 ms gives "10:00:00.3", which is not three
// tenths of a second.
std::string Stamp(const DateTime& t)
{
    return FormatTime(t.time) + "." + std::to_string(t.millisecond);
}

// One call of the run callback. The time is taken as the call comes in, before any pause the case
// asks for, so it tells when the job fired and not when it ended.
struct RunCall {
    int n;
    bool file_task_done;
    DateTime at;
};

// Cases that loop over a table call Build again for each row, which replaces the parts held by
// pointer. Members held by value (dialogs_, random_, screen_, run_pause_ms_, during_run_) keep
// their state from one row to the next.
class SchedulerTickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.Make("tick"));
        dir_ = temp_.Path();
        Build(At(9, 0, 0));
    }
    void TearDown() override
    {
        // The store has to be closed and the parts gone before the folder that holds their files
        // is removed.
        Teardown();
        temp_.Remove();
    }

    // Goes from the users to the used: the scheduler refers to all the other parts, the player's
    // clock reads time_ through a plain pointer, and the store is released last. Resetting an
    // empty pointer does nothing, so the call is also fine before the first Build.
    void Teardown()
    {
        scheduler_.reset();
        log_.reset();
        inserts_.reset();
        next_item_.reset();
        calendar_.reset();
        player_.reset();
        windows_.reset();
        time_.reset();
        store_.reset();
    }

    // A fresh store, player, windows and clock, the tick not yet started.
    void Build(const DateTime& start)
    {
        Teardown();
        // Removing a file that does not exist is no error here, so the first Build passes too.
        // Just the database is removed: tessaril.log is not touched by this function.
        fs::remove_all(dir_ / "store.db");
        fs::create_directories(dir_ / "player");
        fs::create_directories(dir_ / "media");
        store_ = testing::OpenTestStore(dir_ / "store.db");
        ASSERT_NE(store_, nullptr);
        time_ = std::make_unique<VirtualTime>(start);
        windows_ = std::make_unique<MainWindows>();
        VirtualTime* time = time_.get();
        // The player tells time by the same virtual clock, so a song of 25 seconds ends after 25
        // seconds of virtual time, in step with the scheduler's passes.
        player_ = std::make_unique<SimulatedPlayer>(
            [time] { return static_cast<long long>(time->NowMs()); },
            (dir_ / "player").string() + "/");
        calendar_ = std::make_unique<JobCalendar>(*store_, *time_, *windows_, screen_);
        next_item_ = std::make_unique<NextItem>(*store_, *time_, *windows_, random_);
        inserts_ = std::make_unique<InsertPlayback>(*store_, *time_, *player_, dialogs_, *windows_,
                                                    *next_item_,
                                                    [this] { return player_->PlayerFolder(); });
        log_ = std::make_unique<EventLog>(*store_, *time_,
                                          [this] { return (dir_ / "tessaril.log").string(); });
        // The recordings start empty for each build, so counts such as runs_.size() speak of one
        // row of a table. run_pause_ms_ and during_run_ are not cleared here; a case that sets
        // them in a loop has to reset them where the next row must not see them.
        runs_.clear();
        clock_calls_.clear();
        shutdown_running_ = false;
        SchedulerHooks hooks;
        hooks.shutdown_running = [this] { return shutdown_running_; };
        // The clock hook doubles as a pass counter. A pass that returns early, for example after
        // putting an insert off, never gets here and leaves no entry.
        hooks.clock_and_date = [this] { clock_calls_.push_back(time_->Now()); };
        // A stand-in for the now-playing monitor: the line the cue waits read.
        hooks.monitor = [this] {
            // State 1 gives the player's window title and state 3 gives "Paused"; any other state
            // counts as stopped. A cue wait therefore sees a changed line both when the song
            // changes and when the player is paused, and has to tell the two apart.
            const int state = player_->PlayState();
            const std::string line = state == 1   ? player_->PlayerWindowTitle().value_or("")
                                     : state == 3 ? "Paused"
                                                  : "Winamp is stopped.";
            windows_->SetOnAll(&MainWindowState::lblplay, line);
        };
        scheduler_ = std::make_unique<Scheduler>(
            *store_, *time_, *time_, *player_, *windows_, *calendar_, *next_item_, *inserts_, *log_,
            [this](int n, bool done) {
                runs_.push_back({n, done, time_->Now()});
                // Pausing lets virtual time go on while the callback has not returned, so timer
                // passes arrive in the middle of a run, as they would during a long job.
                if (run_pause_ms_ > 0)
                    time_->Pause(run_pause_ms_);
                // Called after the pause and just before the run returns, so a case can change the
                // store between the firing of the job and what the scheduler does afterwards.
                if (during_run_)
                    during_run_(n);
                return true;
            },
            std::move(hooks));
    }

    void Set(std::string_view key, std::string_view name, std::string_view text)
    {
        store_->WriteValue(LM, key, name, text);
    }

    // A daily job; further values as name/value pairs.
    void StoreJob(int n, const char* jobtime, const char* name,
                  std::vector<std::pair<const char*, const char*>> values = {})
    {
        const std::string key = keys::JobKey(n);
        Set(key, keys::job::kJobdate, "d");
        Set(key, keys::job::kJobtime, jobtime);
        Set(key, keys::job::kJobname, name);
        // Written after the three basic values, so a pair with the same name would replace one of
        // them.
        for (const auto& [value_name, text] : values)
            Set(key, value_name, text);
        // The job count only grows: storing job 2 and then job 1 leaves it at 2, and a missing
        // count is read as 0. Job numbers are expected to run from 1 without gaps.
        const long long jobno =
            LeadingInteger(store_->ReadValue(LM, keys::kJobs, keys::jobs::kJobno, "0"));
        Set(keys::kJobs, keys::jobs::kJobno, std::to_string(std::max<long long>(jobno, n)));
    }

    // A real (empty) file the player knows to last that long.
    std::string MediaFile(const std::string& name, double seconds)
    {
        const std::string path = (dir_ / "media" / name).string();
        // The file has to be on disk, not just known to the player: an item whose file is missing
        // is deleted from its list when its turn comes. Where the name is not allowed by the file
        // system the write fails silently, and the caller has to check that the file exists.
        std::ofstream(path).put('\n');
        player_->DeclareFile(path, seconds, "", name);
        return path;
    }

    // Fills a rotation list, shows it, and plans item `next` due at `due`.
    void StoreItems(RotationKind kind, const std::vector<std::string>& paths, const char* next,
                    const char* due)
    {
        const RotationList& list = ListOf(kind);
        // Items are added behind those already stored, so a second call for the same kind would
        // lengthen the list. The window's list is filled from the store afterwards, which keeps
        // the two in agreement.
        for (const std::string& path : paths)
            AppendItem(*store_, list, path);
        RefreshList(*store_, list, windows_->Rotation(kind));
        // The due time does not go to the rotation's own window: both kinds keep theirs on the
        // Jobs window, in lbljngcnt for jingles and lblhvrcnt for songs.
        windows_->Rotation(kind).next_field.SetText(next);
        (kind == RotationKind::Jingles ? windows_->jobs.lbljngcnt : windows_->jobs.lblhvrcnt)
            .SetText(due);
    }

    // A player playing `path` from its start, with `behind` queued after it.
    void PlayerPlays(const std::string& path, const std::vector<std::string>& behind = {})
    {
        player_->UserAdd(path);
        for (const std::string& p : behind)
            player_->UserAdd(p);
        player_->UserPlay();
        // The user's own actions are forgotten here, so that a case can compare the full command
        // list with what the scheduler sent.
        player_->ClearCommands();
    }

    // Loading the calendar plans the next job and also starts Timer1. A job stored after this call
    // needs a reload to be planned at once.
    void StartTick() { calendar_->LoadJobCalendar(); }

    void RunUntil(int h, int m, int s, int ms = 0) { time_->RunUntil(At(h, m, s, ms)); }

    // Gives an empty list while the log file does not exist. The carriage return is cut off so
    // that the same expectations hold whether lines end in CR LF or LF.
    std::vector<std::string> LogLines()
    {
        std::vector<std::string> lines;
        std::ifstream in(dir_ / "tessaril.log");
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // Clock-hook calls, that is, passes that got to the end, inside [from, to).
    int PassesBetween(const DateTime& from, const DateTime& to)
    {
        return static_cast<int>(
            std::count_if(clock_calls_.begin(), clock_calls_.end(),
                          [&](const DateTime& t) { return t >= from && t < to; }));
    }

    testing::TempFolder temp_;
    fs::path dir_;
    std::unique_ptr<SqliteStore> store_;
    std::unique_ptr<VirtualTime> time_;
    std::unique_ptr<MainWindows> windows_;
    std::unique_ptr<SimulatedPlayer> player_;
    FixedScreen screen_;
    std::unique_ptr<JobCalendar> calendar_;
    // A fixed seed makes the choices repeatable from run to run.
    RandomNumbers random_{7};
    std::unique_ptr<NextItem> next_item_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<InsertPlayback> inserts_;
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<Scheduler> scheduler_;

    std::vector<RunCall> runs_;
    double run_pause_ms_ = 0;
    std::function<void(int)> during_run_;
    std::vector<DateTime> clock_calls_;
    // Read by the scheduler through a hook on its passes, so a case can switch the countdown on
    // after the tick has started.
    bool shutdown_running_ = false;
};

// The parts are written without leading zeros and with spaces around the colons. 32767, the
// largest 16-bit value, is 9 hours (32400) with 367 seconds left, which is 6 minutes and 7
// seconds.
TEST(SecondsToTimeTextTest, WritesHoursMinutesSecondsInPlainDecimal)
{
    static constexpr struct {
        std::int16_t seconds;
        const char* text;
    } cases[] = {
        {300, "0 : 5 : 0"},
        {0, "0 : 0 : 0"},
        {3661, "1 : 1 : 1"},
        {32767, "9 : 6 : 7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecondsToTimeText(c.seconds), c.text) << c.seconds;
        // The spaced form must also be readable by ParseTime and give back the same number of
        // seconds.
        const auto parsed = ParseTime(SecondsToTimeText(c.seconds));
        ASSERT_TRUE(parsed) << c.seconds;
        EXPECT_EQ(parsed->seconds, c.seconds);
    }
}

// Starting at 47 ms puts the clock off the grid, so a tick that merely repeated its period would
// be caught by the phase check.
TEST_F(SchedulerTickTest, PassesLandJustAfterTheGridInBothPeriods)
{
    static constexpr struct {
        bool low_cpu;
        int period;
    } cases[] = {{false, 100}, {true, 500}};
    for (const auto& c : cases) {
        Build(At(9, 0, 0, 47));
        scheduler_->SetLowCpu(c.low_cpu);
        StartTick();
        RunUntil(9, 0, 2);
        // A reload restarts the tick from the middle of a pass; it stays on the grid.
        RequestReload(*windows_);
        RunUntil(9, 0, 4);
        // The start lies between grid points and the run ends just before the pass of 9:00:04, so
        // one pass is missing from the full number: 39 instead of 40 at 100 ms, from 0.103 s to
        // 3.903 s, and 7 instead of 8 at 500 ms. The reload at 9:00:02 must neither add nor lose
        // one.
        ASSERT_EQ(static_cast<int>(clock_calls_.size()), 4000 / c.period - 1) << c.period;
        for (const DateTime& t : clock_calls_)
            EXPECT_EQ(t.millisecond % c.period, static_cast<int>(kGridLeadMs))
                << c.period << " " << Stamp(t);
        // The interval still reads as the plain period, although single waits differ to reach the
        // grid: the first one here, from 47 ms to just after 100 ms, is shorter than the period.
        EXPECT_EQ(scheduler_->Timer1().Interval(), c.period);
    }
}

TEST_F(SchedulerTickTest, AFreeRunningTickKeepsThePhaseOfItsLastStart)
{
    // What the grid is measured against: a plain repeating timer, whose phase is wherever it
    // was last started.
    Build(At(9, 0, 0, 47));
    scheduler_->SetFreeRunningTick(true);
    StartTick();
    RunUntil(9, 0, 2);
    // From 47 ms the passes fall at 147, 247 and so on up to 1947 ms, which makes 19.
    ASSERT_EQ(clock_calls_.size(), 19u);
    for (const DateTime& t : clock_calls_)
        EXPECT_EQ(t.millisecond % 100, 47) << Stamp(t);
    RunUntil(9, 0, 2, 60);
    StartTick(); // a rebuild restarts Timer1
    clock_calls_.clear();
    RunUntil(9, 0, 3);
    // Restarted at 2.060 s, the tick passes at 2.160 up to 2.960 s, nine times, and the old phase
    // of 47 ms is gone.
    ASSERT_EQ(clock_calls_.size(), 9u);
    for (const DateTime& t : clock_calls_)
        EXPECT_EQ(t.millisecond % 100, 60) << Stamp(t);
    EXPECT_EQ(scheduler_->Timer1().Interval(), 100);
}

// Both periods must fire the job in the very first pass of its second, so low CPU use costs no
// punctuality.
TEST_F(SchedulerTickTest, AJobFiresOnceAtTheStartOfItsSecond)
{
    for (const bool low_cpu : {false, true}) {
        Build(At(9, 59, 58, 620));
        StoreJob(1, "10:00:00", "Morning news");
        StoreJob(2, "11:00:00", "Noon");
        scheduler_->SetLowCpu(low_cpu);
        // The run waits, as job execution does: passes come in the meantime and do nothing.
        run_pause_ms_ = 2500;
        StartTick();

        // The last pass before this moment was at about 59.9 s, or 59.5 s at the slow period. The
        // countdown works in whole clock seconds, so it shows one second in both.
        RunUntil(9, 59, 59, 950);
        EXPECT_EQ(windows_->jobs.lblnextjob.Text(), "Next job to be run : 1");
        EXPECT_EQ(windows_->jobs.lblcountdown.Text(), "Running job 1 in : 00:00:01");
        EXPECT_EQ(windows_->jingles.lblothertimers.Text(),
                  "Running next Job in : 00:00:01  | Running next HVR Song in : -");

        RunUntil(10, 0, 6);
        ASSERT_EQ(runs_.size(), 1u) << low_cpu;
        EXPECT_EQ(runs_[0].n, 1);
        EXPECT_FALSE(runs_[0].file_task_done);
        EXPECT_EQ(Stamp(runs_[0].at), "10:00:00.3") << low_cpu;
        // The firing pass is held in the run for 2500 ms, until just after 10:00:02.5, and the
        // passes that arrive meanwhile return before the clock hook. The window checked ends right
        // before the run does.
        EXPECT_EQ(PassesBetween(At(10, 0, 0), At(10, 0, 2, 500)), 0) << low_cpu;
        // The entry is written after the run returns and carries that time, 10:00:02, not the
        // 10:00:00 at which the job fired.
        EXPECT_EQ(LogLines().back(), "05 March 2010 | 10:00:02 | OK Morning news");
        // The run is followed by a rebuild that plans the next job; the notices are gone.
        EXPECT_EQ(windows_->jobs.nextjob.Text(), "2");
        EXPECT_FALSE(windows_->jobs.Label3.Visible());
        EXPECT_EQ(windows_->jobs.Label3.Text(), "");
    }
}

// A job runs only if a pass sees its exact second. When the clock jumps over that second, the job
// is dropped rather than run late, and the calendar is planned again from the new time.
TEST_F(SchedulerTickTest, AMissedSecondSkipsTheJobAndRebuilds)
{
    // The wall clock jumps (a busy program or a clock change) from just before the job's second.
    static constexpr struct {
        const char* what;
        DateTime jump_to;
        bool runs;
    } cases[] = {
        {"no jump past the second", {kDay, TimeOfDay::Hms(9, 59, 59), 980}, true},
        {"one second missed", {kDay, TimeOfDay::Hms(10, 0, 1), 0}, false},
        {"clock set forward", {kDay, TimeOfDay::Hms(10, 0, 30), 0}, false},
        {"clock set back", {kDay, TimeOfDay::Hms(9, 0, 0), 0}, false},
    };
    for (const auto& c : cases) {
        Build(At(9, 59, 59, 0));
        StoreJob(1, "10:00:00", "Missed");
        StoreJob(2, "10:30:00", "Next");
        StartTick();
        RunUntil(9, 59, 59, 500);
        ASSERT_EQ(windows_->jobs.lblcountdown.Text(), "Running job 1 in : 00:00:01");
        // The jump comes right after a pass that showed one second to go, so the next pass finds
        // neither that second nor the job's own, except in the first row, where 59.980 s is still
        // followed by a pass at 10:00:00.
        time_->SetWallClock(c.jump_to);
        time_->Run(3000);
        EXPECT_EQ(!runs_.empty(), c.runs) << c.what;
        if (!c.runs) {
            // With the clock back at 9:00 the job at 10:00 lies ahead again and stays the next
            // one; after a jump forward it is past, and job 2 at 10:30 takes its place.
            EXPECT_EQ(windows_->jobs.nextjob.Text(), c.jump_to.time.Hour() == 9 ? "1" : "2")
                << c.what;
        }
    }
}

TEST_F(SchedulerTickTest, TheCueDecidesWhatHappensWhenAJobFires)
{
    // A job waits only when cuejob is exactly "on" (the row with "On" runs at once) and there is
    // something to wait for: a file together with waclear, a shutdown, or a live feed. A wafile of
    // "0" stands for no file. The player's list is emptied and the file queued only in the plain
    // file case; the shutdown and live rows just save the list.
    static constexpr struct {
        const char* cuejob;
        const char* wafile; // nullptr: the job's file
        const char* waclear;
        const char* shutdown;
        const char* live;
        bool waits;
        bool clears;
        bool adds;
    } cases[] = {
        {"on", nullptr, "on", "off", "off", true, true, true},
        {"on", nullptr, "off", "off", "off", false, false, false},
        {"On", nullptr, "on", "off", "off", false, false, false},
        {"off", nullptr, "on", "off", "off", false, false, false},
        {"on", "0", "on", "off", "off", false, false, false},
        {"on", "0", "on", "on", "off", true, false, false},
        {"on", nullptr, "on", "off", "on", true, false, false},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.cuejob) + " " + (c.wafile ? c.wafile : "file") +
                                 " " + c.waclear + " " + c.shutdown + " " + c.live;
        Build(At(9, 59, 59, 500));
        const std::string song = MediaFile("song.mp3", 120);
        const std::string file = MediaFile("a.mp3", 60);
        StoreJob(1, "10:00:00", "Cued",
                 {{keys::job::kCuejob.data(), c.cuejob},
                  {keys::job::kWafile.data(), c.wafile ? c.wafile : file.c_str()},
                  {keys::job::kWaclear.data(), c.waclear},
                  {keys::job::kShutdown.data(), c.shutdown},
                  {keys::job::kLive.data(), c.live}});
        PlayerPlays(song);
        StartTick();
        RunUntil(10, 0, 0, 50);

        std::vector<std::string> expected;
        // The list is written out first in every waiting case, since after ClearPlaylist there
        // would be nothing left to save.
        if (c.waits) {
            expected.push_back("WritePlaylist");
            if (c.clears)
                expected.push_back("ClearPlaylist");
            if (c.adds)
                expected.push_back("AddFile " + file);
        }
        EXPECT_EQ(player_->Commands(), expected) << what;
        // Waiting and running exclude each other at this moment: a cued job has been announced but
        // its callback has not been called yet.
        EXPECT_EQ(runs_.empty(), c.waits) << what;
        EXPECT_EQ(windows_->jobs.Label4.Text(), c.waits ? kCueWaitText : "") << what;
        if (c.waits) {
            EXPECT_EQ(windows_->jobs.Label3.Text(), "Now running Job 1...") << what;
            // The wait notes the now-playing line as it stood when the job fired. The field is
            // emptied again when the wait is over.
            EXPECT_EQ(windows_->jobs.lbltitle.Text(), windows_->jobs.lblplay.Text()) << what;
            EXPECT_EQ(windows_->jingles.lblothertimers.Text(),
                      "Running next Job in : Running Now  | Running next HVR Song in : -");
        }
    }
}

// The job is due at 10:00:00 but the song started at 9:59:50 lasts 25 seconds, so the run is
// expected at 10:00:15.
TEST_F(SchedulerTickTest, ACuedJobWaitsForTheSongOnAirAndRunsTheJobItWasStartedFor)
{
    Build(At(9, 59, 50));
    const std::string song = MediaFile("song.mp3", 25); // ends at 10:00:15
    const std::string file = MediaFile("a.mp3", 60);
    const std::string later = MediaFile("later.mp3", 60);
    StoreJob(1, "10:00:00", "Cued news",
             {{"cuejob", "on"}, {"wafile", file.c_str()}, {"waclear", "on"}});
    PlayerPlays(song, {later});
    StartTick();

    RunUntil(10, 0, 5);
    EXPECT_TRUE(runs_.empty());
    // Clearing removed both the song and later.mp3 from the list, leaving the job's file alone, so
    // the player goes on to it by itself when the song ends.
    EXPECT_EQ(player_->Entries(), std::vector<std::string>{file});

    // A rebuild during the wait plans another job; the wait still runs job 1.
    StoreJob(2, "10:30:00", "Other");
    RequestReload(*windows_);
    RunUntil(10, 0, 10);
    EXPECT_EQ(windows_->jobs.nextjob.Text(), "2");
    EXPECT_EQ(windows_->jobs.Label4.Text(), kCueWaitText);

    RunUntil(10, 0, 20);
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0].n, 1);
    // The wait has already queued the file, and this flag tells the run so; a job that fires
    // without waiting passes false.
    EXPECT_TRUE(runs_[0].file_task_done);
    EXPECT_EQ(FormatTime(runs_[0].at.time), "10:00:15");
    EXPECT_EQ(player_->OnAir(), file);
    EXPECT_EQ(LogLines().back(), "05 March 2010 | 10:00:15 | OK Cued news");
    EXPECT_EQ(windows_->jobs.Label4.Text(), "");
    EXPECT_EQ(windows_->jobs.lbltitle.Text(), "");
}

TEST_F(SchedulerTickTest, ALoggedJobCarriesTheNameReadBeforeItsRun)
{
    // Events are logged unless logevents says no, so a missing value counts as yes. The row that
    // expects an empty log has to stay first: Build does not remove the log file, and the later
    // rows write to it.
    static constexpr struct {
        const char* logevents;
        bool logged;
    } cases[] = {{"No", false}, {"YES", true}, {nullptr, true}};
    for (const auto& c : cases) {
        Build(At(9, 59, 59, 500));
        StoreJob(1, "10:00:00", "Fixed one");
        if (c.logevents)
            Set(keys::kTessaril, keys::root::kLogevents, c.logevents);
        // The run deletes the fixed job and renumbers the next one into its place.
        during_run_ = [this](int) { Set(keys::JobKey(1), keys::job::kJobname, "Renumbered"); };
        StartTick();
        RunUntil(10, 0, 1);
        ASSERT_EQ(runs_.size(), 1u);
        const std::vector<std::string> lines = LogLines();
        EXPECT_EQ(!lines.empty(), c.logged) << (c.logevents ? c.logevents : "missing");
        if (c.logged) {
            EXPECT_EQ(lines.back(), "05 March 2010 | 10:00:00 | OK Fixed one");
        }
        during_run_ = nullptr;
    }
}

TEST_F(SchedulerTickTest, AFiringJobGivesUpAJingleWaitingForItsCue)
{
    Build(At(9, 58, 0));
    // Lasting until 10:08:00, the song keeps the jingle waiting from 9:58:30 past the moment the
    // job fires.
    const std::string song = MediaFile("song.mp3", 600);
    const std::string jingle = MediaFile("jingle.mp3", 10);
    StoreJob(1, "10:00:00", "Job");
    StoreItems(RotationKind::Jingles, {jingle}, "1", "09:58:30");
    PlayerPlays(song);
    StartTick();
    RunUntil(9, 58, 31);
    ASSERT_EQ(windows_->jingles.Label4.Text(), kCueWaitText);

    RunUntil(10, 0, 0, 50);
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_FALSE(windows_->jingles.Label3.Visible());
    EXPECT_EQ(windows_->jingles.Label4.Text(), "");
    // Its countdown starts again from the full interval, from the moment the job fired.
    EXPECT_EQ(windows_->jobs.lbljngcnt.Text(), "10:05:00");
}

TEST_F(SchedulerTickTest, AJingleIsPutOffWhileAJobWaitsForItsCue)
{
    Build(At(10, 0, 0, 500));
    const std::string song = MediaFile("song.mp3", 120); // ends at 10:02:00
    const std::string file = MediaFile("a.mp3", 600);
    const std::string jingle = MediaFile("jingle.mp3", 10);
    // No waclear is stored here and the job still waits, whereas waclear "off" in the table of cue
    // cases makes a job with a file run at once. A missing value counts as on.
    StoreJob(1, "10:00:03", "Cued", {{"cuejob", "on"}, {"wafile", file.c_str()}});
    StoreItems(RotationKind::Jingles, {jingle}, "1", "10:01:30");
    // Far from due, this song serves as a probe: its countdown line changes every second in a
    // complete pass, so an unchanged line shows that the pass ended early.
    StoreItems(RotationKind::Songs, {MediaFile("hvr.mp3", 200)}, "1", "10:40:00");
    Set(keys::kJingles, keys::rotation::kCue, "no");
    PlayerPlays(song);
    StartTick();
    RunUntil(10, 1, 29, 950);
    ASSERT_EQ(windows_->jobs.Label4.Text(), kCueWaitText);
    const std::string hvr_line = windows_->hvr.lblcountdown.Text();

    RunUntil(10, 1, 30, 50);
    EXPECT_EQ(windows_->jobs.lbljngcnt.Text(), "10:02:30");
    EXPECT_EQ(windows_->jingles.Label3.Text(), "");
    EXPECT_EQ(windows_->jingles.lblcountdown.Text(), "Running jingle 1 in : 00:01:00");
    // The rest of that pass did not run: no HVR countdown, no clock.
    EXPECT_EQ(windows_->hvr.lblcountdown.Text(), hvr_line);
    EXPECT_EQ(PassesBetween(At(10, 1, 30), At(10, 1, 30, 50)), 0);

    // Later passes count that minute down; it is not taken for a missed insert.
    RunUntil(10, 1, 31);
    EXPECT_EQ(windows_->jobs.lbljngcnt.Text(), "10:02:30");
    RunUntil(10, 2, 31);
    EXPECT_EQ(runs_.size(), 1u);
    EXPECT_EQ(LogLines().back(), "05 March 2010 | 10:02:30 | OK Jingle 1");
    EXPECT_EQ(player_->OnAir(), jingle);
}

TEST_F(SchedulerTickTest, AJingleCountsDownAndIsInsertedAtOnceWhenTheCueCannotWait)
{
    // A jingle without a stored cue value is cued. Waiting needs a song playing towards its end,
    // so with the player paused the cued jingle goes out at its due time just like one with cue
    // "no".
    static constexpr struct {
        const char* what;
        const char* cue; // nullptr: not stored
        bool paused;
    } cases[] = {
        {"cued, player paused", nullptr, true},
        {"not cued, player playing", "no", false},
    };
    for (const auto& c : cases) {
        Build(At(10, 4, 58));
        const std::string song = MediaFile("song.mp3", 600);
        std::vector<std::string> items;
        for (int i = 1; i <= 3; ++i)
            items.push_back(MediaFile("j" + std::to_string(i) + ".mp3", 10));
        StoreItems(RotationKind::Jingles, items, "2", "10:05:00");
        Set(keys::kJingles, keys::rotation::kLastone, "2");
        if (c.cue)
            Set(keys::kJingles, keys::rotation::kCue, c.cue);
        PlayerPlays(song, {});
        if (c.paused)
            player_->UserPause();
        StartTick();
        // Long enough for exactly one pass, just after 10:04:58, so the countdown reads two full
        // seconds.
        time_->Run(50);
        EXPECT_EQ(windows_->jingles.next_line.Text(), "Next jingle to play : 2") << c.what;
        EXPECT_EQ(windows_->jingles.lblcountdown.Text(), "Running jingle 2 in : 00:00:02");
        EXPECT_EQ(windows_->jobs.lblothertimers.Text(),
                  "Running next Jingle in : 00:00:02  | Running next HVR Song in : -");

        RunUntil(10, 5, 5);
        EXPECT_EQ(player_->OnAir(), items[1]) << c.what;
        EXPECT_EQ(player_->Entries(), std::vector<std::string>{song}) << c.what;
        EXPECT_EQ(LogLines().back(), "05 March 2010 | 10:05:00 | OK Jingle 2") << c.what;
        // No interval is stored, so the jingle default of 300 seconds counts from the insert at
        // 10:05:00.
        EXPECT_EQ(windows_->jobs.lbljngcnt.Text(), "10:10:00") << c.what;
        EXPECT_EQ(windows_->jingles.next_field.Text(), "3") << c.what;
        EXPECT_FALSE(windows_->jingles.Label3.Visible()) << c.what;
    }
}

TEST_F(SchedulerTickTest, ACuedJingleWaitsForTheSongOnAirThroughAPause)
{
    Build(At(10, 4, 59));
    const std::string song = MediaFile("song.mp3", 30); // ends at 10:05:29 unless paused
    const std::string next = MediaFile("next.mp3", 200);
    const std::string jingle = MediaFile("jingle.mp3", 60);
    StoreItems(RotationKind::Jingles, {jingle}, "1", "10:05:00");
    PlayerPlays(song, {next});
    StartTick();

    RunUntil(10, 5, 1);
    EXPECT_EQ(player_->Commands(),
              (std::vector<std::string>{"WritePlaylist", "ClearPlaylist", "AddFile " + jingle}));
    EXPECT_EQ(windows_->jingles.Label3.Text(), "Now running Jingle 1...");
    EXPECT_EQ(windows_->jingles.Label4.Text(), kCueWaitText);
    EXPECT_EQ(windows_->hvr.lblothertimers.Text(),
              "Running next Job in : -  | Running next Jingle in : Running Now");

    player_->UserPause();
    // This is well past 10:05:29, when the song would have ended unpaused. The now-playing line
    // has changed to "Paused" in the meantime, and that change alone must not end the wait.
    RunUntil(10, 6, 0);
    EXPECT_EQ(windows_->jingles.Label4.Text(), kCueWaitText);
    // Play again: the song on air gives way to the jingle, and the saved list goes back
    // behind it.
    player_->UserPlay();
    RunUntil(10, 6, 5);
    EXPECT_EQ(player_->OnAir(), jingle);
    // The two entries are the song and next.mp3 from the saved list. Position 1, counted from
    // zero, is next.mp3, so the song already heard is not played again.
    EXPECT_EQ(player_->Entries().size(), 2u);
    const auto& commands = player_->Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2],
              "AddFile " + player_->PlayerFolder() + "winamp.m3u");
    // The jingle took the place of the song that followed the one on air: that one goes on.
    EXPECT_EQ(commands.back(), "SetNextEntry 1");
    EXPECT_EQ(LogLines().back(), "05 March 2010 | 10:06:00 | OK Jingle 1");
    // The 300 seconds run from the actual insert at 10:06:00, not from the planned 10:05:00.
    EXPECT_EQ(windows_->jobs.lbljngcnt.Text(), "10:11:00");
    EXPECT_EQ(windows_->jingles.Label4.Text(), "");
    EXPECT_EQ(windows_->jobs.lbltitle.Text(), "");
}

TEST_F(SchedulerTickTest, AMissingItemIsDeletedAndTheListGoesOn)
{
    static constexpr struct {
        RotationKind kind;
        const char* log;
    } cases[] = {{RotationKind::Jingles, "Jingle 2"}, {RotationKind::Songs, "HVR Song 2"}};
    for (const auto& c : cases) {
        Build(At(10, 4, 59, 500));
        const RotationList& list = ListOf(c.kind);
        const std::string one = MediaFile("one.mp3", 10);
        const std::string three = MediaFile("three.mp3", 10);
        StoreItems(c.kind, {one, (dir_ / "media" / "gone.mp3").string(), three}, "2", "10:05:00");
        Set(list.key, keys::rotation::kLastone, "2");
        StartTick();
        RunUntil(10, 5, 1);
        EXPECT_EQ(ItemCount(*store_, list), 2) << c.log;
        EXPECT_EQ(ReadItem(*store_, list, 2), three) << c.log;
        EXPECT_EQ(windows_->Rotation(c.kind).List1.Count(), 2) << c.log;
        EXPECT_EQ(LogLines().back(), std::string("05 March 2010 | 10:05:00 | FAILED ") + c.log);
        // Failure does not stop the rotation: the next due time is one default interval on, 300
        // seconds for jingles and 1500 seconds for songs.
        EXPECT_EQ(c.kind == RotationKind::Jingles ? windows_->jobs.lbljngcnt.Text()
                                                  : windows_->jobs.lblhvrcnt.Text(),
                  c.kind == RotationKind::Jingles ? "10:10:00" : "10:30:00")
            << c.log;
        // Deleting item 2 moves three.mp3 up to number 2. As number 2 has just had its turn and
        // the list now holds two items, the rotation begins again at 1.
        EXPECT_EQ(windows_->Rotation(c.kind).next_field.Text(), "1") << c.log;
        EXPECT_TRUE(player_->Commands().empty()) << c.log;
    }
}

// An item whose name holds a line break is never given to the player, cued or not: nothing of
// the player's list is touched, the item stays in its list, and the insert is logged FAILED
// with why. An item the player refuses while the insert waits for its cue gives the list
// behind the song on air back at once and is logged FAILED with the player's words.
TEST_F(SchedulerTickTest, AnItemThePlayerMayNotOrWillNotTakeIsLoggedFailedWithWhy)
{
    static constexpr struct {
        const char* what;
        const char* name;
        const char* cue;
        const char* refusal; // the player's, or none
        const char* log;
    } cases[] = {
        {"line break, cued", "inj\nkill\n.mp3", "yes", nullptr,
         "FAILED Jingle 1 | the file name holds a control character"},
        {"carriage return, not cued", "cr\rkill.mp3", "no", nullptr,
         "FAILED Jingle 1 | the file name holds a control character"},
        {"refused while cued", "locked.mp3", "yes", "Access denied", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(At(10, 4, 59, 500));
        const std::string song = MediaFile("song.mp3", 600);
        const std::string next = MediaFile("next.mp3", 600);
        const std::string item = MediaFile(c.name, 10);
        if (!fs::exists(item))
            continue; // Windows names hold no control characters
        if (c.refusal)
            player_->RefuseAdding(item, c.refusal);
        StoreItems(RotationKind::Jingles, {item}, "1", "10:05:00");
        Set(keys::kJingles, keys::rotation::kCue, c.cue);
        PlayerPlays(song, {next});
        StartTick();
        RunUntil(10, 5, 2);
        // The refusal line ends with the item's full path, which depends on the temporary folder,
        // so it is put together here while the other rows give their text in the table.
        const std::string log =
            c.log ? c.log : std::string("FAILED Jingle 1 | ") + c.refusal + ": " + item;
        EXPECT_EQ(LogLines().back(), "05 March 2010 | 10:05:00 | " + log);
        EXPECT_EQ(player_->OnAir(), song);
        EXPECT_EQ(player_->Entries(), (std::vector<std::string>{song, next}));
        // Unlike an item whose file is missing, a rejected one is kept in the list.
        EXPECT_EQ(ItemCount(*store_, kJingleList), 1);
        EXPECT_EQ(windows_->jobs.lbljngcnt.Text(), "10:10:00");
        EXPECT_FALSE(windows_->jingles.Label3.Visible());
        // Both rejected names have the word "kill" after the break, so a name that reached the
        // player, whole or in part, would show up in its commands.
        if (!c.refusal) {
            for (const std::string& command : player_->Commands())
                EXPECT_EQ(command.find("kill"), std::string::npos) << command;
        }
    }
}

// Item numbers run past what a list position can name only in a huge list; the missing item
// stays then, and above all no other item is deleted in its place.
TEST_F(SchedulerTickTest, AMissingItemBeyondTheLastListPositionDeletesNoOtherItem)
{
    Build(At(10, 4, 59, 500));
    const std::string kept = MediaFile("kept.mp3", 10);
    // The list is set up by hand: it claims 32770 items, but only number 32768 is stored, so the
    // one whose turn it is reads as missing.
    Set(keys::kJingles, kJingleList.count_name, "32770");
    // Item 32768 sits at position 32767 counted from zero, the highest a signed 16-bit position
    // can hold. It is the item that would be lost if 32770 were cut down to the last position.
    Set(keys::kJingles, kJingleList.ItemName(32768), kept);
    windows_->jingles.List1.SetLines(std::vector<std::string>(3, "x"));
    windows_->jingles.next_field.SetText("32770");
    windows_->jobs.lbljngcnt.SetText("10:05:00");
    Set(keys::kJingles, keys::rotation::kLastone, "32770");
    StartTick();
    RunUntil(10, 5, 1);
    EXPECT_EQ(ItemCount(*store_, kJingleList), 32770);
    EXPECT_EQ(ReadItem(*store_, kJingleList, 32768), kept);
    EXPECT_EQ(LogLines().back(), "05 March 2010 | 10:05:00 | FAILED Jingle 32770");
    EXPECT_EQ(windows_->jobs.lbljngcnt.Text(), "10:10:00");
    EXPECT_TRUE(player_->Commands().empty());
}

TEST_F(SchedulerTickTest, AnHvrSongIsInsertedAndLogged)
{
    Build(At(10, 9, 59, 500));
    const std::string song = MediaFile("song.mp3", 600);
    const std::string hvr = MediaFile("hit.mp3", 200);
    StoreItems(RotationKind::Songs, {hvr}, "1", "10:10:00");
    Set(keys::kHVRSongs, keys::rotation::kCue, "no");
    PlayerPlays(song);
    StartTick();
    RunUntil(10, 10, 2);
    EXPECT_EQ(player_->OnAir(), hvr);
    EXPECT_EQ(LogLines().back(), "05 March 2010 | 10:10:00 | OK HVR Song 1");
    // The default interval for songs is 1500 seconds, so 25 minutes after 10:10:00. With a single
    // item in the list the next one is number 1 again.
    EXPECT_EQ(windows_->jobs.lblhvrcnt.Text(), "10:35:00");
    EXPECT_EQ(windows_->hvr.next_line.Text(), "Next song to run : 1");
}

// The song ends at 10:07:00 and lets the waiting jingle in for 10 seconds; next.mp3 then plays
// from 10:07:10 for 200 seconds, to 10:10:30. The HVR song is due at 10:06:30, is put off to
// 10:07:30, and from then on waits for that later end.
TEST_F(SchedulerTickTest, AnHvrSongIsPutOffWhileAJingleWaitsAndThenWaitsForItsOwnCue)
{
    Build(At(10, 4, 59, 0));
    const std::string song = MediaFile("song.mp3", 121); // ends at 10:07:00
    const std::string next = MediaFile("next.mp3", 200);
    const std::string jingle = MediaFile("jingle.mp3", 10);
    const std::string hit = MediaFile("hit.mp3", 200);
    StoreItems(RotationKind::Jingles, {jingle}, "1", "10:05:00");
    StoreItems(RotationKind::Songs, {hit}, "1", "10:06:30");
    PlayerPlays(song, {next});
    StartTick();
    RunUntil(10, 5, 1);
    ASSERT_EQ(windows_->jingles.Label4.Text(), kCueWaitText);

    // Due while the jingle waits: a minute later, the line counting that minute.
    RunUntil(10, 6, 30, 50);
    EXPECT_EQ(windows_->jobs.lblhvrcnt.Text(), "10:07:30");
    EXPECT_EQ(windows_->hvr.lblcountdown.Text(), "Running song 1 in : 00:01:00");
    EXPECT_EQ(windows_->hvr.Label3.Text(), "");

    RunUntil(10, 7, 30, 50);
    EXPECT_EQ(windows_->hvr.Label3.Text(), "Now running HVR song 1...");
    EXPECT_EQ(windows_->hvr.Label4.Text(), kCueWaitText);
    // The jingle went out at 10:07:00, so its next turn is at 10:12:00, four and a half minutes
    // from now.
    EXPECT_EQ(windows_->jobs.lblothertimers.Text(),
              "Running next Jingle in : 00:04:30  | Running next HVR Song in : Running Now");
    EXPECT_EQ(player_->Commands().back(), "AddFile " + hit);

    // The entry on air (the saved list, given back behind the jingle, goes on with the song
    // after the one the jingle followed) ends at 10:10:30; the HVR song follows and that list
    // goes back behind it, from its top: nothing followed its last entry.
    RunUntil(10, 10, 31);
    EXPECT_EQ(player_->OnAir(), hit);
    EXPECT_EQ(player_->Entries(), (std::vector<std::string>{song, next}));
    EXPECT_EQ(player_->Commands().back(), "SetNextEntry 0");
    EXPECT_EQ(LogLines().back(), "05 March 2010 | 10:10:30 | OK HVR Song 1");
    // Counted from the insert at 10:10:30, 1500 seconds later.
    EXPECT_EQ(windows_->jobs.lblhvrcnt.Text(), "10:35:30");
    EXPECT_EQ(windows_->hvr.Label4.Text(), "");
    EXPECT_EQ(windows_->jobs.lbltitle.Text(), "");
}

TEST_F(SchedulerTickTest, SwitchedOffOrEmptyListsShowWhy)
{
    windows_->jobs.enabjobs.SetText("stop");
    windows_->jingles.switch_field.SetText("stop");
    // Called directly, without a timer: one pass on the parts from SetUp is enough to write the
    // notices. The songs are not switched off, so their line gives the empty list as the reason.
    scheduler_->SchedulerTick();
    EXPECT_EQ(windows_->jobs.lblnextjob.Text(), "Jobs have been disabled.");
    EXPECT_EQ(windows_->jingles.next_line.Text(), "Jingles have been disabled.");
    EXPECT_EQ(windows_->hvr.next_line.Text(), "No songs in list.");
    EXPECT_EQ(windows_->hvr.lblothertimers.Text(),
              "Running next Job in : -  | Running next Jingle in : -");
}

TEST_F(SchedulerTickTest, WhileTheShutdownCountdownRunsOnlyTheClockAndMonitorRun)
{
    Build(At(9, 59, 59, 500));
    StoreJob(1, "10:00:00", "Job");
    StartTick();
    shutdown_running_ = true;
    const std::string countdown = windows_->jobs.lblcountdown.Text();
    RunUntil(10, 0, 2);
    EXPECT_TRUE(runs_.empty());
    EXPECT_EQ(windows_->jobs.lblcountdown.Text(), countdown);
    // All 20 passes of the two seconds still reach the clock, although the job's second goes by
    // among them without a run.
    EXPECT_EQ(PassesBetween(At(10, 0, 0), At(10, 0, 2)), 20);
}

TEST_F(SchedulerTickTest, TheSpacingStepKeepsDueTimesApart)
{
    // Times less than a minute apart are near; exactly a minute is not. An insert near the job
    // moves to the job's time plus its interval, with a floor of 180 seconds for jingles and 600
    // for songs, so 120 becomes 10:03:00. An HVR song near the jingle moves to a minute after it,
    // and this comes second: in the fourth row the song first goes to 10:10:00, is then 30 seconds
    // from the jingle at 10:10:30, and ends at 10:11:30. Intervals above 32767 must not wrap:
    // 40000 seconds after 10:00:00 is 21:06:40.
    static constexpr struct {
        const char* what;
        DateTime now;
        const char* job;    // nullptr: no job planned
        const char* jingle; // nullptr: jingles switched off
        const char* hvr;    // nullptr: HVR switched off
        const char* jingle_interval;
        const char* hvr_interval;
        const char* jingle_after;
        const char* hvr_after;
    } cases[] = {
        {"jingle near the job, raised to the floor", At(9, 0, 0), "10:00:00", "10:00:20", nullptr,
         "120", nullptr, "10:03:00", nullptr},
        {"HVR near the jingle, no job", At(10, 0, 0), nullptr, "10:10:00", "10:10:40", nullptr,
         nullptr, "10:10:00", "10:11:00"},
        {"HVR near the job wraps past midnight", At(23, 0, 0), "23:59:50", nullptr, "23:59:30",
         nullptr, "1500", nullptr, "00:24:50"},
        {"HVR moved off the job lands near the jingle", At(9, 0, 0), "10:00:00", "10:10:30",
         "10:00:20", nullptr, "600", "10:10:30", "10:11:30"},
        {"both near the job", At(9, 0, 0), "10:00:00", "10:00:30", "09:59:40", "300", "1500",
         "10:05:00", "10:25:00"},
        {"nothing near", At(9, 0, 0), "10:00:00", "10:01:00", "10:02:00", nullptr, nullptr,
         "10:01:00", "10:02:00"},
        {"HVR interval above 32767 s", At(9, 0, 0), "10:00:00", nullptr, "10:00:20", nullptr,
         "36000", nullptr, "20:00:00"},
        {"jingle interval above 32767 s", At(9, 0, 0), "10:00:00", "09:59:30", nullptr, "40000",
         nullptr, "21:06:40", nullptr},
        {"unreadable interval uses the floor", At(9, 0, 0), "10:00:00", nullptr, "10:00:00",
         nullptr, "abc", nullptr, "10:10:00"},
        {"jingle and HVR apart across midnight", At(23, 0, 0), nullptr, "00:00:10", "23:59:40",
         nullptr, nullptr, "00:00:10", "00:01:10"},
    };
    for (const auto& c : cases) {
        Build(c.now);
        if (c.job) {
            // A planned job is imitated by filling the window fields directly, without a stored
            // job or a calendar load. The line's text does not matter, but the list has to hold
            // one.
            windows_->jobs.List1.AddLine("1. Job at x");
            windows_->jobs.nextjob.SetText("1");
            windows_->jobs.nextjobtime.SetText(c.job);
        }
        if (c.jingle)
            StoreItems(RotationKind::Jingles, {"j"}, "1", c.jingle);
        else
            windows_->jingles.switch_field.SetText("stop");
        if (c.hvr)
            StoreItems(RotationKind::Songs, {"s"}, "1", c.hvr);
        else
            windows_->hvr.switch_field.SetText("stop");
        if (c.jingle_interval)
            Set(keys::kJingles, keys::rotation::kInterval, c.jingle_interval);
        if (c.hvr_interval)
            Set(keys::kHVRSongs, keys::rotation::kInterval, c.hvr_interval);

        // The move holds on the passes after it: it is not taken for a missed insert.
        for (int pass = 1; pass <= 3; ++pass) {
            scheduler_->SchedulerTick();
            if (c.jingle) {
                EXPECT_EQ(windows_->jobs.lbljngcnt.Text(), c.jingle_after) << c.what << pass;
            }
            if (c.hvr) {
                EXPECT_EQ(windows_->jobs.lblhvrcnt.Text(), c.hvr_after) << c.what << pass;
            }
            // The timer is never started here, so passes happen only through the direct calls, 100
            // ms apart. None of the due times is reached, which is why item paths that name no
            // file do no harm.
            time_->Run(100);
        }
    }
}

TEST_F(SchedulerTickTest, AJingleDuePastMidnightCountsDownTheShortWay)
{
    Build(At(23, 58, 0, 500));
    const std::string jingle = MediaFile("jingle.mp3", 10);
    StoreItems(RotationKind::Jingles, {jingle}, "1", "00:03:00");
    Set(keys::kJingles, keys::rotation::kCue, "no");
    StartTick();
    time_->Run(100);
    // Plain subtraction of the times of day would give a large negative number; the countdown has
    // to go across midnight, from 23:58:00 to 00:03:00.
    EXPECT_EQ(windows_->jingles.lblcountdown.Text(), "Running jingle 1 in : 00:05:00");
    // The end lies on the following day, which the RunUntil helper cannot express, so the full
    // date is given to the clock.
    time_->RunUntil({kDay.AddDays(1), TimeOfDay::Hms(0, 3, 1), 0});
    EXPECT_EQ(player_->OnAir(), jingle);
    EXPECT_EQ(LogLines().back(), "06 March 2010 | 00:03:00 | OK Jingle 1");
}

} // namespace
} // namespace tessaril
