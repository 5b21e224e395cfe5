#include "jobs/JobExecution.hxx"

#include "base/Text.hxx"
#include "rotation/RotationOptions.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"

#include <string>

namespace tessaril
{

namespace
{

constexpr auto kLM = Root::LocalMachine;

// The values a run needs, as the job table reads them, except the schedule: a job without one
// counts as daily here (the table would give it today's date), so it is never removed after
// running.
JobRecord ReadJobTasks(Store& store, int n, Clock& clock)
{
    JobRecord job = ReadJobRecord(store, n, clock);
    job.jobdate = store.ReadValue(kLM, keys::JobKey(n), keys::job::kJobdate, "d");
    return job;
}

// Sets one list's interval to the job's minutes. The two lists must not fall due together, so
// a new interval equal to the other list's gets three minutes more.
void WriteInterval(Store& store, std::string_view own_key, std::string_view other_key,
                   std::string_view other_fallback, double minutes)
{
    const double other_seconds =
        LeadingNumber(store.ReadValue(kLM, other_key, keys::rotation::kInterval, other_fallback));
    if (minutes * 60 == other_seconds)
        minutes += 3;
    store.WriteValue(kLM, own_key, keys::rotation::kInterval, NumberText(minutes * 60));
}

} // namespace

JobExecution::JobExecution(Store& store, Clock& clock, EventLoop& loop, Player& player,
                           MainWindows& windows, Dialogs& dialogs, Switches& switches,
                           LiveFeed& live_feed, NextItem& next_item, ListFiles& list_files,
                           Timer& shutdown_timer)
    : store_(store), clock_(clock), loop_(loop), player_(player), windows_(windows),
      dialogs_(dialogs), switches_(switches), live_feed_(live_feed), next_item_(next_item),
      list_files_(list_files), shutdown_timer_(shutdown_timer)
{
}

void JobExecution::Refused(const AddRefusal& refusal)
{
    if (!failure_.empty())
        failure_ += "; ";
    failure_ += refusal.Text();
}

bool JobExecution::Add(const std::string& path)
{
    if (!PlayerMayTake(path)) {
        Refused({path, std::string(kControlCharacterRefusal)});
        return false;
    }
    player_.TakeAddRefusal(); // one from before this run says nothing about it
    player_.AddFile(path);
    if (const auto refusal = player_.TakeAddRefusal()) {
        Refused(*refusal);
        return false;
    }
    return true;
}

bool JobExecution::RunJob(int n, bool file_task_done)
{
    failure_.clear();
    if (n < 0)
        return false;
    const JobRecord job = ReadJobTasks(store_, n, clock_);

    if (IsOn(job.shutdown)) {
        player_.StopPlay();
        // Neither watchdog may restart play or the player during the countdown.
        windows_.jobs.silencedet.SetText("");
        windows_.jobs.autostart.SetText("");
        if (live_feed_.IsLiveFeedOn()) {
            live_feed_.EndLiveFeed();
            loop_.Pause(100);
        }
        // The countdown takes its first event at 100 ms as its cue to start counting.
        shutdown_timer_.SetInterval(100);
        for (MainWindowState* w : windows_.Main()) {
            w->lbltimer.SetText("");
            w->lbltimer.SetVisible(true);
        }
        shutdown_timer_.Start();
        return false;
    }

    if (IsOn(job.live)) {
        live_feed_.StartLiveFeed(job.wafile);
        return true;
    }

    if (IsOn(job.washuffle))
        player_.ShuffleOn();
    else
        player_.ShuffleOff();
    if (IsOn(job.warepeat))
        player_.RepeatOn();
    else
        player_.RepeatOff();
    if (IsOn(job.jingles))
        switches_.EnableJingles();
    else
        switches_.DisableJingles();
    if (IsOn(job.hvr))
        switches_.EnableSongs();
    else
        switches_.DisableSongs();

    SetCueBox(store_, windows_.jingles, IsOn(job.cuejng));
    SetCueBox(store_, windows_.hvr, IsOn(job.cuehvr));
    SetShuffleBox(store_, windows_.jingles, IsOn(job.shufjng));
    SetShuffleBox(store_, windows_.hvr, IsOn(job.shufhvr));

    // The jingle interval goes first, so the HVR interval is compared with the new one.
    if (const double minutes = LeadingNumber(job.jingleint); minutes > 0) {
        WriteInterval(store_, keys::kJingles, keys::kHVRSongs, "1500", minutes);
        next_item_.ApplyJingleInterval();
    }
    if (const double minutes = LeadingNumber(job.hvrint); minutes > 0) {
        WriteInterval(store_, keys::kHVRSongs, keys::kJingles, "300", minutes);
        next_item_.ApplySongInterval();
    }

    const bool clear = IsOn(job.waclear);
    // A load refused before the player is asked takes the clearing in front of it along, so
    // the list plays on.
    const bool file_refused = PathPresent(job.wafile) && !PlayerMayTake(job.wafile);
    const bool list_refused = PathPresent(job.walist) && !PlayerMayTake(job.walist);
    if (!file_task_done) {
        if (clear && !file_refused && (PathPresent(job.wafile) || !list_refused))
            player_.ClearPlaylist();
        if (PathPresent(job.wafile)) {
            Add(job.wafile);
            // Enqueued behind the song on air unless the player is idle or the list was
            // replaced.
            if (!file_refused && (player_.PlayState() != 1 || clear))
                player_.StartPlay();
        }
    }
    if (PathPresent(job.walist)) {
        if (clear && !list_refused) {
            loop_.Pause(100);
            player_.ClearPlaylist();
        }
        Add(job.walist);
    }
    if (PathPresent(job.jnglist))
        list_files_.LoadJingleList(job.jnglist);
    if (PathPresent(job.hvrlist))
        list_files_.LoadSongList(job.hvrlist);

    // Daily and weekly jobs come again; a job for one date is done once it has run.
    const std::string nodelete =
        store_.ReadValue(kLM, keys::kTessaril, keys::root::kNodelete, "no");
    const char kind = job.jobdate.empty() ? '\0' : job.jobdate.front();
    if (Lower(nodelete) == "no" && kind != 'd' && kind != 'w')
        DeleteJobs(store_, n - 1, clock_);
    return failure_.empty();
}

void JobExecution::RunJobCommand()
{
    // A job under way or waiting for its cue must not be disturbed.
    const Label& notice = windows_.jobs.Label3;
    if (notice.Visible() && !notice.Text().empty())
        return;

    ListBox& list = windows_.jobs.List1;
    int position = -1;
    if (list.Current() >= 0 && list.Selected(list.Current()))
        position = list.Current();
    else if (const auto selected = list.SelectedIndexes(); !selected.empty())
        position = selected.front();
    if (position < 0) {
        dialogs_.MessageBox("You must select a job first.", "Run Job", BoxIcon::Information,
                            BoxButtons::Ok);
        return;
    }
    const int n = position + 1;
    if (dialogs_.MessageBox("Are you sure you want to execute job " + std::to_string(n) +
                                " at this very moment ?",
                            "Run Job", BoxIcon::Question, BoxButtons::YesNo) != BoxAnswer::Yes)
        return;
    // Warned about whenever the run will shut down, which reads "on" in any letter case.
    if (IsOn(store_.ReadValue(kLM, keys::JobKey(n), keys::job::kShutdown, "off")) &&
        dialogs_.MessageBox("Warning ! Running this job will shut down your computer !\n"
                            "Are you sure you want that ?",
                            "Run Job", BoxIcon::Critical, BoxButtons::YesNo) != BoxAnswer::Yes)
        return;
    // Read first: a fixed-date job is gone from the table once it has run.
    const std::string name =
        store_.ReadValue(kLM, keys::JobKey(n), keys::job::kJobname, "Job " + std::to_string(n));
    const bool result = RunJob(n, false);
    Tell(events_, [&] {
        ProgramEvent event;
        event.what = ProgramEvent::What::JobRan;
        event.number = n;
        event.text = name;
        event.ok = result;
        event.why = result ? std::string() : failure_;
        event.by_hand = true;
        return event;
    });
    if (log_ != nullptr &&
        Lower(store_.ReadValue(kLM, keys::kTessaril, keys::root::kLogevents, "yes")) == "yes")
        log_->LogEvent(WithReason(name + " (by hand)", result ? std::string() : failure_), result);
    RequestReload(windows_);
}

} // namespace tessaril
