// The scheduler tick: the Jobs window's Timer1 and the pass it runs. One pass honours the
// reload request, counts down to today's next job and fires it (at once, or after the song on
// air when the job is cued), does the same for the next jingle and the next heavy-rotation
// song, writes the countdown lines and keeps the three due times apart; then the clock, the
// date watch and the now-playing monitor run (hooks, owned elsewhere). A job run, an insert
// that is put off and most monitor branches end the pass early.
//
// Timer1 keeps its period (100 ms, 500 ms in low-CPU mode) but lays every pass just after a
// grid point of the wall clock (each tenth, or each half, of a second), so the pass that sees a
// new second comes a few milliseconds into it. It is re-aimed at every event, also by
// LoadJobCalendar's Start(). A pass that begins while an earlier one waits inside a Pause does
// nothing, so nothing fires twice for one due time.
//
// Everything decided here is to the whole second. User-interface thread only.
#pragma once

#include "engine/JobCalendar.hxx"
#include "engine/Notices.hxx"
#include "events/ProgramEvents.hxx"
#include "log/EventLog.hxx"
#include "platform/Clock.hxx"
#include "platform/EventLoop.hxx"
#include "player/Player.hxx"
#include "rotation/InsertPlayback.hxx"
#include "rotation/NextItem.hxx"
#include "store/Store.hxx"
#include "windowstate/MainWindows.hxx"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessaril
{

inline constexpr double kTickPeriodMs = 100;
inline constexpr double kLowCpuTickPeriodMs = 500;
// How far after a grid point a pass is aimed, so that a timer that fires a little early still
// reads the new second.
inline constexpr double kGridLeadMs = 3;

inline constexpr std::string_view kRunningNow = "Running Now";

// A repeating timer whose events fall just after the wall clock's grid points of its period:
// every Start(), SetInterval() and event aims the next event at the next point (of the clock's
// time of day, counted from midnight) plus kGridLeadMs. It runs on a single-shot timer of the
// event loop, so a clock change or a slow pass only moves the next event, never piles events
// up.
class GridTimer final : public Timer
{
public:
    GridTimer(EventLoop& loop, Clock& clock, std::function<void()> on_event);

    void Start() override;
    void Stop() override;
    bool Active() const override { return active_; }
    void SetInterval(double ms) override;
    double Interval() const override { return period_ms_; }
    void SetSingleShot(bool single) override { single_shot_ = single; }

    // Milliseconds from the clock's now to the next aim point.
    double DelayToNextPoint();

    // Free running: the events come every period from the last Start() or SetInterval(),
    // wherever that falls against the wall clock, as a plain repeating timer's do. Only the
    // measurement of what the grid is worth runs the tick this way.
    void SetFreeRunning(bool free) { free_running_ = free; }

private:
    void Aim();
    void OnEvent();

    Clock& clock_;
    std::function<void()> on_event_;
    std::unique_ptr<Timer> timer_;
    double period_ms_ = kTickPeriodMs;
    bool active_ = false;
    bool single_shot_ = false;
    bool free_running_ = false;
};

// "H : M : S" with each part in plain decimal ("0 : 5 : 0" for 300); ParseTime reads it back.
std::string SecondsToTimeText(std::int16_t seconds);

// The sections owned elsewhere that share the pass.
struct SchedulerHooks {
    // True while the shutdown countdown runs: only the clock and the monitor run then.
    std::function<bool()> shutdown_running;
    // The clock, the date line and the date watch.
    std::function<void()> clock_and_date;
    // The now-playing monitor and song logging; the last section, so it may end the pass.
    std::function<void()> monitor;
    // Why the job just run failed ("" for nothing to tell), logged after its name.
    std::function<std::string()> job_failure;
};

// The scheduler's own events: what a pass decided, also what shows in no window line or log.
using SchedulerNote = ProgramEvent;

// Owns Timer1; its event is SchedulerTick.
class Scheduler
{
public:
    // Job execution: runs job n; file_task_done when a cue wait has already cleared the
    // playlist and added the job's file.
    using RunJobFunction = std::function<bool(int n, bool file_task_done)>;

    // Hands Timer1 to the calendar, so that its restarts land on the grid too. Timer1 is left
    // stopped; startup starts it.
    Scheduler(Store& store, Clock& clock, EventLoop& loop, Player& player, MainWindows& windows,
              JobCalendar& calendar, NextItem& next_item, InsertPlayback& inserts, EventLog& log,
              RunJobFunction run_job, SchedulerHooks hooks);
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    Timer& Timer1() { return timer1_; }
    // Timer1 as a plain repeating timer, off the wall clock's grid (GridTimer::SetFreeRunning):
    // for the benchmarks' build of the program only.
    void SetFreeRunningTick(bool free) { timer1_.SetFreeRunning(free); }

    // The period from the stored lowcpu setting: 500 ms for "yes", else 100 ms.
    void SetLowCpu(bool low_cpu);

    // One pass. Does nothing while an earlier pass is still inside a Pause.
    void SchedulerTick();
    // A pass (or a command run as one) has begun and not ended: it waits inside a Pause.
    bool InPass() const { return in_pass_; }

    // Runs a user's command as if it were a pass: passes that come while it waits inside a
    // Pause do nothing. A job run by hand then meets the player half-prepared only as the
    // tick's own job runs do (a live feed would otherwise be ended by the monitor before its
    // stream starts).
    void RunAsPass(const std::function<void()>& command);

    // The countdown lines lblothertimers: on each window the two countdowns it does not show
    // itself (Jobs window first, then Jingles, then Heavy Rotation).
    void ShowOtherCountdowns(std::string_view job_text, std::string_view jingle_text,
                             std::string_view hvr_text);

    // Where the scheduler tells what it does; nothing (the default) tells no one.
    void SetEvents(const ProgramEvents* events) { events_ = events; }

private:
    enum class Next { GoOn, SkipJingles, EndPass };

    Next JobSection(std::string& job_text);
    Next FireJob(int n, std::string& job_text);
    void JobCueWait(std::string& job_text);
    Next RotationSection(RotationKind kind, const std::string& job_text, std::string& jingle_text,
                         std::string& hvr_text);
    Next FireInsert(RotationKind kind, long long n, const std::string& job_text,
                    const std::string& jingle_text, std::string& text);
    void RotationCueWait(RotationKind kind, std::string& text);
    // An insert's cue wait is over: the entries saved before it go back behind what plays.
    // False when they did not (the player is gone); the record then stays for GiveBackLeft.
    bool GiveBackSavedPlaylist();
    // Entries whose record was left while the player was gone go back once it answers.
    void GiveBackLeft();
    bool CueWaitShown() const;
    void SpaceDueTimes(const std::string& job_text, std::string jingle_text, std::string hvr_text);
    void KeepSongFromJob(TimeOfDay job_due);
    void MoveDueTime(RotationKind kind, TimeOfDay due, TimeOfDay near,
                     SchedulerNote::Reason reason);

    // The steps that differ between the jingle list and the heavy-rotation list.
    void ApplyInterval(RotationKind kind);
    void ChooseNext(RotationKind kind);
    void LogInsert(RotationKind kind, long long n, bool ok, std::string_view reason = {});
    void LogJob(long long n, const std::string& name, bool ok, const std::string& reason);
    bool LogEvents();
    Field& DueField(RotationKind kind);
    void Note(SchedulerNote::What what, std::optional<RotationKind> list, long long number,
              std::string_view text = {}, TimeOfDay due = {}, TimeOfDay near = {},
              SchedulerNote::Reason reason = SchedulerNote::Reason::None, long long job = 0);

    Store& store_;
    Clock& clock_;
    EventLoop& loop_;
    Player& player_;
    MainWindows& windows_;
    JobCalendar& calendar_;
    NextItem& next_item_;
    InsertPlayback& inserts_;
    EventLog& log_;
    RunJobFunction run_job_;
    SchedulerHooks hooks_;
    GridTimer timer1_;
    bool in_pass_ = false;
    // Why the player refused the file of the job waiting for its cue, logged when it runs.
    std::string cue_job_refusal_;
    const ProgramEvents* events_ = nullptr;
};

} // namespace tessaril
