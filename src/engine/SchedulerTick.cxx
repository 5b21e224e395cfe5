#include "engine/SchedulerTick.hxx"

#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "base/Time.hxx"
#include "engine/Notices.hxx"
#include "platform/FileSystem.hxx"
#include "rotation/RotationDisplay.hxx"
#include "rotation/SavedPlaylist.hxx"
#include "store/JobKeys.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>

namespace tessaril
{

namespace
{

constexpr auto LM = Root::LocalMachine;

// What differs between the jingle section and the heavy-rotation section.
struct RotationTexts {
    std::string_view disabled;
    std::string_view empty;
    std::string_view next_line;
    std::string_view countdown;
    std::string_view notice;
    std::string_view log;
    // The least interval the spacing step moves a due time by, seconds.
    double spacing_floor;
};

constexpr RotationTexts kJingleTexts{
    "Jingles have been disabled.",
    "No jingles in list.",
    "Next jingle to play : ",
    "jingle ",
    "Now running Jingle ",
    "Jingle ",
    180,
};

constexpr RotationTexts kSongTexts{
    "HVR Songs have been disabled.",
    "No songs in list.",
    "Next song to run : ",
    "song ",
    "Now running HVR song ",
    "HVR Song ",
    600,
};

constexpr std::string_view kJobNotice = "Now running Job ";

const RotationTexts& TextsOf(RotationKind kind)
{
    return kind == RotationKind::Jingles ? kJingleTexts : kSongTexts;
}

std::string Concat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

// A notice line counts as showing something only when it is visible and not empty.
bool Shown(const Label& line)
{
    return line.Visible() && !line.Text().empty();
}

// Due times of the rotation lists wrap past midnight, so two of them are compared the short way
// round the clock: 23:58:00 and 00:03:00 are five minutes apart, not 23 hours 55. Times less
// than twelve hours apart compare as their plain distance.
int ClockDistance(TimeOfDay a, TimeOfDay b)
{
    const int d = TimeDistance(a, b);
    return d > kSecondsPerDay / 2 ? kSecondsPerDay - d : d;
}

// The remaining time has grown since the last pass: the due second went by unseen (a pass came
// too late, or the clock was changed). A countdown line that ends in ":" carries no time.
bool CountdownGrew(const std::string& shown_line, int remaining)
{
    if (shown_line.empty() || Trim(LastChars(shown_line, 2)) == ":")
        return false;
    const std::optional<TimeOfDay> shown = ParseTime(LastChars(shown_line, 8));
    return shown && shown->seconds < remaining;
}

// The number in a running notice ("Now running Jingle 4..."), or the fallback's number when the
// notice carries none.
long long NoticeNumber(const Label& notice, std::string_view prefix, const Field& fallback)
{
    const std::string text = notice.Text();
    if (text.starts_with(prefix)) {
        const long long n = LeadingInteger(std::string_view(text).substr(prefix.size()));
        if (n > 0)
            return n;
    }
    return LeadingInteger(fallback.Text());
}

// The list position of item n, for deleting it. An item the 16-bit position cannot name has
// none: cut down to fit, the position would name another item, whose file is fine.
std::optional<std::int16_t> ListPosition(long long n)
{
    const long long position = n - 1;
    if (position < std::numeric_limits<std::int16_t>::min() ||
        position > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(position);
}

} // namespace

// ---------------------------------------------------------------------------------------------

GridTimer::GridTimer(EventLoop& loop, Clock& clock, std::function<void()> on_event)
    : clock_(clock), on_event_(std::move(on_event)), timer_(loop.CreateTimer([this] { OnEvent(); }))
{
    timer_->SetSingleShot(true);
}

void GridTimer::Start()
{
    active_ = true;
    Aim();
}

void GridTimer::Stop()
{
    active_ = false;
    timer_->Stop();
}

void GridTimer::SetInterval(double ms)
{
    period_ms_ = ms >= 1 ? ms : 1;
    if (active_)
        Aim();
}

double GridTimer::DelayToNextPoint()
{
    const DateTime now = clock_.Now();
    const double t = now.time.seconds * 1000.0 + now.millisecond;
    const double points = std::floor((t - kGridLeadMs) / period_ms_);
    return (points + 1) * period_ms_ + kGridLeadMs - t;
}

void GridTimer::Aim()
{
    if (free_running_) {
        timer_->SetSingleShot(single_shot_);
        timer_->SetInterval(period_ms_);
        timer_->Start();
        return;
    }
    timer_->SetSingleShot(true);
    timer_->SetInterval(DelayToNextPoint());
    timer_->Start();
}

void GridTimer::OnEvent()
{
    if (!active_)
        return;
    // Aimed before the pass runs, so that events keep coming while the pass waits in a Pause
    // and a Stop() made by the pass holds.
    if (single_shot_)
        active_ = false;
    else if (!free_running_)
        Aim();
    on_event_();
}

std::string SecondsToTimeText(std::int16_t seconds)
{
    const int s = seconds;
    return std::to_string(s / 3600) + " : " + std::to_string(s % 3600 / 60) + " : " +
           std::to_string(s % 60);
}

// ---------------------------------------------------------------------------------------------

Scheduler::Scheduler(Store& store, Clock& clock, EventLoop& loop, Player& player,
                     MainWindows& windows, JobCalendar& calendar, NextItem& next_item,
                     InsertPlayback& inserts, EventLog& log, RunJobFunction run_job,
                     SchedulerHooks hooks)
    : store_(store), clock_(clock), loop_(loop), player_(player), windows_(windows),
      calendar_(calendar), next_item_(next_item), inserts_(inserts), log_(log),
      run_job_(std::move(run_job)), hooks_(std::move(hooks)),
      timer1_(loop, clock, [this] { SchedulerTick(); })
{
    calendar_.SetTickTimer(&timer1_);
}

void Scheduler::SetLowCpu(bool low_cpu)
{
    timer1_.SetInterval(low_cpu ? kLowCpuTickPeriodMs : kTickPeriodMs);
}

void Scheduler::RunAsPass(const std::function<void()>& command)
{
    const bool was_in_pass = in_pass_;
    in_pass_ = true;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{in_pass_, was_in_pass};
    command();
}

void Scheduler::SchedulerTick()
{
    // A pass waiting inside a Pause (a job run, an insert, a playlist hand-back) is still
    // running: starting another would see the same due second and fire it again.
    if (in_pass_)
        return;
    in_pass_ = true;
    player_.BeginPass();
    struct EndOfPass {
        Scheduler& self;
        ~EndOfPass()
        {
            self.player_.EndPass();
            self.in_pass_ = false;
        }
    } end_of_pass{*this};

    const bool shutdown_running = hooks_.shutdown_running && hooks_.shutdown_running();
    if (!shutdown_running) {
        GiveBackLeft();
        JobsWindowState& jobs = windows_.jobs;
        jobs.curttl.SetText(jobs.lblplay.Text());
        if (jobs.reset == "reset")
            calendar_.LoadJobCalendar();

        std::string job_text;
        std::string jingle_text;
        std::string hvr_text;
        const Next after_jobs = JobSection(job_text);
        if (after_jobs == Next::EndPass)
            return;
        if (after_jobs == Next::SkipJingles)
            jingle_text = kRunningNow;
        else if (RotationSection(RotationKind::Jingles, job_text, jingle_text, hvr_text) ==
                 Next::EndPass)
            return;
        if (RotationSection(RotationKind::Songs, job_text, jingle_text, hvr_text) == Next::EndPass)
            return;
        SpaceDueTimes(job_text, jingle_text, hvr_text);
    }

    if (hooks_.clock_and_date)
        hooks_.clock_and_date();
    if (hooks_.monitor)
        hooks_.monitor();
}

// ---------------------------------------------------------------------------------------------
// Jobs

Scheduler::Next Scheduler::JobSection(std::string& job_text)
{
    JobsWindowState& jobs = windows_.jobs;
    // A job waiting for its cue is already under way (its playlist is cleared): neither the
    // jobs switch turned off nor a rebuild that finds nothing more today may hold it, and the
    // inserts it keeps off the air, until jobs are on or planned again.
    const bool cue_wait = jobs.Label4.Text() == kCueWaitText;
    if (jobs.enabjobs == "stop") {
        jobs.lblnextjob.SetText("Jobs have been disabled.");
        job_text = "-";
        ClearCountdown(jobs);
        if (!cue_wait)
            return Next::GoOn;
    } else if (jobs.List1.Count() == 0 || jobs.nextjob == "0") {
        jobs.lblnextjob.SetText("No jobs to run.");
        job_text = "-";
        ClearCountdown(jobs);
        if (!cue_wait)
            return Next::GoOn;
    }
    if (cue_wait) {
        JobCueWait(job_text);
        return Next::GoOn;
    }
    const std::string nextjob = jobs.nextjob.Text();
    if (nextjob.empty() || nextjob == "0") {
        job_text.clear();
        return Next::GoOn;
    }

    jobs.lblnextjob.SetText(Concat({"Next job to be run : ", nextjob}));
    // The calendar writes a valid time with every planned job; anything else plans nothing.
    const std::optional<TimeOfDay> due = ParseTime(jobs.nextjobtime.Text());
    if (!due) {
        job_text.clear();
        return Next::GoOn;
    }
    const int remaining = TimeDistance(*due, clock_.Now().time);
    if (CountdownGrew(jobs.lblcountdown.Text(), remaining))
        calendar_.RequestReload();
    const std::string remaining_text = FormatTime({remaining});
    ShowCountdown(jobs, Concat({"job ", nextjob}), remaining);
    job_text = remaining_text;
    if (remaining != 0)
        return Next::GoOn;
    // This due moment is spent, whatever the clock does next.
    calendar_.NoteFired(clock_.Now().date, *due);
    return FireJob(static_cast<int>(LeadingInteger(nextjob)), job_text);
}

Scheduler::Next Scheduler::FireJob(int n, std::string& job_text)
{
    JobsWindowState& jobs = windows_.jobs;
    const std::string number = std::to_string(n);

    // A job goes before an insert under way: an insert waiting for its cue is given up and its
    // countdown starts again. The entries it took out of the player's list go back first:
    // without them a job that leaves the list alone (a switch, a shuffle) would leave the
    // station with the song on air and the item, and nothing after them.
    const bool cue_wait_given_up =
        (windows_.jingles.Label3.Visible() && windows_.jingles.Label4.Text() == kCueWaitText) ||
        (windows_.hvr.Label3.Visible() && windows_.hvr.Label4.Text() == kCueWaitText);
    if (events_ && events_->Heard()) {
        for (RotationKind kind : {RotationKind::Jingles, RotationKind::Songs}) {
            const RotationWindowState& window = windows_.Rotation(kind);
            if (window.Label3.Visible() && window.Label4.Text() == kCueWaitText)
                Note(SchedulerNote::What::CueWaitGivenUp, kind,
                     NoticeNumber(window.Label3, TextsOf(kind).notice, window.next_field), {}, {},
                     {}, SchedulerNote::Reason::None, LeadingInteger(jobs.nextjob.Text()));
        }
    }
    if (windows_.jingles.Label3.Visible()) {
        ClearRunningNotices(windows_);
        next_item_.ApplyJingleInterval();
    }
    if (windows_.hvr.Label3.Visible()) {
        ClearRunningNotices(windows_);
        next_item_.ApplySongInterval();
    }
    if (cue_wait_given_up)
        GiveBackSavedPlaylist();

    jobs.Label3.SetText(Concat({kJobNotice, number, "..."}));
    jobs.Label4.SetText("");
    jobs.Label3.SetVisible(true);
    jobs.Label4.SetVisible(true);
    ShowCountdown(jobs, Concat({"job ", number}), std::nullopt);

    const std::string key = keys::JobKey(n);
    const std::string cuejob = store_.ReadValue(LM, key, keys::job::kCuejob, "off");
    const std::string wafile = store_.ReadValue(LM, key, keys::job::kWafile, "0");
    const std::string waclear = store_.ReadValue(LM, key, keys::job::kWaclear, "on");
    const std::string shutdown = store_.ReadValue(LM, key, keys::job::kShutdown, "off");
    const std::string live = store_.ReadValue(LM, key, keys::job::kLive, "off");
    // Read before the run: a fixed job deletes itself and the table is renumbered.
    const std::string name = store_.ReadValue(LM, key, keys::job::kJobname, "Job " + number);
    Note(SchedulerNote::What::Fired, std::nullopt, n, name);

    const bool ends_programme = shutdown == "on" || live == "on";
    bool cue = false;
    std::string file;
    if (cuejob == "on" && ends_programme) {
        cue = true;
    } else if (wafile == "0" || waclear == "off") {
        cue = false;
    } else {
        // A file the player may not be given is not waited for: the run refuses it at once,
        // and the list behind the song on air stays.
        cue = cuejob == "on" && PlayerMayTake(wafile);
        file = wafile;
    }
    cue_job_refusal_.clear();

    job_text = kRunningNow;
    // The song on air plays on; only the list behind it goes, and only once it is saved.
    if (cue && !ends_programme && !inserts_.SavePlaylist(SavedPlaylistFile(player_))) {
        LogJob(n, name, false, inserts_.FailureReason());
        ClearRunningNotices(windows_);
        calendar_.RequestReload();
        return Next::EndPass;
    }
    if (cue) {
        Note(SchedulerNote::What::CueWaitStarted, std::nullopt, n, name);
        jobs.Label4.SetText(kCueWaitText);
        jobs.lbltitle.SetText(jobs.lblplay.Text());
        if (ends_programme) {
            player_.WritePlaylist();
        } else {
            const long next_entry = EntryToFollow(player_);
            NoteSavedPlaylist(store_, "Job " + number, SavedPlaylistFile(player_), next_entry);
            player_.ClearPlaylist();
        }
        if (!file.empty()) {
            player_.TakeAddRefusal();
            player_.AddFile(file);
            if (const auto refusal = player_.TakeAddRefusal()) {
                // Nothing would follow the song on air: the entries behind it go back now, and
                // the job still runs when the song ends.
                cue_job_refusal_ = refusal->Text();
                GiveBackSavedPlaylist();
            }
        }
        return Next::SkipJingles;
    }

    const bool result = run_job_ ? run_job_(n, false) : false;
    LogJob(n, name, result, hooks_.job_failure ? hooks_.job_failure() : std::string());
    jobs.lbltitle.SetText("");
    ClearRunningNotices(windows_);
    calendar_.RequestReload();
    return Next::EndPass;
}

void Scheduler::JobCueWait(std::string& job_text)
{
    JobsWindowState& jobs = windows_.jobs;
    job_text = kRunningNow;
    // Still inside the song on air. A player that is gone reports no position and lets the job
    // run.
    if (player_.PositionMs() > 1000)
        return;

    // The job the wait was started for, even when a rebuild has planned another one since.
    const long long n = NoticeNumber(jobs.Label3, kJobNotice, jobs.nextjob);
    const std::string name =
        store_.ReadValue(LM, keys::JobKey(n), keys::job::kJobname, "Job " + std::to_string(n));
    // The player went away with the job's file queued: nothing of the job happened, and the
    // saved entries wait for the player to answer again.
    if (ReadSavedPlaylist(store_) && !player_.PlayerRunning()) {
        inserts_.SetRecordLeft(true);
        Note(SchedulerNote::What::CueWaitEnded, std::nullopt, n, name);
        LogJob(n, name, false, "the player went away during the cue wait");
        jobs.lbltitle.SetText("");
        ClearRunningNotices(windows_);
        calendar_.RequestReload();
        return;
    }
    // The job's own file is on air: from here on the playlist is the job's, not one to give
    // back.
    ForgetSavedPlaylist(store_);
    Note(SchedulerNote::What::CueWaitEnded, std::nullopt, n, name);
    // A player that stopped (or stood stopped when the job fired) never moves on to the job's
    // file: left at that, the file would sit in the list in silence. The job then does its
    // file task itself, which starts play.
    const bool file_task_done = player_.PlayState() != 0;
    const bool result = run_job_ ? run_job_(static_cast<int>(n), file_task_done) : false;
    // The file refused as the wait began, and what the run refused: on a stopped player the
    // run does the file task again, and the same refusal is told once.
    std::string reason = std::exchange(cue_job_refusal_, {});
    if (const std::string run = hooks_.job_failure ? hooks_.job_failure() : std::string();
        !run.empty() && run != reason)
        reason = reason.empty() ? run : reason + "; " + run;
    const bool ok = result && reason.empty();
    LogJob(n, name, ok, reason);
    jobs.lbltitle.SetText("");
    ClearRunningNotices(windows_);
    calendar_.RequestReload();
}

// ---------------------------------------------------------------------------------------------
// Jingles and heavy rotation

Field& Scheduler::DueField(RotationKind kind)
{
    return kind == RotationKind::Jingles ? windows_.jobs.lbljngcnt : windows_.jobs.lblhvrcnt;
}

void Scheduler::ApplyInterval(RotationKind kind)
{
    if (kind == RotationKind::Jingles)
        next_item_.ApplyJingleInterval();
    else
        next_item_.ApplySongInterval();
}

void Scheduler::ChooseNext(RotationKind kind)
{
    if (kind == RotationKind::Jingles)
        next_item_.ChooseNextJingle();
    else
        next_item_.ChooseNextSong();
}

void Scheduler::Note(SchedulerNote::What what, std::optional<RotationKind> list, long long number,
                     std::string_view text, TimeOfDay due, TimeOfDay near,
                     SchedulerNote::Reason reason, long long job)
{
    Tell(events_, [&] {
        SchedulerNote note;
        note.what = what;
        note.list = list;
        note.number = number;
        note.text = text;
        note.due = due;
        note.near = near;
        note.reason = reason;
        note.job = job;
        return note;
    });
}

bool Scheduler::LogEvents()
{
    return Lower(store_.ReadValue(LM, keys::kTessaril, keys::root::kLogevents, "yes")) == "yes";
}

void Scheduler::LogInsert(RotationKind kind, long long n, bool ok, std::string_view reason)
{
    Tell(events_, [&] {
        ProgramEvent event;
        event.what = ProgramEvent::What::InsertEnded;
        event.list = kind;
        event.number = n;
        event.ok = ok;
        event.why = reason;
        return event;
    });
    if (LogEvents())
        log_.LogEvent(WithReason(Concat({TextsOf(kind).log, std::to_string(n)}), reason), ok);
}

void Scheduler::LogJob(long long n, const std::string& name, bool ok, const std::string& reason)
{
    Tell(events_, [&] {
        ProgramEvent event;
        event.what = ProgramEvent::What::JobRan;
        event.number = n;
        event.text = name;
        event.ok = ok;
        event.why = ok ? std::string() : reason;
        return event;
    });
    if (LogEvents())
        log_.LogEvent(WithReason(name, ok ? std::string() : reason), ok);
}

Scheduler::Next Scheduler::RotationSection(RotationKind kind, const std::string& job_text,
                                           std::string& jingle_text, std::string& hvr_text)
{
    RotationWindowState& window = windows_.Rotation(kind);
    const RotationTexts& texts = TextsOf(kind);
    std::string& text = kind == RotationKind::Jingles ? jingle_text : hvr_text;

    // An insert waiting for its cue is under way: the list behind the song on air holds only
    // the item. Switched off or emptied meanwhile, the list must still be given back when the
    // song ends, or the station falls silent after the item.
    const bool cue_wait = window.Label4.Text() == kCueWaitText;
    const long long n = LeadingInteger(window.next_field.Text());
    if (window.switch_field == "stop") {
        window.next_line.SetText(texts.disabled);
        text = "-";
        ClearCountdown(window);
        if (!cue_wait)
            return Next::GoOn;
    } else if (window.List1.Count() == 0 || n == 0) {
        window.next_line.SetText(texts.empty);
        text = "-";
        ClearCountdown(window);
        if (!cue_wait)
            return Next::GoOn;
    }
    if (cue_wait) {
        RotationCueWait(kind, text);
        return Next::GoOn;
    }

    const std::string number = std::to_string(n);
    window.next_line.SetText(Concat({texts.next_line, number}));
    // Startup sets the due time before the first pass; without one there is nothing to count.
    const std::optional<TimeOfDay> due = ParseTime(DueField(kind).Text());
    if (!due) {
        text = "-";
        return Next::GoOn;
    }
    const TimeOfDay now = clock_.Now().time;
    const int remaining = ClockDistance(*due, now);
    // A missed insert is not made; its countdown starts again from the full interval, while
    // this pass goes on with the time already worked out.
    if (CountdownGrew(window.lblcountdown.Text(), remaining))
        ApplyInterval(kind);
    const std::string remaining_text = FormatTime({remaining});
    ShowCountdown(window, Concat({texts.countdown, number}), remaining);
    text = remaining_text;
    if (remaining != 0)
        return Next::GoOn;

    // Put off by a minute while a job or the other list's insert runs or waits for its cue.
    const RotationWindowState& other =
        kind == RotationKind::Jingles ? windows_.hvr : windows_.jingles;
    if (Shown(windows_.jobs.Label3) || Shown(other.Label3)) {
        DueField(kind).SetText(FormatTime(AddSeconds(now, 60)));
        Note(SchedulerNote::What::PutOff, kind, n, {}, AddSeconds(now, 60), {},
             Shown(windows_.jobs.Label3) ? SchedulerNote::Reason::JobUnderWay
                                         : SchedulerNote::Reason::OtherInsertUnderWay);
        // The line shows the minute now ahead; left at 00:00:00, the next pass would take the
        // longer wait for a missed insert and restart the whole interval.
        ShowCountdown(window, Concat({texts.countdown, number}), 60);
        return Next::EndPass;
    }
    return FireInsert(kind, n, job_text, jingle_text, text);
}

Scheduler::Next Scheduler::FireInsert(RotationKind kind, long long n, const std::string& job_text,
                                      const std::string& jingle_text, std::string& text)
{
    RotationWindowState& window = windows_.Rotation(kind);
    const RotationTexts& texts = TextsOf(kind);
    const RotationList& list = ListOf(kind);
    const std::string number = std::to_string(n);

    window.Label3.SetText(Concat({texts.notice, number, "..."}));
    window.Label4.SetText("");
    window.Label3.SetVisible(true);
    window.Label4.SetVisible(true);
    ShowCountdown(window, Concat({texts.countdown, number}), 0);
    if (kind == RotationKind::Songs)
        ShowOtherCountdowns(job_text, jingle_text, text);

    const std::string cue = store_.ReadValue(LM, list.key, keys::rotation::kCue, "yes");
    const std::string path = ReadItem(store_, list, n);
    Note(SchedulerNote::What::Fired, kind, n, path);

    if (!FileExists(path)) {
        if (const std::optional<std::int16_t> position = ListPosition(n))
            DeleteItem(store_, list, *position);
        ApplyInterval(kind);
        RefreshList(store_, list, window);
        ClearRunningNotices(windows_);
        LogInsert(kind, n, false);
        text = kRunningNow;
        ChooseNext(kind);
        return Next::GoOn;
    }

    bool ok = false;
    std::string reason;
    player_.TakeAddRefusal(); // one from before this insert says nothing about it
    // A path the player may not be given goes to PlayInsert, which refuses it untouched.
    if (cue == "yes" && player_.PlayState() == 1 && PlayerMayTake(path)) {
        // The item follows the song on air: the list behind that song is saved and replaced by
        // the item, and given back once the item is on air. Unsaved, the list is left alone.
        const long next_entry = EntryToFollow(player_);
        if (inserts_.SavePlaylist(SavedPlaylistFile(player_))) {
            window.Label4.SetText(kCueWaitText);
            windows_.jobs.lbltitle.SetText(windows_.jobs.lblplay.Text());
            NoteSavedPlaylist(store_, Concat({texts.log, number}), SavedPlaylistFile(player_),
                              next_entry);
            player_.ClearPlaylist();
            player_.AddFile(path);
            const auto refusal = player_.TakeAddRefusal();
            if (!refusal) {
                Note(SchedulerNote::What::CueWaitStarted, kind, n, path);
                text = kRunningNow;
                RotationCueWait(kind, text);
                return Next::GoOn;
            }
            // Nothing to wait for: what was behind the song on air goes back at once.
            window.Label4.SetText("");
            windows_.jobs.lbltitle.SetText("");
            GiveBackSavedPlaylist();
            reason = refusal->Text();
        } else {
            reason = inserts_.FailureReason();
        }
    } else {
        ok = inserts_.PlayInsert(path, Concat({texts.log, number}));
        // Whatever the insert gave the player and was refused: the item, or the entries given
        // back.
        if (const auto refusal = player_.TakeAddRefusal()) {
            ok = false;
            reason = refusal->Text();
        } else if (!ok) {
            reason = inserts_.FailureReason();
        }
    }
    if (kind == RotationKind::Jingles) {
        LogInsert(kind, n, ok, reason);
        ApplyInterval(kind);
        ChooseNext(kind);
        ClearRunningNotices(windows_);
    } else {
        ApplyInterval(kind);
        ChooseNext(kind);
        ClearRunningNotices(windows_);
        LogInsert(kind, n, ok, reason);
    }
    text = kRunningNow;
    return Next::GoOn;
}

void Scheduler::RotationCueWait(RotationKind kind, std::string& text)
{
    JobsWindowState& jobs = windows_.jobs;
    RotationWindowState& window = windows_.Rotation(kind);
    text = kRunningNow;

    // The song on air has given way to the item (or the player stopped or went); a paused
    // player keeps the wait.
    const std::string on_air = jobs.lblplay.Text();
    if (Lower(FirstChars(on_air, 3)) == "pau" || on_air == jobs.lbltitle.Text())
        return;

    const long long n = NoticeNumber(window.Label3, TextsOf(kind).notice, window.next_field);
    Note(SchedulerNote::What::CueWaitEnded, kind, n);

    // The item plays on alone; the saved list goes back behind it. A player that went away
    // during the wait played nothing of it.
    const bool ok = GiveBackSavedPlaylist();
    const std::string_view reason = ok ? ""
                                    : player_.PlayerRunning()
                                        ? "the saved playlist is gone"
                                        : "the player went away during the cue wait";

    if (kind == RotationKind::Jingles) {
        LogInsert(kind, n, ok, reason);
        ApplyInterval(kind);
        ChooseNext(kind);
    } else {
        ApplyInterval(kind);
        ChooseNext(kind);
        LogInsert(kind, n, ok, reason);
    }
    jobs.lbltitle.SetText("");
    ClearRunningNotices(windows_);
    text = kRunningNow;
}

bool Scheduler::GiveBackSavedPlaylist()
{
    loop_.Pause(100);
    while (player_.PlaylistLength() > 0) {
        player_.ClearPlaylist();
        loop_.Pause(10);
    }
    loop_.Pause(100);
    player_.ClearPlaylist();
    loop_.Pause(100);
    const std::optional<SavedPlaylist> record = ReadSavedPlaylist(store_);
    const std::string file = SavedPlaylistFile(player_);
    player_.AddFile(file);
    const std::optional<std::string> saved = ReadFileText(file);
    if (saved && !SavedEntriesBack(player_, *saved)) {
        inserts_.SetRecordLeft(true);
        return false;
    }
    GoOnWith(player_, record ? record->next_entry : -1);
    ForgetSavedPlaylist(store_);
    return saved.has_value();
}

bool Scheduler::CueWaitShown() const
{
    return windows_.jobs.Label4.Text() == kCueWaitText ||
           windows_.jingles.Label4.Text() == kCueWaitText ||
           windows_.hvr.Label4.Text() == kCueWaitText;
}

void Scheduler::GiveBackLeft()
{
    // A cue wait or an insert under way owns the record it made.
    if (!inserts_.RecordLeft() || inserts_.Underway() || CueWaitShown())
        return;
    std::string underway;
    const LeftRecord left = GiveBackLeftRecord(store_, player_, loop_, &underway);
    if (left == LeftRecord::Waiting)
        return;
    inserts_.SetRecordLeft(false);
    if (left != LeftRecord::None)
        Tell(events_, [&] {
            ProgramEvent event;
            event.what = ProgramEvent::What::ListGivenBack;
            event.text = underway;
            event.ok = left == LeftRecord::GivenBack;
            return event;
        });
    if (left != LeftRecord::None && LogEvents())
        log_.LogEvent("Saved playlist given back: " + underway + " was cut short",
                      left == LeftRecord::GivenBack);
}

// ---------------------------------------------------------------------------------------------
// Countdown lines and spacing

void Scheduler::ShowOtherCountdowns(std::string_view job_text, std::string_view jingle_text,
                                    std::string_view hvr_text)
{
    windows_.jobs.lblothertimers.SetText(Concat(
        {"Running next Jingle in : ", jingle_text, "  | Running next HVR Song in : ", hvr_text}));
    windows_.jingles.lblothertimers.SetText(
        Concat({"Running next Job in : ", job_text, "  | Running next HVR Song in : ", hvr_text}));
    windows_.hvr.lblothertimers.SetText(
        Concat({"Running next Job in : ", job_text, "  | Running next Jingle in : ", jingle_text}));
}

namespace
{

// The list's interval as the spacing step uses it: raised to the floor, to the whole second.
// Intervals too long for a 16-bit count of seconds are used in full.
long long SpacingInterval(Store& store, RotationKind kind, double floor)
{
    const RotationList& list = ListOf(kind);
    double seconds = LeadingNumber(
        store.ReadValue(LM, list.key, keys::rotation::kInterval, list.interval_fallback));
    if (!(seconds >= floor))
        seconds = floor;
    seconds = std::min(seconds, 1e12);
    return static_cast<long long>(std::nearbyint(seconds));
}

} // namespace

// A due time moved on by the spacing step is not an insert that was missed. The countdown line
// is brought to the new time at once: left as it was, the next pass would read the longer wait
// as a missed insert and restart the whole interval from now, undoing the move.
void Scheduler::MoveDueTime(RotationKind kind, TimeOfDay due, TimeOfDay near,
                            SchedulerNote::Reason reason)
{
    DueField(kind).SetText(FormatTime(due));
    RotationWindowState& window = windows_.Rotation(kind);
    const long long n = LeadingInteger(window.next_field.Text());
    Note(SchedulerNote::What::Moved, kind, n, {}, due, near, reason,
         reason == SchedulerNote::Reason::NearJob ? LeadingInteger(windows_.jobs.nextjob.Text())
                                                  : 0);
    const std::string number = std::to_string(n);
    const int remaining = ClockDistance(due, clock_.Now().time);
    ShowCountdown(window, Concat({TextsOf(kind).countdown, number}), remaining);
}

void Scheduler::KeepSongFromJob(TimeOfDay job_due)
{
    const std::optional<TimeOfDay> hd = ParseTime(windows_.jobs.lblhvrcnt.Text());
    if (hd && ClockDistance(*hd, job_due) < 60) {
        const long long interval =
            SpacingInterval(store_, RotationKind::Songs, kSongTexts.spacing_floor);
        MoveDueTime(RotationKind::Songs, AddSeconds(job_due, interval), job_due,
                    SchedulerNote::Reason::NearJob);
    }
}

void Scheduler::SpaceDueTimes(const std::string& job_text, std::string jingle_text,
                              std::string hvr_text)
{
    ShowOtherCountdowns(job_text, jingle_text, hvr_text);
    // From here on "-" means: no due time to keep apart.
    if (jingle_text == kRunningNow)
        jingle_text = "-";
    if (hvr_text == kRunningNow)
        hvr_text = "-";
    const bool jingles = jingle_text != "-";
    const bool songs = hvr_text != "-";

    JobsWindowState& jobs = windows_.jobs;
    // A planned job always carries a valid time; without one, nothing is planned.
    const std::optional<TimeOfDay> jd =
        job_text != "-" ? ParseTime(jobs.nextjobtime.Text()) : std::nullopt;
    const std::optional<TimeOfDay> gd = ParseTime(jobs.lbljngcnt.Text());

    if (jd) {
        if (jingles) {
            if (gd && ClockDistance(*gd, *jd) < 60) {
                const long long interval =
                    SpacingInterval(store_, RotationKind::Jingles, kJingleTexts.spacing_floor);
                MoveDueTime(RotationKind::Jingles, AddSeconds(*jd, interval), *jd,
                            SchedulerNote::Reason::NearJob);
            }
            if (songs) {
                KeepSongFromJob(*jd);
                // Against the jingle's due time as it stood before the move above.
                const std::optional<TimeOfDay> hd = ParseTime(jobs.lblhvrcnt.Text());
                if (hd && gd && ClockDistance(*hd, *gd) < 60)
                    MoveDueTime(RotationKind::Songs, AddSeconds(*gd, 60), *gd,
                                SchedulerNote::Reason::NearJingle);
            }
        } else if (songs) {
            KeepSongFromJob(*jd);
        }
        return;
    }
    if (jingles && songs) {
        const std::optional<TimeOfDay> hd = ParseTime(jobs.lblhvrcnt.Text());
        if (hd && gd && ClockDistance(*hd, *gd) < 60)
            MoveDueTime(RotationKind::Songs, AddSeconds(*gd, 60), *gd,
                        SchedulerNote::Reason::NearJingle);
    }
}

} // namespace tessaril
