/*
 * Plays part of one day of the real program in virtual time, against the store handed in, and
 * returns a plan of events and warnings. Rehearse builds a Rehearsal and calls Run, which sets up
 * the simulated surroundings, reads the job table, warns of what is known beforehand, starts the
 * program, runs the day and finishes the plan. Notes from the program reach OnEvent and
 * FollowLine, while a timer calls Sync, which records changes in the program's state by comparing
 * it with what it last saw. The plan is sorted only at the end, because some lines are added later
 * than the time they carry.
 */
#include "rehearse/Rehearsal.hxx"

#include "app/Application.hxx"
#include "base/Text.hxx"
#include "engine/Monitor.hxx"
#include "engine/SchedulerTick.hxx"
#include "engine/Watchdogs.hxx"
#include "jobs/LiveFeed.hxx"
#include "log/EventLog.hxx"
#include "platform/FileSystem.hxx"
#include "platform/Launcher.hxx"
#include "platform/Screen.hxx"
#include "platform/System.hxx"
#include "rehearse/FileTags.hxx"
#include "rotation/NextItem.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <cstdlib>
#endif

namespace tessaril::rehearse
{

namespace
{

namespace fs = std::filesystem;

constexpr Root kLm = Root::LocalMachine;
// How often the window state is looked at, and how far after each tick pass (which comes
// just after each tenth of a second): the state a pass left is seen before the next pass.
constexpr double kPollPeriodMs = 100;
constexpr double kPollPhaseMs = 50;
// Virtual time run between looks at the progress and the cancel request.
constexpr double kStepMs = 60'000;

// The computer is never shut down and nothing is started: both are only noted.
class NotingSystem final : public System
{
public:
    explicit NotingSystem(std::function<void()> on_shutdown) : on_shutdown_(std::move(on_shutdown))
    {
    }
    // Answers true, so the program carries on as if the computer had really been told to shut
    // down.
    bool ShutdownComputer() override
    {
        on_shutdown_();
        return true;
    }
    bool IsNtFamily() override { return true; }

private:
    std::function<void()> on_shutdown_;
};

class NotingLauncher final : public Launcher
{
public:
    // Reports success without starting a process.
    bool Launch(const std::string&, const std::vector<std::string>&, bool) override { return true; }
};

// A folder of the rehearsal's own for the player's files and the event log.
std::string MakePrivateFolder()
{
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error)
        return "";
#ifdef _WIN32
    // create_directory answers false with no error when the folder already exists. Such a name is
    // taken, so the loop draws another; a real error gives up at once.
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = temp / ("tessaril-rehearse-" + std::to_string(random()));
        if (fs::create_directory(folder, error))
            return folder.string();
        if (error)
            return "";
    }
    return "";
#else
    // mkdtemp writes the chosen name over the X's, so it needs a buffer it may change. The same
    // string is then the folder's path.
    std::string pattern = (temp / "tessaril-rehearse-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return "";
    return pattern;
#endif
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// A length of time written as a time of day: 125 seconds gives 00:02:05. Negative values count as
// zero, and whole days are dropped.
std::string Duration(int seconds)
{
    return FormatTime({seconds < 0 ? 0 : seconds % kSecondsPerDay});
}

std::string_view ListWord(RotationKind kind)
{
    return kind == RotationKind::Jingles ? "jingle" : "HVR song";
}

// No list means the note is about a job, as in the program's own notes.
Band BandOf(std::optional<RotationKind> list)
{
    if (!list)
        return Band::Jobs;
    return *list == RotationKind::Jingles ? Band::Jingles : Band::Songs;
}

// One job of the table as the calendar reads it, for what can be said before the run.
struct TableJob {
    long long number = 0;
    std::string name;
    std::string jobdate;
    Schedule schedule;
    std::optional<TimeOfDay> time;
};

// Good for one run: Run moves the plan out at its end. Many callbacks hold this object's address,
// so it can be neither copied nor moved.
class Rehearsal
{
public:
    Rehearsal(std::unique_ptr<Store> store, const Options& options)
        : options_(options), store_(std::move(store))
    {
        plan_.date = options.from.date;
        plan_.from = options.from.time.seconds;
        // An end before the start is raised to the start, which gives an empty day: from 36000 and
        // until 30000 gives until 36000, and RunTheDay then makes no step.
        plan_.until = std::clamp(options.until, plan_.from, kSecondsPerDay);
    }
    ~Rehearsal()
    {
        // The program and the player go before their folder does.
        app_.reset();
        player_.reset();
        if (!folder_.empty()) {
            // The overload with an error code is used because a destructor must not throw; a
            // folder that cannot be removed is left behind.
            std::error_code ignored;
            fs::remove_all(folder_, ignored);
        }
    }
    Rehearsal(const Rehearsal&) = delete;
    Rehearsal& operator=(const Rehearsal&) = delete;

    // The order matters: WarnBeforeTheDay works on the table and the due jobs that ReadTable
    // gathers, Start aims its first check at those due jobs, and Finish takes up where the checks
    // stopped.
    Plan Run()
    {
        // Setup has already put its reason into the plan, so the plan is returned with that
        // warning and no events.
        if (!Setup())
            return std::move(plan_);
        ReadTable();
        WarnBeforeTheDay();
        Start();
        RunTheDay();
        Finish();
        return std::move(plan_);
    }

private:
    // --- Building the world.

    bool Setup()
    {
        if (!store_) {
            plan_.warnings.push_back(
                {std::nullopt, WarningKind::Failed, "no store to rehearse", std::nullopt});
            return false;
        }
        folder_ = MakePrivateFolder();
        if (folder_.empty()) {
            plan_.warnings.push_back({std::nullopt, WarningKind::Failed,
                                      "no private folder for the rehearsal", std::nullopt});
            return false;
        }
        player_folder_ = folder_ + kPathSeparator;

        // Changed in the copy where the rehearsal needs it and the day does not depend on it:
        // every job and insert is logged, whatever the station logs, songs are not, the log is
        // never trimmed, and the start is quick and leaves the player as it stands (autoplay is
        // put back once the program has started).
        store_->WriteValue(kLm, keys::kTessaril, keys::root::kLogevents, "yes");
        store_->WriteValue(kLm, keys::kTessaril, keys::root::kLogsongs, "no");
        store_->WriteValue(kLm, keys::kTessaril, keys::root::kTrimlog, "0");
        store_->WriteValue(kLm, keys::kTessaril, keys::root::kQuickstart, "yes");
        // Read with a marker as the default, so that Start can tell a value that was missing from
        // one that was empty and put back exactly what was there.
        autoplay_ = store_->ReadValue(kLm, keys::kTessaril, keys::root::kAutoplay, kAbsent);
        store_->WriteValue(kLm, keys::kTessaril, keys::root::kAutoplay, "no");

        time_ = std::make_unique<VirtualTime>(options_.from);
        dialogs_ = std::make_unique<ScriptedDialogs>();
        // Nobody is there to read a box during a rehearsal, so each one shown becomes a warning at
        // the virtual second it came up.
        dialogs_->SetBoxObserver([this](const BoxRecord& box) {
            Warn(Now(), WarningKind::Box,
                 "the program would show the box " + Quoted(box.title) + ": " + box.text);
        });
        // A plain pointer is enough: the player is reset in the destructor, while time_ still
        // lives.
        VirtualTime* time = time_.get();
        player_ = std::make_unique<SimulatedPlayer>(
            [time] { return static_cast<long long>(time->NowMs()); }, player_folder_);
        player_->SetEventLoop(time);
        player_->InstallProgramFile();
        player_->SetRefuseMissingFiles(true);
        player_->SetSeed(options_.seed);
        player_->SetFileLookup([this](const std::string& path) { return LookUp(path); });
        LoadPlayer();
        // Observed only after LoadPlayer, so that putting the starting list in place is not taken
        // for commands of the program.
        player_->SetCommandObserver([this](const std::string& command) { OnCommand(command); });

        system_ = std::make_unique<NotingSystem>([this] { OnShutdown(); });
        launcher_ = std::make_unique<NotingLauncher>();
        random_ = std::make_unique<RandomNumbers>(options_.seed);

        FrontEnd front_end;
        front_end.own_folder = [this] { return folder_; };
        // Only sets a flag. RunTheDay looks at it between its steps, and Sync and the timers stop
        // their work when they see it.
        front_end.end_program = [this] { ended_ = true; };
        app_ = std::make_unique<Application>(Ports{*store_, *time_, *time_, *dialogs_, *player_,
                                                   *system_, *launcher_, screen_, random_.get()},
                                             std::move(front_end));
        // From the first pass on, before anything else is watched.
        app_->Events().Listen([this](const ProgramEvent& event) { FollowLine(event); });
        return true;
    }

    // Asks the caller's source first, then the tags of the file itself. If neither knows the file,
    // its path is kept for the warning in Finish about an assumed length.
    std::optional<FileFacts> LookUp(const std::string& path)
    {
        if (options_.player_files)
            if (std::optional<FileFacts> facts = options_.player_files(path))
                return facts;
        if (std::optional<FileFacts> facts = ReadFileTags(path))
            return facts;
        // A set, so a path asked for many times during the day still gives one warning.
        defaulted_.insert(path);
        return std::nullopt;
    }

    // The player as the station's stands: its list, the entry on air and how far into it,
    // shuffle and repeat.
    void LoadPlayer()
    {
        const PlayerStart& start = options_.player;
        for (const PlayerEntry& entry : start.entries) {
            // An entry with "://" is a stream: it has no file to declare and goes into the list as
            // it is.
            if (entry.path.find("://") == std::string::npos) {
                if (entry.seconds) {
                    player_->DeclareFile(entry.path, *entry.seconds, entry.artist, entry.title);
                } else if (!entry.artist.empty() || !entry.title.empty()) {
                    // Artist or title are known but the length is not. Declaring the file needs
                    // all of them, so the length is looked up, and the default is taken when
                    // nobody knows it.
                    const std::optional<FileFacts> facts = LookUp(entry.path);
                    player_->DeclareFile(entry.path, facts ? facts->seconds : kDefaultLengthSeconds,
                                         entry.artist, entry.title);
                }
            }
            // Every entry is added, in order, so that start.current still points at the right one.
            player_->UserAdd(entry.path);
        }
        player_->UserRepeat(start.repeat);
        player_->UserShuffle(start.shuffle);
        // With no entry on air, the elapsed time and the status have nothing to apply to and are
        // ignored.
        if (!start.current)
            return;
        const auto elapsed_ms = static_cast<long long>(std::llround(start.elapsed_seconds * 1000));
        // Playing comes first even for a paused or stopped player, since this is what sets the
        // entry and the position in it; the pause or stop follows.
        player_->UserPlayAt(*start.current, elapsed_ms);
        if (start.status == PlayerStatus::Paused)
            player_->UserPause();
        else if (start.status == PlayerStatus::Stopped)
            player_->UserStop();
    }

    // --- Time.

    // Seconds after midnight of the rehearsed day (past midnight: 86400 and more).
    int Now() { return static_cast<int>(std::floor(DayMs() / 1000)); }

    // Milliseconds since midnight of the rehearsed day. They go on growing past midnight instead
    // of falling back to zero: 00:00:01.250 on the next day is 86401250. Comparisons with
    // plan_.until rely on that.
    double DayMs()
    {
        const DateTime now = time_->Now();
        const long long days = now.date.DayNumber() - plan_.date.DayNumber();
        return static_cast<double>(days * kSecondsPerDay + now.time.seconds) * 1000.0 +
               now.millisecond;
    }

    // --- What the plan says.

    void Add(Event event)
    {
        // The end itself is outside the plan: with until at 3600, an event at 3599 stays and one
        // at 3600 is dropped. The start line is exempt because in an empty day its time equals
        // until.
        if (event.time >= plan_.until && event.kind != EventKind::Start)
            return;
        plan_.events.push_back(std::move(event));
    }

    // Stamps the event with the current virtual second, so it must be called when the thing
    // happens; a caller that wants another time sets it afterwards.
    Event Make(EventKind kind, Band band, std::string text)
    {
        Event event;
        event.time = Now();
        event.kind = kind;
        event.band = band;
        event.text = std::move(text);
        return event;
    }

    // A warning about a job goes on the jobs' band unless it says otherwise.
    void Warn(std::optional<int> time, WarningKind kind, std::string text,
              std::optional<Band> band = std::nullopt)
    {
        // Warnings with a time end where the events end. Those without one hold all day and are
        // always kept.
        if (time && *time >= plan_.until)
            return;
        if (!band && (kind == WarningKind::Missed || kind == WarningKind::Past ||
                      kind == WarningKind::SameSecond))
            band = Band::Jobs;
        plan_.warnings.push_back({time, kind, std::move(text), band});
    }

    // --- The job table, before the day is run.

    void ReadTable()
    {
        const long long count = JobCount(*store_);
        // Jobs are numbered from 1 in the store, and that number is what the plan shows.
        for (long long n = 1; n <= count; ++n) {
            const std::string key = keys::JobKey(n);
            TableJob job;
            job.number = n;
            job.jobdate = store_->ReadValue(kLm, key, keys::job::kJobdate, "");
            const std::string jobtime = store_->ReadValue(kLm, key, keys::job::kJobtime, "");
            job.name = store_->ReadValue(kLm, key, keys::job::kJobname, "Job " + std::to_string(n));
            if (job.jobdate.empty() || jobtime.empty()) {
                // The calendar stops reading the table here: this job and those after it are
                // never listed or planned.
                Warn(std::nullopt, WarningKind::Missed,
                     "job " + std::to_string(n) + " " + Quoted(job.name) +
                         " has no date or no time: it and every job after it (" +
                         std::to_string(count - n + 1) + " in all) never run");
                break;
            }
            job.schedule = ReadSchedule(job.jobdate);
            job.time = ParseTime(jobtime);
            if (!job.time)
                Warn(std::nullopt, WarningKind::Missed,
                     "job " + std::to_string(n) + " " + Quoted(job.name) + " has the time " +
                         Quoted(jobtime) + ", which is no time of day: it never runs");
            // Kept even when its time cannot be read, so that its files are still checked later.
            // Without a time it can never become due.
            table_.push_back(std::move(job));
        }
        // due_ points into table_, so it is filled only when the table is complete: adding to the
        // table afterwards could move its jobs and leave the pointers hanging. With a start at
        // 10:00:00, a job at 10:00:00 is not due and one at 10:00:01 is.
        for (const TableJob& job : table_) {
            // The calendar plans only jobs strictly later than the second it is built in.
            if (job.time && RunsOn(job.schedule, plan_.date) && job.time->seconds > plan_.from &&
                job.time->seconds < plan_.until)
                due_.push_back(&job);
        }
        // In time order, which both the search for jobs at the same second and the timer that
        // checks due jobs one after another depend on.
        std::stable_sort(due_.begin(), due_.end(), [](const TableJob* a, const TableJob* b) {
            return a->time->seconds < b->time->seconds;
        });
    }

    std::string JobWords(const TableJob& job)
    {
        return "job " + std::to_string(job.number) + " " + Quoted(job.name);
    }

    // Uses only the store, the table and the files on disk, so these warnings are there even if
    // the program then fails to start.
    void WarnBeforeTheDay()
    {
        // Fixed dates that have gone by: such a job stays in the table and never runs.
        for (const TableJob& job : table_) {
            // Only a fixed date can go by for good.
            if (job.schedule.kind != ScheduleKind::Fixed || !job.time)
                continue;
            // On the day itself, a job at the very second of the start counts as gone by. This is
            // the other side of the strict comparison in ReadTable, so no job is both past and
            // due.
            const bool past = job.schedule.date < plan_.date ||
                              (job.schedule.date == plan_.date && job.time->seconds <= plan_.from);
            if (past)
                Warn(std::nullopt, WarningKind::Past,
                     JobWords(job) + " was due on " + FormatDate(job.schedule.date) + " at " +
                         FormatTime(*job.time) + ": it never runs");
        }

        // Jobs at the same second: the calendar takes the lowest number and the rest never run.
        for (std::size_t i = 0; i < due_.size();) {
            // Equal times stand next to each other after the sort, so i to j - 1 is one group.
            // Times 3600, 3600, 7200 give a group of two and then a group of one, which needs no
            // warning.
            std::size_t j = i + 1;
            while (j < due_.size() && due_[j]->time == due_[i]->time)
                ++j;
            if (j - i > 1) {
                // A copy, so that due_ keeps its order while the group is sorted by number.
                std::vector<const TableJob*> group(due_.begin() + static_cast<long>(i),
                                                   due_.begin() + static_cast<long>(j));
                std::sort(group.begin(), group.end(), [](const TableJob* a, const TableJob* b) {
                    return a->number < b->number;
                });
                std::string text = "jobs ";
                // Three jobs read as: jobs 3 "A", 5 "B" and 9 "C". The last one is joined with
                // "and", those between with commas.
                for (std::size_t k = 0; k < group.size(); ++k) {
                    if (k > 0)
                        text += k + 1 == group.size() ? " and " : ", ";
                    text += std::to_string(group[k]->number) + " " + Quoted(group[k]->name);
                }
                text += " are due at the same second: only job " +
                        std::to_string(group.front()->number) + " runs";
                Warn(due_[i]->time->seconds, WarningKind::SameSecond, text);
                // Starts at 1, as the lowest number does run. The others are remembered so that
                // CheckDueJob and Finish do not warn about them a second time.
                for (std::size_t k = 1; k < group.size(); ++k)
                    same_second_.insert(group[k]);
            }
            i = j;
        }

        // Files that are not there: a job hands the player a path that does not exist, or a
        // list file that cannot be loaded; an item is deleted from its list when it falls due.
        static constexpr struct {
            std::string_view value;
            std::string_view what;
        } kJobFiles[] = {
            {keys::job::kWafile, "file"},
            {keys::job::kWalist, "playlist"},
            {keys::job::kJnglist, "jingle list"},
            {keys::job::kHvrlist, "HVR list"},
        };
        for (const TableJob& job : table_) {
            const std::string key = keys::JobKey(job.number);
            for (const auto& file : kJobFiles) {
                const std::string path = store_->ReadValue(kLm, key, file.value, "0");
                // Values that name no path, and streams, are passed over, because neither is a
                // file that could be looked for.
                if (!PathPresent(path) || path.find("://") != std::string::npos)
                    continue;
                // A job due in the rehearsed time gets the warning at its second; for other jobs
                // DueTime gives nothing and the warning holds all day.
                if (!FileExists(path))
                    Warn(DueTime(job), WarningKind::Missing,
                         JobWords(job) + ": its " + std::string(file.what) + " " + path +
                             " does not exist",
                         Band::Jobs);
            }
        }
        for (RotationKind kind : {RotationKind::Jingles, RotationKind::Songs}) {
            const RotationList& list = ListOf(kind);
            const long long count = ItemCount(*store_, list);
            long long missing = 0;
            for (long long n = 1; n <= count; ++n) {
                const std::string path = ReadItem(*store_, list, n);
                if (FileExists(path))
                    continue;
                ++missing;
                Warn(std::nullopt, WarningKind::Missing,
                     std::string(ListWord(kind)) + " " + std::to_string(n) + " " + path +
                         " does not exist: it is deleted from its list when it falls due",
                     BandOf(kind));
            }
            // An empty list does not count as all missing, because nothing in it will be deleted.
            // Three items with three files missing set the flag, and Finish then says the list
            // will run out.
            all_missing_[Index(kind)] = count > 0 && missing == count;
        }
    }

    // The job's time today when it is due in the rehearsed part of the day.
    std::optional<int> DueTime(const TableJob& job)
    {
        // Compares addresses, not contents, so the job must be passed as the element of table_
        // itself; a copy would never be found.
        for (const TableJob* due : due_)
            if (due == &job)
                return job.time->seconds;
        return std::nullopt;
    }

    // --- The day.

    void Start()
    {
        // What each list goes on with: the running program stored its next item as lastone
        // when it chose it, whereas a start chooses the one after.
        std::string lastone[2];
        // Read before the program starts, because the start makes its own choice of next item and
        // these values would be gone.
        for (RotationKind kind : {RotationKind::Jingles, RotationKind::Songs})
            lastone[Index(kind)] =
                store_->ReadValue(kLm, ListOf(kind).key, keys::rotation::kLastone, "");
        const StartupResult started = app_->Start();
        // Done before looking at whether the start succeeded. A value that was missing is deleted
        // again rather than written, so the program meets the same store as on the station.
        if (autoplay_ == kAbsent)
            store_->DeleteValue(kLm, keys::kTessaril, keys::root::kAutoplay);
        else
            store_->WriteValue(kLm, keys::kTessaril, keys::root::kAutoplay, autoplay_);
        // Leaves without the start line, the listener and the two timers. RunTheDay still follows,
        // and so tests the timers before using them.
        if (started != StartupResult::Started) {
            Warn(Now(), WarningKind::Failed, "the program did not start");
            return;
        }
        MainWindows& w = app_->Windows();
        // The running program knows better than the store. A due time is taken over only if it can
        // be read as a time; otherwise the one from the start stays.
        if (options_.live) {
            const LiveState& live = *options_.live;
            if (ParseTime(live.lbljngcnt))
                w.jobs.lbljngcnt.SetText(live.lbljngcnt);
            if (ParseTime(live.lblhvrcnt))
                w.jobs.lblhvrcnt.SetText(live.lblhvrcnt);
            // Place 0 is jingles and place 1 is songs, as Index counts them. These replace the
            // stored values even when they are no number; the range check below then leaves the
            // program's own choice standing.
            lastone[0] = live.nextjng;
            lastone[1] = live.nextsong;
        }
        for (RotationKind kind : {RotationKind::Jingles, RotationKind::Songs}) {
            RotationWindowState& window = w.Rotation(kind);
            const long long next = LeadingInteger(lastone[Index(kind)]);
            // Items run from 1 to the list's count. With five items, 5 is accepted, while 0 and 6
            // leave what the start chose.
            if (next < 1 || next > window.List1.Count())
                continue;
            // The window's field and the stored value are changed together, since the program
            // keeps its next item in both.
            window.next_field.SetText(std::to_string(next));
            store_->WriteValue(kLm, ListOf(kind).key, keys::rotation::kLastone,
                               std::to_string(next));
        }
        // The starting point for Sync, which reports a list as run out only when its count falls
        // to zero from above, so a list empty from the start is not reported.
        for (RotationKind kind : {RotationKind::Jingles, RotationKind::Songs})
            list_count_[Index(kind)] = w.Rotation(kind).List1.Count();
        // A player that already stands stopped at the start must not be reported by the first Sync
        // as having come to the end of its list.
        stopped_ = line_ == Line::Stopped;

        Event start = Make(EventKind::Start, Band::Jobs, StartText());
        // Carries the asked start time instead of the current second, so it stands at the head of
        // the plan.
        start.time = plan_.from;
        Add(std::move(start));

        // Listens only from here on: what happened while the program started is not part of the
        // plan. FollowLine has listened all along, so line_ is already right.
        app_->Events().Listen([this](const ProgramEvent& event) { OnEvent(event); });
        poll_ = time_->CreateTimer([this] { Poll(); });
        poll_->SetSingleShot(true);
        AimPoll();
        check_ = time_->CreateTimer([this] { CheckDueJob(); });
        check_->SetSingleShot(true);
        AimCheck();
    }

    // One line with the player's source, its list and position, and what each rotation list has
    // next. It reads the windows' fields, so it must come after Start has corrected them.
    std::string StartText()
    {
        const PlayerStart& p = options_.player;
        std::string text = "player: " + p.source;
        if (!p.entries.empty()) {
            text += ", " + std::to_string(p.entries.size()) + " entries";
            // The entry is counted from 0 inside and shown from 1, so 2 reads as entry 3.
            if (p.current) {
                text += ", entry " + std::to_string(*p.current + 1);
                text += p.status == PlayerStatus::Playing  ? " playing at "
                        : p.status == PlayerStatus::Paused ? " paused at "
                                                           : " stopped at ";
                text += Duration(static_cast<int>(p.elapsed_seconds));
            }
        }
        MainWindows& w = app_->Windows();
        const auto due = [&](RotationKind kind, std::string_view what) {
            const RotationWindowState& window = w.Rotation(kind);
            // A list that is switched off is called off whether or not it has items; only a list
            // that is on and has items has a next item and a due time to show.
            if (window.switch_field == "stop")
                return std::string(what) + " off";
            if (window.List1.Count() == 0)
                return std::string(what) + " list empty";
            const Field& field =
                kind == RotationKind::Jingles ? w.jobs.lbljngcnt : w.jobs.lblhvrcnt;
            return std::string(what) + " " + window.next_field.Text() + " due " + field.Text();
        };
        text += "; " + due(RotationKind::Jingles, "jingle") + ", " +
                due(RotationKind::Songs, "HVR song");
        text +=
            options_.live ? " (as the program has them)" : " (due times counted from the start)";
        return text;
    }

    void RunTheDay()
    {
        // Measured from where the virtual clock stands now, so time that the start has used up is
        // not run again beyond the end.
        const double total = plan_.until * 1000.0 - DayMs();
        double done = 0;
        while (done < total && !ended_) {
            // Asked before each step, so a cancel takes effect after at most one minute of virtual
            // time. Events gathered until then stay in the plan.
            if (options_.cancelled && options_.cancelled()) {
                plan_.cancelled = true;
                break;
            }
            // The last step is cut to what is left: 90 seconds are run as one step of 60 and one
            // of 30, never past the end.
            const double step = std::min(kStepMs, total - done);
            time_->Run(step);
            done += step;
            if (options_.progress)
                options_.progress(total > 0 ? std::min(1.0, done / total) : 1.0);
        }
        // The timers do not exist when the program did not start.
        if (poll_)
            poll_->Stop();
        if (check_)
            check_->Stop();
    }

    void Finish()
    {
        // CloseCue removes the entry it is given, which is what ends this loop. These lines must
        // be added before the sort, as they carry the time at which the wait began.
        while (!cues_.empty())
            CloseCue(cues_.begin()->first, "still waiting when the rehearsal ends");

        // Due jobs the day did not get to.
        if (plan_.ended_at && !plan_.cancelled) {
            // Goes on from the first job that CheckDueJob has not judged yet, so none is reported
            // twice. It applies only after a shutdown: after a cancel, nothing is known about the
            // rest of the day.
            for (; next_check_ < due_.size(); ++next_check_) {
                const TableJob& job = *due_[next_check_];
                if (!same_second_.contains(&job))
                    Warn(job.time->seconds, WarningKind::Missed,
                         JobWords(job) + " at " + FormatTime(*job.time) +
                             " will not run: the computer shuts down at " +
                             ClockText(*plan_.ended_at));
            }
        }

        // A list seen to run empty during the day gets that time. The forecast from the missing
        // files is used only when this was not seen, so a list gets one such warning at most.
        for (RotationKind kind : {RotationKind::Jingles, RotationKind::Songs}) {
            const int i = Index(kind);
            if (emptied_at_[i])
                Warn(emptied_at_[i], WarningKind::RunsOut,
                     "the " + std::string(ListWord(kind)) +
                         " list runs out: its last item was a missing file",
                     BandOf(kind));
            else if (all_missing_[i])
                Warn(std::nullopt, WarningKind::RunsOut,
                     "the " + std::string(ListWord(kind)) +
                         " list will run out: every item in it is a missing file",
                     BandOf(kind));
        }
        // One warning for the whole day, at the first time it happened, with the count if there
        // were more.
        if (ran_dry_at_)
            Warn(ran_dry_at_, WarningKind::RunsOut,
                 "the player's list runs out: the player stands stopped" +
                     (ran_dry_ > 1 ? " (" + std::to_string(ran_dry_) + " times in all)"
                                   : std::string()),
                 Band::Watchdogs);
        for (const std::string& path : defaulted_)
            Warn(std::nullopt, WarningKind::Length,
                 "the length of " + path + " is not known: taken as " +
                     std::to_string(static_cast<int>(kDefaultLengthSeconds)) + " seconds");

        // A wait for a cue is added when it ends but carries the time it began, so the events are
        // out of order until here. The sort is stable: events of the same second keep the order in
        // which they were added.
        std::stable_sort(plan_.events.begin(), plan_.events.end(),
                         [](const Event& a, const Event& b) { return a.time < b.time; });
        std::stable_sort(plan_.warnings.begin(), plan_.warnings.end(),
                         [](const Warning& a, const Warning& b) {
                             // Warnings that hold all day count as -1 and so come before one at
                             // midnight, whose time is 0.
                             return a.time.value_or(-1) < b.time.value_or(-1);
                         });
    }

    // --- Watching the program.

    enum class Line { OnAir, Gone, Failed, Stopped };
    struct UnderWay {
        long long number = 0;
        // Waiting for the song on air to end; it stays so while the run that follows does
        // its work.
        bool cue = false;
    };

    // The place of a list in every two-element array here, and the base of CueKey.
    static int Index(RotationKind kind) { return kind == RotationKind::Jingles ? 0 : 1; }

    // The name is added only when the job under way is also the last one fired; otherwise the
    // number alone is given.
    std::string JobNoticeWords()
    {
        const long long n = job_underway_ ? job_underway_->number : 0;
        std::string words = "job " + std::to_string(n);
        if (n == current_job_.number && !current_job_.name.empty())
            words += " " + Quoted(current_job_.name);
        return words;
    }

    // Works in two rounds. The first switch finishes the notes that need no subject and lets only
    // six kinds through; the second builds lines that name the job or item. Sync runs before a
    // note is recorded, so changes that came first also stand first in the plan.
    void OnEvent(const ProgramEvent& note)
    {
        using What = ProgramEvent::What;
        switch (note.what) {
        case What::Fired:
        case What::CueWaitStarted:
        case What::CueWaitEnded:
        case What::CueWaitGivenUp:
        case What::PutOff:
        case What::Moved:
            break;
        case What::JobRan:
            // A job run with the "Run job" button makes no insert wait and is no planned job.
            if (note.by_hand)
                return;
            // Must come before job_underway_ is reset: if live feed has ended through this job,
            // Sync names the job as the reason only while it is still under way.
            Sync();
            OnJobRan(note);
            job_underway_.reset();
            return;
        case What::InsertEnded:
            Sync();
            OnInsertEnded(note);
            // Cleared after the line is written. From now on the item no longer explains why
            // others are put off or a job is missed.
            item_underway_[Index(*note.list)].reset();
            return;
        case What::SilenceRestarted:
            Sync();
            SilenceRestart(note.number);
            return;
        case What::PlayerRelaunched:
            Sync();
            Add(Make(EventKind::Relaunch, Band::Watchdogs, "the player is started again"));
            return;
        default:
            return;
        }
        Sync();
        const std::string subject =
            note.list ? std::string(ListWord(*note.list)) + " " + std::to_string(note.number)
                      : "job " + std::to_string(note.number) + " " + Quoted(note.text);
        switch (note.what) {
        case What::Fired:
            if (!note.list) {
                // Stays set after the run ends, because live feed and the shutdown name the last
                // fired job in their lines.
                current_job_ = {note.number, note.text};
                // Kept by second and name; CheckDueJob looks for exactly this pair to tell that a
                // due job did fire.
                fired_.insert({Now(), note.text});
                job_underway_ = UnderWay{note.number};
            } else {
                // The path is kept from the firing, because an item whose file is missing is gone
                // from its list by the time its end is reported.
                fired_item_[Index(*note.list)] = {note.number, note.text};
                item_underway_[Index(*note.list)] = UnderWay{note.number};
            }
            break;
        case What::CueWaitStarted: {
            if (std::optional<UnderWay>& underway = UnderWayOf(note.list))
                underway->cue = true;
            // Made now for the sake of its time. It waits in cues_ without a text, as how long the
            // wait lasted is known only at its end.
            Event event = Make(EventKind::Cue, BandOf(note.list), "");
            event.number = note.number;
            event.name = note.text;
            cues_[CueKey(note.list)] = {subject, std::move(event)};
            break;
        }
        case What::CueWaitEnded:
            CloseCue(CueKey(note.list), "");
            break;
        case What::CueWaitGivenUp:
            CloseCue(CueKey(note.list), "given up for job " + std::to_string(note.job));
            // The item is dropped in favour of the job, so it is no longer under way and must not
            // be named as the reason for later delays.
            UnderWayOf(note.list).reset();
            break;
        case What::PutOff: {
            std::string why;
            if (note.reason == SchedulerNote::Reason::JobUnderWay) {
                why = JobNoticeWords() +
                      (job_underway_ && job_underway_->cue ? " waits for its cue" : " runs");
            } else {
                // When no job is in the way, it is the other list's item that holds this one up.
                // This branch needs note.list to be set, since it reads it without a test.
                const RotationKind other = *note.list == RotationKind::Jingles
                                               ? RotationKind::Songs
                                               : RotationKind::Jingles;
                const std::optional<UnderWay>& underway = item_underway_[Index(other)];
                why = std::string(ListWord(other)) + " " +
                      std::to_string(underway ? underway->number : 0) +
                      (underway && underway->cue ? " waits for its cue" : " is being inserted");
            }
            Event event = Make(EventKind::PutOff, BandOf(note.list),
                               subject + " to " + FormatTime(note.due) + ": " + why);
            event.number = note.number;
            Add(std::move(event));
            break;
        }
        case What::Moved: {
            const std::string why =
                note.reason == SchedulerNote::Reason::NearJob
                    ? "within a minute of job " + std::to_string(note.job) + " at " +
                          FormatTime(note.near)
                    : "within a minute of the jingle due at " + FormatTime(note.near);
            Event event = Make(EventKind::Spacing, BandOf(note.list),
                               subject + " to " + FormatTime(note.due) + ": " + why);
            event.number = note.number;
            Add(std::move(event));
            break;
        }
        default:
            break;
        }
    }

    // 0 for the job, 1 for jingles, 2 for songs, so each can have one wait open at a time.
    static int CueKey(std::optional<RotationKind> list) { return list ? Index(*list) + 1 : 0; }

    // Writes the line for a wait that is over. A wait opened at 3600 and closed at 3725 stands at
    // 3600 with "held 00:02:05". A key with no open wait does nothing.
    void CloseCue(int key, const std::string& how)
    {
        const auto it = cues_.find(key);
        if (it == cues_.end())
            return;
        Event event = std::move(it->second.event);
        event.seconds = Now() - event.time;
        event.text =
            it->second.subject + " waits for the song on air: held " + Duration(event.seconds);
        if (!how.empty())
            event.text += ", " + how;
        // Only now, as the text above still reads the subject from the entry.
        cues_.erase(it);
        Add(std::move(event));
    }

    // What was under way for the list (none: the job).
    std::optional<UnderWay>& UnderWayOf(std::optional<RotationKind> list)
    {
        return list ? item_underway_[Index(*list)] : job_underway_;
    }

    void OnJobRan(const ProgramEvent& ran)
    {
        const long long n = ran.number;
        const bool ok = ran.ok;
        // Named as the event log names the run, a failure's reason after the name; the reason
        // is told apart when the run is the fired job's, as its name shows.
        std::string name = WithReason(ran.text, ran.why);
        std::string reason;
        // For a failed run of the last fired job, the name is cut back to the bare job name and
        // the reason goes after FAILED. If no reason can be told apart, the combined name stays
        // whole, so nothing is lost.
        if (n == current_job_.number && !ok) {
            reason = ReasonAfter(name, current_job_.name);
            if (!reason.empty())
                name = current_job_.name;
        }
        std::string text = std::to_string(n) + " " + Quoted(name) + " " + (ok ? "OK" : "FAILED");
        if (!reason.empty())
            text += ": " + reason;
        if (app_->Watch().ShutdownCountdownRunning())
            text += ": the shutdown countdown starts";
        Event event = Make(EventKind::Job, Band::Jobs, text);
        event.number = n;
        event.name = name;
        event.ok = ok;
        Add(std::move(event));
    }

    void OnInsertEnded(const ProgramEvent& ended)
    {
        const RotationKind kind = *ended.list;
        const long long n = ended.number;
        const bool ok = ended.ok;
        const FiredItem& fired = fired_item_[Index(kind)];
        // Looking the number up in the list is only for an item whose firing was not seen: after a
        // deletion the same number may belong to another item.
        const std::string path =
            fired.number == n ? fired.path : ReadItem(*store_, ListOf(kind), n);
        std::string text = std::to_string(n) + " " + path + " " + (ok ? "OK" : "FAILED");
        const std::string reason = ok ? std::string() : ended.why;
        // The player's own reason comes first. Without one, a look at the disk decides between a
        // file the player refused and one that is not there.
        if (!reason.empty())
            text += ": the player did not take it: " + reason;
        else if (!ok)
            text += FileExists(path) ? ": the player did not take it"
                                     : ": the file does not exist; deleted from the list";
        Event event = Make(kind == RotationKind::Jingles ? EventKind::Jingle : EventKind::Hvr,
                           BandOf(kind), text);
        event.number = n;
        event.name = path;
        event.ok = ok;
        Add(std::move(event));
    }

    void OnCommand(const std::string& command)
    {
        // app_ is still null while the Application is being built, so commands sent from its
        // construction are ignored.
        if (!app_)
            return;
        // Sync comes before the flag changes, so that a stop which has already happened is judged
        // by the commands sent before it, not by this one.
        Sync();
        // A stop the program asked for is not the end of the player's list. The mark holds until
        // the next StartPlay; other commands leave it alone.
        if (command == "StopPlay")
            stopped_by_command_ = true;
        else if (command == "StartPlay")
            stopped_by_command_ = false;
    }

    // A player with nothing to play stays stopped, and the detector tries again and again: one
    // line for the whole run of tries.
    void SilenceRestart(long long seconds)
    {
        const std::string first =
            "the player stood stopped for " + std::to_string(seconds) + " seconds: play sent";
        // The tries are gathered only while the player still stands stopped and the silence line
        // is the last event. Anything added in between starts a new line. The test of the kind
        // keeps another sort of event from being overwritten if Add dropped the silence line.
        if (silence_event_ && stopped_ && plan_.events.size() == *silence_event_ + 1 &&
            plan_.events.back().kind == EventKind::Silence) {
            ++silence_repeats_;
            // The text is built anew each time. After the first try and two more it says "and
            // again 2 times", with the time of the latest.
            plan_.events.back().text = first + ", and again " + std::to_string(silence_repeats_) +
                                       " times until " + ClockText(Now()) +
                                       " without play beginning";
            return;
        }
        Add(Make(EventKind::Silence, Band::Watchdogs, first));
        // The list is never empty here, because the start line is added before OnEvent begins to
        // listen. The place stays valid until Finish sorts the events.
        silence_event_ = plan_.events.size() - 1;
        silence_repeats_ = 0;
    }

    void OnShutdown()
    {
        Sync();
        std::string text = "the computer shuts down";
        if (!current_job_.name.empty())
            text += " (job " + Quoted(current_job_.name) + ")";
        Add(Make(EventKind::Shutdown, Band::Watchdogs, text));
        // This is what makes Finish warn about the due jobs that were left. The run itself stops
        // through ended_, which the end of the program sets.
        plan_.ended_at = Now();
    }

    // What the player's line says, as its events tell it; followed on its own, so that the
    // moments the plan compares it at stay those of Sync.
    void FollowLine(const ProgramEvent& event)
    {
        using What = ProgramEvent::What;
        // Changes line_ alone and writes nothing to the plan; Sync picks the change up, at the
        // next note or the next poll. Other events leave the line as it was.
        switch (event.what) {
        case What::PlayerGone:
            line_ = Line::Gone;
            break;
        case What::PlayerFailed:
            line_ = Line::Failed;
            break;
        case What::PlayerStopped:
            line_ = Line::Stopped;
            break;
        case What::PlayerBack:
        case What::PlayerPlaying:
            line_ = Line::OnAir;
            break;
        default:
            break;
        }
    }

    // What the program is doing, compared with what it did: live feed, the player standing
    // stopped, the rotation lists running dry.
    void Sync()
    {
        // Nothing is compared before the program exists or after it has ended, as its windows
        // closing down are not events of the day.
        if (!app_ || ended_)
            return;
        MainWindows& w = app_->Windows();
        const bool live = app_->Feed().IsLiveFeedOn();
        // Only a change gives a line, so calling Sync often does no harm.
        if (live != live_) {
            live_ = live;
            if (live) {
                // The stream is read from the last fired job, which is taken to be the one that
                // began the live feed.
                const std::string stream = store_->ReadValue(kLm, keys::JobKey(current_job_.number),
                                                             keys::job::kWafile, "");
                Event event =
                    Make(EventKind::Live, Band::LiveFeed,
                         "starts: " + stream + " (job " + Quoted(current_job_.name) + ")");
                event.name = stream;
                Add(std::move(event));
            } else {
                // The first reason that fits wins: a job under way or a shutdown countdown, then
                // the state of the player. A song of known length is what remains when none of
                // them holds.
                std::string why = "a song of known length is on air";
                if (app_->Watch().ShutdownCountdownRunning() || job_underway_)
                    why = "job " + Quoted(current_job_.name);
                else if (line_ == Line::Stopped)
                    why = "the player stopped";
                else if (line_ == Line::Gone)
                    why = "the player is gone";
                else if (line_ == Line::Failed)
                    why = "the player does not answer";
                Add(Make(EventKind::Live, Band::LiveFeed, "ends: " + why));
            }
        }

        const bool stopped = line_ == Line::Stopped;
        // stopped_ follows every change, but a line is written only for a stop that no StopPlay
        // explains.
        if (stopped != stopped_) {
            stopped_ = stopped;
            if (stopped && !stopped_by_command_) {
                Add(Make(EventKind::Stopped, Band::Watchdogs,
                         "the player has come to the end of its list"));
                if (!ran_dry_at_)
                    ran_dry_at_ = Now();
                ++ran_dry_;
            }
        }

        for (RotationKind kind : {RotationKind::Jingles, RotationKind::Songs}) {
            const int i = Index(kind);
            const int count = w.Rotation(kind).List1.Count();
            // Noted once for each list, at the first fall to zero; a list that is filled and
            // empties again keeps its first time.
            if (count == 0 && list_count_[i] > 0 && !emptied_at_[i])
                emptied_at_[i] = Now();
            list_count_[i] = count;
        }
    }

    // Waits until the next moment 50 ms into a tenth of a second. At 30 ms into it the wait is 20;
    // at 70 ms it is -20 + 100 = 80; exactly on the phase it is a full 100, so the timer is never
    // set to zero.
    void AimPoll()
    {
        const double t = std::fmod(DayMs(), kPollPeriodMs);
        double wait = kPollPhaseMs - t;
        if (wait <= 0)
            wait += kPollPeriodMs;
        poll_->SetInterval(wait);
        poll_->Start();
    }

    // Aimed once at the phase; from then on it repeats at its period, which keeps the phase.
    void Poll()
    {
        Sync();
        if (ended_) {
            poll_->Stop();
        } else if (!poll_repeats_) {
            poll_repeats_ = true;
            poll_->SetSingleShot(false);
            poll_->SetInterval(kPollPeriodMs);
            poll_->Start();
        }
    }

    // The half second after a due job's second: by then the tick has fired it, or it will
    // not run.
    void AimCheck()
    {
        if (next_check_ >= due_.size())
            return;
        // A job due at 3600 seconds is checked at 3600500 ms. If that has already gone by, the
        // wait is zero and the check comes at once.
        const double at = due_[next_check_]->time->seconds * 1000.0 + 500;
        check_->SetInterval(std::max(0.0, at - DayMs()));
        check_->Start();
    }

    void CheckDueJob()
    {
        // The half millisecond of slack takes in a timer that comes a hair early. One call goes
        // through all jobs whose time has come, and next_check_ moves past each of them, so each
        // is judged once.
        while (next_check_ < due_.size() &&
               due_[next_check_]->time->seconds * 1000.0 + 500 <= DayMs() + 0.5) {
            const TableJob& job = *due_[next_check_++];
            const int second = job.time->seconds;
            // A job that fired needs no warning, and one that loses to another at the same second
            // already has its own.
            if (fired_.contains({second, job.name}) || same_second_.contains(&job))
                continue;
            Warn(second, WarningKind::Missed,
                 JobWords(job) + " at " + FormatTime(*job.time) +
                     " will not run: " + WhyNotFired());
        }
        if (!ended_)
            AimCheck();
    }

    // Judged by the state half a second after the job was due. The order counts: a countdown or
    // switched-off jobs explain the miss whatever else is going on, and a job waiting for its cue
    // is told apart from one that is running.
    std::string WhyNotFired()
    {
        MainWindows& w = app_->Windows();
        if (app_->Watch().ShutdownCountdownRunning())
            return "the shutdown countdown runs";
        if (w.jobs.enabjobs == "stop")
            return "jobs are switched off";
        if (job_underway_ && job_underway_->cue)
            return "its second passes while " + JobNoticeWords() + " waits for its cue";
        if (job_underway_)
            return "its second passes while " + JobNoticeWords() + " runs";
        for (RotationKind kind : {RotationKind::Jingles, RotationKind::Songs})
            if (item_underway_[Index(kind)])
                return "its second passes while a " + std::string(ListWord(kind)) +
                       " is being inserted";
        // Nothing that is watched here explains the miss.
        return "its second passes unseen";
    }

    // --- State.

    struct FiredJob {
        long long number = 0;
        std::string name;
    };
    struct FiredItem {
        long long number = 0;
        std::string path;
    };
    struct OpenCue {
        std::string subject;
        Event event;
    };

    // Control characters keep it apart from any setting a person would write. The literal is split
    // in two because a hex escape takes in all hex digits that follow, and the "a" of "absent" is
    // one.
    static constexpr std::string_view kAbsent = "\x01\x02"
                                                "absent\x03";

    // Only a reference, so the caller's options must live as long as this object.
    const Options& options_;
    Plan plan_;
    std::string folder_;
    std::string player_folder_;
    std::string autoplay_;

    std::vector<TableJob> table_;
    std::vector<const TableJob*> due_;
    std::set<const TableJob*> same_second_;
    // The first due job not judged yet, moved on by CheckDueJob and then by Finish.
    std::size_t next_check_ = 0;
    bool all_missing_[2] = {false, false};

    FiredJob current_job_;
    std::set<std::pair<int, std::string>> fired_;
    FiredItem fired_item_[2];
    std::map<int, OpenCue> cues_;
    // The job between its firing and the end of its run, each list's item between its firing
    // and its end.
    std::optional<UnderWay> job_underway_;
    std::optional<UnderWay> item_underway_[2];
    Line line_ = Line::OnAir;
    bool live_ = false;
    // The state as of the last Sync, which may lag behind line_ for a moment; the difference
    // between the two is what Sync reports.
    bool stopped_ = false;
    bool stopped_by_command_ = false;
    int list_count_[2] = {0, 0};
    std::optional<int> emptied_at_[2];
    std::set<std::string> defaulted_;
    std::optional<int> ran_dry_at_;
    int ran_dry_ = 0;
    std::optional<std::size_t> silence_event_;
    int silence_repeats_ = 0;
    bool ended_ = false;
    bool poll_repeats_ = false;

    // The world, in the order it is built; the program last, so it goes first.
    std::unique_ptr<Store> store_;
    std::unique_ptr<VirtualTime> time_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<SimulatedPlayer> player_;
    std::unique_ptr<System> system_;
    std::unique_ptr<Launcher> launcher_;
    FixedScreen screen_;
    std::unique_ptr<RandomNumbers> random_;
    // Both timers are declared after time_, so they are destroyed before the virtual time that
    // made them.
    std::unique_ptr<Timer> poll_;
    std::unique_ptr<Timer> check_;
    std::unique_ptr<Application> app_;
};

} // namespace

Plan Rehearse(std::unique_ptr<Store> store, const Options& options)
{
    // A worker thread must not end the program over a rehearsal that ran out of memory.
    try {
        // Built inside the try, so that an exception runs the destructor, and with it the removal
        // of the private folder, before the handler builds its plan.
        Rehearsal rehearsal(std::move(store), options);
        return rehearsal.Run();
    } catch (const std::exception& error) {
        // A new plan, as the half-made one went with the rehearsal. It is marked as cancelled so
        // that it is not taken for a full day without events.
        Plan plan;
        plan.date = options.from.date;
        plan.from = options.from.time.seconds;
        plan.until = options.until;
        plan.cancelled = true;
        plan.warnings.push_back({std::nullopt, WarningKind::Failed,
                                 std::string("it stopped: ") + error.what(), std::nullopt});
        return plan;
    }
}

std::optional<int> ParseClockTime(std::string_view text)
{
    // The end of the day is no time of day, so it is handled before ParseTime: "24:00:00" gives
    // 86400, while "00:00:00" gives 0. Blanks around it do not matter.
    if (Trim(text) == "24:00:00")
        return kSecondsPerDay;
    const std::optional<TimeOfDay> time = ParseTime(text);
    if (!time)
        return std::nullopt;
    return time->seconds;
}

// The way back from ParseClockTime. Values outside the day are held at its ends: 90000 gives
// 24:00:00 and -5 gives 00:00:00.
std::string ClockText(int seconds)
{
    if (seconds >= kSecondsPerDay)
        return "24:00:00";
    return FormatTime({seconds < 0 ? 0 : seconds});
}

} // namespace tessaril::rehearse
