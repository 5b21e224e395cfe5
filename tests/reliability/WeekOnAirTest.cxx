// A week on air in virtual time: jobs every three minutes of every kind (files at once, cued and
// enqueued, playlists, switches, intervals, list files, live feeds twice a day, weekly and
// fixed-date jobs, a shutdown cancelled and one carried out at the end), jingles cued to the
// song on air and HVR songs at once, the player vanishing twice a day and hanging once, the
// clock set back an hour one afternoon and the date set back a day and corrected one morning.
//
// What the station must show at the end:
// - every due job ran exactly once, at its second, or was skipped for a reason the scheduler
//   gives (its second never came, or another job's cue wait or the shutdown countdown held the
//   job section at that second), and nothing ran that was not due;
// - the log has one line for each job run and each insert made;
// - every insert gave the player back the very entries it had saved;
// - the player came back each time, nothing was left to give back after a crash, and the
//   computer was shut down once, by the last job.
#include "Station.hxx"

#include "engine/SchedulerTick.hxx"
#include "engine/Watchdogs.hxx"
#include "rotation/ListFile.hxx"
#include "rotation/SavedPlaylist.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tessaril
{
namespace
{

constexpr Date kMonday{2010, 3, 1};
constexpr Date kThursday{2010, 3, 4};
constexpr Date kFriday{2010, 3, 5};
constexpr Date kSunday{2010, 3, 7};

constexpr DateTime At(const Date& day, int h, int m, int s = 0, int ms = 0)
{
    return {day, TimeOfDay::Hms(h, m, s), ms};
}

// A job's due moment: its day (as a day number) and its second.
using Moment = std::pair<long long, int>;

// The state at the end of one second of the wall clock (sampled at .950, after its last pass).
struct Sample {
    Moment moment;
    bool job_cue = false;
    bool jingle_cue = false;
    bool hvr_cue = false;
    bool countdown = false;
    bool busy = false;
};

struct Job {
    JobRecord record;
    // Cued jobs show their run when their file is queued at the cue's start, all others by
    // their log line in the very second they fire.
    bool cued = false;
};

class WeekOnAir
{
public:
    WeekOnAir() : station_(At(kMonday, 0, 0), "week") {}

    bool Ready() const { return station_.Error().empty(); }

    void Build()
    {
        station_.Set(keys::kTessaril, keys::root::kQuickstart, "yes");
        station_.Set(keys::kTessaril, keys::root::kAutostart, "yes");
        station_.Set(keys::kTessaril, keys::root::kAutoplay, "yes");
        station_.Set(keys::kTessaril, keys::root::kSilencedet, "30");
        station_.Set(keys::kTessaril, keys::root::kLogsongs, "no");

        // The rotation: four jingles every four minutes, cued; three songs every ten, at once.
        std::vector<std::string> jingles_a;
        std::vector<std::string> jingles_b;
        for (int i = 1; i <= 4; ++i) {
            jingles_a.push_back(Rotation("jingle-a" + std::to_string(i) + ".mp3", 10));
            jingles_b.push_back(Rotation("jingle-b" + std::to_string(i) + ".mp3", 12));
        }
        std::vector<std::string> songs;
        for (int i = 1; i <= 3; ++i)
            songs.push_back(Rotation("hvr" + std::to_string(i) + ".mp3", 240));
        for (const std::string& j : jingles_a)
            AppendItem(*station_.store, kJingleList, j);
        for (const std::string& s : songs)
            AppendItem(*station_.store, kSongList, s);
        station_.Set(keys::kJingles, keys::rotation::kInterval, "240");
        station_.Set(keys::kJingles, keys::rotation::kCue, "yes");
        station_.Set(keys::kHVRSongs, keys::rotation::kInterval, "600");
        station_.Set(keys::kHVRSongs, keys::rotation::kCue, "no");
        const std::string folder = station_.Folder();
        WriteListFile(folder + "a.jls", ListKind::Jingles, jingles_a);
        WriteListFile(folder + "b.jls", ListKind::Jingles, jingles_b);
        WriteListFile(folder + "songs.hls", ListKind::Songs, songs);
        const std::string playlist = folder + "playlist.m3u";
        WriteLines(playlist,
                   {"#EXTM3U", Song("p1.mp3", 200), Song("p2.mp3", 230), Song("p3.mp3", 190)});

        // Two blocks of jobs an hour, a job every three minutes from :00 and from :30, at second
        // 30, of eight kinds in turn; between the blocks the jingles and the HVR songs fall due
        // (every job switches them on or off, which starts their countdowns again). No block
        // during the half hours of the live feeds.
        static constexpr int kKinds[] = {0, 1, 4, 2, 3, 7, 5, 6};
        for (int slot = 0; slot < 24 * 8; ++slot) {
            const int hour = slot / 8;
            const int minute = slot % 8 / 4 * 30 + slot % 4 * 3;
            const TimeOfDay time = TimeOfDay::Hms(hour, minute, 30);
            if ((hour == 12 || hour == 20) && minute < 30)
                continue;
            const std::string n = std::to_string(slot);
            Job job;
            JobRecord& r = job.record;
            r = testing::Station::FileJob("", "d", FormatTime(time), "0");
            r.cuejng = "on";
            switch (kKinds[slot % 8]) {
            case 0:
                r.jobname = "Show " + n;
                r.wafile = Song("show" + n + ".mp3", 300 + slot % 5 * 40);
                break;
            case 1:
                r.jobname = "Cued " + n;
                r.wafile = Song("cued" + n + ".mp3", 240);
                r.cuejob = "on";
                job.cued = true;
                break;
            case 2:
                r.jobname = "Queued " + n;
                r.wafile = Song("queued" + n + ".mp3", 180);
                r.waclear = "off";
                break;
            case 3:
                r.jobname = "Playlist " + n;
                r.walist = playlist;
                break;
            case 4:
                r.jobname = "Jingles off " + n;
                r.jingles = "off";
                r.washuffle = r.warepeat = r.shufhvr = "on";
                break;
            case 5:
                r.jobname = "Intervals " + n;
                r.jingleint = std::to_string(4 + hour % 4);
                r.hvrint = std::to_string(10 + hour % 5);
                break;
            case 6:
                r.jobname = "Lists " + n;
                r.jnglist = folder + (hour % 2 == 0 ? "b.jls" : "a.jls");
                if (hour % 3 == 0)
                    r.hvrlist = folder + "songs.hls";
                break;
            case 7:
                r.jobname = "HVR off " + n;
                r.hvr = "off";
                break;
            }
            Add(job);
        }
        for (const auto& [name, time] :
             {std::pair{"Live noon", "12:00:00"}, std::pair{"Live evening", "20:00:00"}}) {
            Job live;
            live.record =
                testing::Station::FileJob(name, "d", time, "line://title=" + std::string(name));
            live.record.live = "on";
            live.record.waclear = "off";
            Add(live);
        }
        Add({testing::Station::FileJob("Weekdays", "w  Monday Wednesday Friday", "07:03:10",
                                       Song("weekdays.mp3", 200))});
        Add({testing::Station::FileJob("Weekend", "w  Saturday Sunday", "09:03:10",
                                       Song("weekend.mp3", 200))});
        for (int day = 0; day < 7; ++day) {
            const Date date = kMonday.AddDays(day);
            Add({testing::Station::FileJob("Once " + std::to_string(day), FormatDate(date),
                                           "16:03:10", Song("once.mp3", 200))});
        }
        Job cancelled;
        cancelled.record =
            testing::Station::FileJob("Shutdown cancelled", FormatDate(kThursday), "19:33:10", "0");
        cancelled.record.shutdown = "on";
        Add(cancelled);
        Job last;
        last.record = testing::Station::FileJob("Shutdown", FormatDate(kSunday), "23:59:00", "0");
        last.record.shutdown = "on";
        Add(last);

        station_.simulated->UserAdd(Song("first.mp3", 600));
        station_.simulated->UserPlay();
    }

    void Run()
    {
        station_.simulated->SetCommandObserver([this](const std::string& c) { Command(c); });
        ASSERT_EQ(station_.Start(), StartupResult::Started);

        // Aimed at .950 of each second of the wall clock; the clock only jumps by whole seconds.
        sampler_ = station_.time.CreateTimer([this] { TakeSample(); });
        double first = 950 - station_.time.Now().millisecond;
        if (first <= 0)
            first += 1000;
        sampler_->SetInterval(first);
        sampler_->SetSingleShot(true);
        sampler_->Start();

        // In the order they come, day by day.
        std::vector<std::pair<DateTime, std::function<void()>>> events;
        for (int day = 0; day < 7; ++day) {
            const Date date = kMonday.AddDays(day);
            events.push_back({At(date, 9, 17, 10), [this] { station_.simulated->Vanish(); }});
            if (day == 4) { // Friday morning: the date set back a day, and put right.
                events.push_back({At(date, 10, 0), [this] { Jump(At(kThursday, 10, 0)); }});
                events.push_back({At(kThursday, 10, 20), [this] { Jump(At(kFriday, 10, 20)); }});
            }
            events.push_back({At(date, 14, 41, 10), [this] { station_.simulated->Freeze(); }});
            events.push_back({At(date, 14, 42, 40), [this] { station_.simulated->Thaw(); }});
            if (day == 2) // Wednesday afternoon: the clock set back an hour.
                events.push_back({At(date, 15, 0), [this, date] { Jump(At(date, 14, 0)); }});
            events.push_back({At(date, 17, 43, 10), [this] { station_.simulated->Vanish(); }});
            if (day == 3) // Thursday evening: the shutdown countdown cancelled.
                events.push_back({At(date, 19, 33, 15, 500),
                                  [this] { station_.app->Click("main", "cancelshutdown"); }});
        }
        for (const auto& [when, what] : events) {
            station_.time.RunUntil(when);
            if (!station_.app || station_.app->Ended())
                return;
            what();
        }
        station_.time.RunUntil(At(kSunday.AddDays(1), 0, 0, 30));
    }

    void Check()
    {
        // The final shutdown ended the program; the cancelled one did not shut down.
        EXPECT_EQ(station_.shutdowns, 1);
        ASSERT_TRUE(station_.app);
        EXPECT_TRUE(station_.app->Ended());
        EXPECT_FALSE(ReadSavedPlaylist(*station_.store));

        ReadLog();
        CheckJobs();
        CheckInserts();

        // The player came back after every vanishing and every hang.
        EXPECT_TRUE(station_.simulated->PlayerRunning());
        EXPECT_GE(launches_, 14);
        EXPECT_EQ(playlist_checks_failed_, 0);
        EXPECT_GT(playlist_checks_, 500);
    }

private:
    std::string Song(const std::string& name, double seconds)
    {
        const std::string path = station_.Folder() + "media/" + name;
        station_.simulated->DeclareFile(path, seconds, "", name);
        return path;
    }
    std::string Rotation(const std::string& name, double seconds)
    {
        const std::string path = station_.Media(name, seconds);
        (name.starts_with("hvr") ? songs_ : jingles_).insert(path);
        return path;
    }
    void Add(const Job& job)
    {
        station_.AddJob(job.record);
        jobs_.push_back(job);
    }

    void Jump(const DateTime& to) { station_.time.SetWallClock(to); }

    void TakeSample()
    {
        sampler_->SetInterval(1000);
        sampler_->Start();
        if (!station_.app || station_.app->Ended())
            return;
        const DateTime now = station_.time.Now();
        MainWindows& w = station_.app->Windows();
        Sample s;
        s.moment = {now.date.DayNumber(), now.time.seconds};
        s.job_cue = w.jobs.Label4.Text() == kCueWaitText;
        s.jingle_cue = w.jingles.Label4.Text() == kCueWaitText;
        s.hvr_cue = w.hvr.Label4.Text() == kCueWaitText;
        s.countdown = station_.app->Watch().ShutdownCountdownRunning();
        s.busy = station_.player->InPass();
        samples_.push_back(s);
        CheckPendingPlaylist();
    }

    bool PlayerAnswers() const
    {
        return station_.simulated->WindowShown() && !station_.simulated->Frozen();
    }

    // The entries handed back must be those saved before the insert emptied the list.
    void CheckPendingPlaylist()
    {
        if (!pending_check_)
            return;
        pending_check_ = false;
        if (!PlayerAnswers())
            return;
        ++playlist_checks_;
        if (station_.simulated->Entries() != saved_entries_)
            ++playlist_checks_failed_;
    }

    void Command(const std::string& command)
    {
        CheckPendingPlaylist();
        const DateTime now = station_.time.Now();
        const Moment moment{now.date.DayNumber(), now.time.seconds};
        if (command == "LaunchPlayer") {
            ++launches_;
        } else if (command == "WritePlaylist") {
            saved_entries_ = station_.simulated->Entries();
            saved_whole_ = PlayerAnswers();
        } else if (command == "AddFile " + station_.Folder() + "winamp.m3u") {
            pending_check_ = saved_whole_;
            // The end of a cued insert: the entries go back behind the item.
            MainWindows& w = station_.app->Windows();
            jingle_.handed_back += w.jingles.Label4.Text() == kCueWaitText;
            song_.handed_back += w.hvr.Label4.Text() == kCueWaitText;
        } else if (command.starts_with("AddFile ")) {
            const std::string path = command.substr(8);
            MainWindows& w = station_.app->Windows();
            if (jingles_.contains(path))
                jingle_.Item(w.jingles.Label4.Text() == kCueWaitText);
            else if (songs_.contains(path))
                song_.Item(w.hvr.Label4.Text() == kCueWaitText);
            else
                cued_files_[{moment, path}]++;
        }
    }

    void ReadLog()
    {
        for (const std::string& line : station_.LogLines()) {
            // "05 March 2010 | 14:03:00 | OK Jingle 4"
            const std::size_t bar = line.find(" | ");
            const std::size_t second_bar = line.find(" | ", bar + 3);
            const auto date = ParseDate(line.substr(0, bar));
            const auto time = ParseTime(line.substr(bar + 3, second_bar - bar - 3));
            ASSERT_TRUE(date && time) << line;
            const std::string rest = line.substr(second_bar + 3);
            const bool ok = rest.starts_with("OK ");
            const std::string text = rest.substr(ok ? 3 : 7);
            if (text.starts_with("Jingle "))
                ++(ok ? jingle_lines_ : failed_insert_lines_);
            else if (text.starts_with("HVR Song "))
                ++(ok ? song_lines_ : failed_insert_lines_);
            else
                logged_[text].push_back({date->DayNumber(), time->seconds});
        }
    }

    void CheckJobs()
    {
        // Each second of the wall clock as it was shown, with the state it began in (the end of
        // the second shown before it): held by a job's cue wait or the shutdown countdown, free,
        // or busy (a pass waiting inside a Pause across it, which may or may not let a job
        // fire in it).
        enum class Start { Held, Free, Busy };
        std::map<Moment, std::vector<Start>> shown_seconds;
        for (std::size_t i = 1; i < samples_.size(); ++i) {
            const Sample& before = samples_[i - 1];
            const Start start = before.job_cue || before.countdown ? Start::Held
                                : before.busy || samples_[i].busy  ? Start::Busy
                                                                   : Start::Free;
            shown_seconds[samples_[i].moment].push_back(start);
        }

        int ran = 0;
        int skipped = 0;
        int uncertain = 0;
        int faults = 0;
        for (const Job& job : jobs_) {
            const JobRecord& r = job.record;
            const Schedule schedule = ReadSchedule(r.jobdate);
            const int second = ParseTime(r.jobtime)->seconds;
            std::set<Moment> runs;
            std::size_t run_count = 0;
            if (job.cued) {
                for (const auto& [key, count] : cued_files_)
                    if (key.second == r.wafile) {
                        runs.insert(key.first);
                        run_count += count;
                    }
                // One line for each run: the wait of the last one may still be on at the end.
                const std::size_t lines = logged_[r.jobname].size();
                EXPECT_TRUE(lines == run_count || lines + 1 == run_count) << r.jobname;
            } else {
                for (const Moment& m : logged_[r.jobname])
                    runs.insert(m);
                run_count = logged_[r.jobname].size();
            }
            EXPECT_EQ(run_count, runs.size()) << r.jobname << " ran twice in one second";
            for (long long day = kMonday.DayNumber(); day <= kSunday.DayNumber(); ++day) {
                if (!RunsOn(schedule, Date::FromDayNumber(day)))
                    continue;
                const Moment due{day, second};
                bool must_run = false;
                bool may_run = false;
                if (const auto shown = shown_seconds.find(due); shown != shown_seconds.end()) {
                    for (Start start : shown->second) {
                        must_run = must_run || start == Start::Free;
                        may_run = may_run || start != Start::Held;
                    }
                }
                const bool did_run = runs.erase(due) > 0;
                if ((did_run ? !may_run : must_run) && ++faults <= 20)
                    ADD_FAILURE() << r.jobname << " on " << FormatDate(Date::FromDayNumber(day))
                                  << (did_run ? " ran though its second was held or never came"
                                              : " did not run at its second");
                uncertain += may_run && !must_run;
                (did_run ? ran : skipped)++;
            }
            // Nothing ran at a moment that was not due.
            for (const Moment& m : runs)
                if (++faults <= 20)
                    ADD_FAILURE() << r.jobname << " ran at " << FormatTime({m.second}) << " on "
                                  << FormatDate(Date::FromDayNumber(m.first));
        }
        EXPECT_EQ(faults, 0);
        EXPECT_GT(ran, 1000);
        std::cout << "week on air: " << ran << " job runs, " << skipped << " due jobs skipped ("
                  << uncertain << " at a busy second), " << playlist_checks_
                  << " hand-backs checked, " << launches_ << " launches of the player" << std::endl;
    }

    // Every insert made is logged once: those played at once, and the cued ones whose entries
    // were handed back. A cued one given up, because a job fired over its wait, is not.
    void CheckInserts()
    {
        EXPECT_EQ(failed_insert_lines_, 0);
        EXPECT_EQ(jingle_lines_, jingle_.at_once + jingle_.handed_back);
        EXPECT_EQ(song_lines_, song_.at_once + song_.handed_back);
        EXPECT_LE(jingle_.handed_back, jingle_.cued);
        EXPECT_GT(jingle_.at_once + jingle_.cued, 500);
        EXPECT_GT(song_.at_once + song_.cued, 200);
        std::cout << "inserts: " << jingle_.at_once << " jingles at once, " << jingle_.cued
                  << " cued (" << jingle_.cued - jingle_.handed_back << " given up for a job), "
                  << song_.at_once << " HVR songs at once, " << song_.cued << " cued" << std::endl;
    }

    struct Inserts {
        int at_once = 0;
        int cued = 0;
        int handed_back = 0;
        void Item(bool cue_wait) { ++(cue_wait ? cued : at_once); }
    };

    testing::Station station_;
    std::vector<Job> jobs_;
    std::set<std::string> jingles_;
    std::set<std::string> songs_;
    std::unique_ptr<Timer> sampler_;
    std::vector<Sample> samples_;

    // What the player was told.
    std::map<std::pair<Moment, std::string>, int> cued_files_;
    Inserts jingle_;
    Inserts song_;
    int launches_ = 0;
    std::vector<std::string> saved_entries_;
    bool saved_whole_ = false;
    bool pending_check_ = false;
    int playlist_checks_ = 0;
    int playlist_checks_failed_ = 0;

    // What the log says.
    std::map<std::string, std::vector<Moment>> logged_;
    int jingle_lines_ = 0;
    int song_lines_ = 0;
    int failed_insert_lines_ = 0;
};

TEST(WeekOnAirTest, EveryDueJobRunsOnceOrIsRightlySkippedAndEveryInsertGivesTheListBack)
{
    const auto began = std::chrono::steady_clock::now();
    WeekOnAir week;
    ASSERT_TRUE(week.Ready());
    week.Build();
    ASSERT_NO_FATAL_FAILURE(week.Run());
    week.Check();
    std::cout << "a week on air took "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count()
              << " s" << std::endl;
}

} // namespace
} // namespace tessaril
