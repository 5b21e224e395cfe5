/*
 * Runs scheduled jobs one at a time against a temporary store, a simulated clock and a player that
 * records its commands, and checks what each run leaves behind. A test writes job records into the
 * store, sets the player, switches and windows to a state the run should change, then calls RunJob
 * with the job's number. What it compares afterwards is the order of the player's commands, the
 * stored intervals and lists, the window fields and the names left in the table. The second
 * fixture adds the user's route to the same run: a row selected in the job list and answers queued
 * for the question boxes before the command is called.
 */
#include "jobs/JobExecution.hxx"

#include "LiveFeedFixture.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

constexpr auto LM = Root::LocalMachine;
// The same text serves as the stream of a feed started directly and as the wafile of a live feed
// job, where it reaches the player unchanged after "AddFile ".
const std::string kStream = "line://title=Tessaril_Scheduled_Live_Feed";

// A job as the editor writes it with every task box clear: each on/off value "off", each
// interval and path "0", a fixed date of today.
JobRecord PlainJob(std::string name)
{
    // The fixed date matters to every test built on this record: such a job is removed from the
    // table after an ordinary run. Tests that are not about removal set jobdate to "d" to keep
    // theirs.
    JobRecord r;
    r.jobname = std::move(name);
    r.jobdate = "05 March 2010";
    r.jobtime = "10:00:00";
    // The "off" has to be written out. A job with no stored values runs on fallbacks that switch
    // shuffle, repeat, clearing and both rotations on, as MissingJobRunsAsFallbacksAndIsKept
    // shows.
    for (std::string* v : {&r.washuffle, &r.warepeat, &r.waclear, &r.jingles, &r.hvr, &r.cuejng,
                           &r.cuehvr, &r.shufjng, &r.shufhvr, &r.live, &r.cuejob, &r.shutdown})
        *v = "off";
    // "0" stands for nothing to do here: an interval of "0" leaves the stored one alone, and a
    // path of "0" means no file or list.
    for (std::string* v : {&r.jingleint, &r.hvrint, &r.wafile, &r.walist, &r.jnglist, &r.hvrlist})
        *v = "0";
    return r;
}

// run_ is built from lists_ and shutdown_timer_, so SetUp creates those two first and TearDown
// drops them after it, all before the base fixture takes down what they were built from.
class JobExecutionTest : public testing::LiveFeedFixture
{
protected:
    // Nine o'clock is the base of the countdown times expected below. The jobs' own 10:00:00 plays
    // no part, since the tests call the run directly and do not wait for a schedule.
    JobExecutionTest() : LiveFeedFixture("runjob", TimeOfDay::Hms(9, 0, 0)) {}
    void SetUp() override
    {
        // A fatal failure in the base fixture ends SetUp here, before the lines below dereference
        // its members.
        ASSERT_NO_FATAL_FAILURE(LiveFeedFixture::SetUp());
        lists_ = std::make_unique<ListFiles>(*store_, dialogs_, windows_, *next_);
        // The callback only counts, so a shutdown job can be run to the point where its countdown
        // ticks. The interval starts at 1000 so that the 100 expected after a shutdown job can
        // only come from the run.
        shutdown_timer_ = time_.CreateTimer([this] { ++shutdown_events_; });
        shutdown_timer_->SetInterval(1000);
        run_ =
            std::make_unique<JobExecution>(*store_, time_, time_, *player_, windows_, dialogs_,
                                           *switches_, *live_, *next_, *lists_, *shutdown_timer_);
    }
    void TearDown() override
    {
        run_.reset();
        shutdown_timer_.reset();
        lists_.reset();
        LiveFeedFixture::TearDown();
    }

    // Jobs 1 .. jobs.size() as given, and jobno to match.
    void WriteTable(const std::vector<JobRecord>& jobs)
    {
        // Jobs are numbered from 1, so element 0 becomes job 1. Keys above the new count are not
        // deleted here: a test that writes a shorter table after a longer one would leave the old
        // ones in the store.
        for (std::size_t i = 0; i < jobs.size(); ++i)
            WriteJobRecord(*store_, static_cast<long long>(i + 1), jobs[i]);
        store_->WriteValue(LM, keys::kJobs, keys::jobs::kJobno, std::to_string(jobs.size()));
    }
    // One job as job 1 of a table of one.
    void WriteJob(const JobRecord& job) { WriteTable({job}); }

    std::vector<std::string> Names()
    {
        // Reads exactly as many jobs as the stored count says. A removal that left a gap instead
        // of moving the later jobs up would show as "(missing)" in the list.
        std::vector<std::string> names;
        for (long long n = 1; n <= JobCount(*store_); ++n)
            names.push_back(store_->ReadValue(LM, keys::JobKey(n), "jobname", "(missing)"));
        return names;
    }
    std::string Interval(std::string_view key)
    {
        // The stored interval is text in seconds, while a job's jingleint and hvrint are in
        // minutes. "(missing)" keeps an absent value apart from an empty one.
        return store_->ReadValue(LM, key, keys::rotation::kInterval, "(missing)");
    }
    std::string Option(std::string_view key, std::string_view name)
    {
        return store_->ReadValue(LM, key, name, "(missing)");
    }
    // The player's commands that touch its playlist or playback.
    std::vector<std::string> PlaylistCommands()
    {
        // A run sends a shuffle and a repeat command before its file tasks, which would clutter
        // each expected list. The match is at position 0 only, so a path that merely contains
        // "Shuffle" is kept.
        std::vector<std::string> out;
        for (const std::string& c : player_->Commands())
            if (c.rfind("Shuffle", 0) != 0 && c.rfind("Repeat", 0) != 0)
                out.push_back(c);
        return out;
    }
    std::string WriteListFile(const std::string& name, const std::string& header,
                              const std::vector<std::string>& lines)
    {
        const std::string path = folder_ + name;
        // Binary mode writes each "\r\n" as it stands. The stream closes when the function
        // returns, so the whole file is on disk before the caller puts its path in a job.
        std::ofstream out(path, std::ios::binary);
        out << header << "\r\n";
        for (const std::string& line : lines)
            out << line << "\r\n";
        return path;
    }

    std::unique_ptr<ListFiles> lists_;
    std::unique_ptr<Timer> shutdown_timer_;
    // Ticks of the shutdown timer; a test that runs several cases sets it back to 0 for each.
    int shutdown_events_ = 0;
    std::unique_ptr<JobExecution> run_;
};

// Job 3 of five, so the removal has jobs on both sides of it: "Four" and "Five" must move up to
// numbers 3 and 4.
TEST_F(JobExecutionTest, WorkedExampleRunsTasksInOrderAndRemovesTheFixedJob)
{
    JobRecord job3 = PlainJob("News");
    job3.jingles = "on";
    job3.jingleint = "20";
    job3.wafile = "C:\\news.mp3";
    job3.waclear = "on";
    job3.cuejng = "on";
    job3.shufhvr = "on";
    WriteTable({PlainJob("One"), PlainJob("Two"), job3, PlainJob("Four"), PlainJob("Five")});
    store_->WriteValue(LM, keys::kHVRSongs, keys::rotation::kInterval, "1200");
    player_->UserAdd("/music/old.mp3");
    // Both switches start opposite to what the job asks (jingles on, hvr off), so each has to be
    // changed by the run. An empty switch field means on, "stop" means off.
    switches_->DisableJingles();
    switches_->EnableSongs();

    // The second argument tells whether the file task has already been done, as for a cued job;
    // false makes the run do it itself.
    EXPECT_TRUE(run_->RunJob(3, false));

    EXPECT_EQ(player_->Commands(),
              (std::vector<std::string>{"ShuffleOff", "RepeatOff", "ClearPlaylist",
                                        "AddFile C:\\news.mp3", "StartPlay"}));
    EXPECT_EQ(player_->Entries(), std::vector<std::string>{"C:\\news.mp3"});
    EXPECT_EQ(player_->PlayState(), 1);
    EXPECT_EQ(windows_.jingles.switch_field.Text(), "");
    EXPECT_EQ(windows_.hvr.switch_field.Text(), "stop");
    EXPECT_TRUE(windows_.jingles.Check2.Checked());
    EXPECT_FALSE(windows_.hvr.Check2.Checked());
    EXPECT_FALSE(windows_.jingles.Check1.Checked());
    EXPECT_TRUE(windows_.hvr.Check1.Checked());
    // 20 minutes would tie with the HVR interval, so the jingles get 23 and their countdown
    // restarts from the new interval.
    EXPECT_EQ(Interval(keys::kJingles), "1380");
    EXPECT_EQ(Interval(keys::kHVRSongs), "1200");
    EXPECT_EQ(windows_.jingles.interval_line.Text(), "Playing a jingle every 23 minutes.");
    EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), "09:23:00");
    EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Two", "Four", "Five"}));
    // Reloading is the caller's business.
    EXPECT_EQ(windows_.jobs.reset.Text(), "");
}

// A negative number is turned away before the fallbacks apply: unlike a missing positive number,
// it sends the player nothing.
TEST_F(JobExecutionTest, NegativeJobNumberDoesNothing)
{
    WriteJob(PlainJob("One"));
    EXPECT_FALSE(run_->RunJob(-1, false));
    EXPECT_TRUE(player_->Commands().empty());
    EXPECT_EQ(Names(), std::vector<std::string>{"One"});
}

// Job 2 of a table of one has no values, so the run is made wholly of fallbacks. The playlist is
// cleared but nothing is added, and the run still counts as a success.
TEST_F(JobExecutionTest, MissingJobRunsAsFallbacksAndIsKept)
{
    WriteJob(PlainJob("One"));
    switches_->DisableJingles();
    switches_->DisableSongs();

    EXPECT_TRUE(run_->RunJob(2, false));

    EXPECT_EQ(player_->Commands(),
              (std::vector<std::string>{"ShuffleOn", "RepeatOn", "ClearPlaylist"}));
    EXPECT_EQ(windows_.jingles.switch_field.Text(), "");
    EXPECT_EQ(windows_.hvr.switch_field.Text(), "");
    for (RotationWindowState* w : {&windows_.jingles, &windows_.hvr}) {
        EXPECT_TRUE(w->Check1.Checked());
        EXPECT_TRUE(w->Check2.Checked());
    }
    EXPECT_EQ(Interval(keys::kJingles), "300");
    EXPECT_EQ(Interval(keys::kHVRSongs), "1200");
    EXPECT_EQ(Names(), std::vector<std::string>{"One"});
}

// The job also asks for a live feed, shuffle, jingles, an interval and a file, so the test shows
// that shutdown is decided first and shuts out the rest.
TEST_F(JobExecutionTest, ShutdownJobStopsPlayDisarmsWatchdogsAndStartsCountdownOnly)
{
    static constexpr struct {
        const char* name;
        bool live_feed_on;
    } cases[] = {{"live feed off", false}, {"live feed on", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shutdown_events_ = 0;
        // A hidden label with old text in it: the run must both show it and empty it on every main
        // window.
        windows_.SetVisibleOnAll(&MainWindowState::lbltimer, false);
        windows_.SetOnAll(&MainWindowState::lbltimer, "Will shut down 3 seconds...");
        JobRecord job = PlainJob("Night");
        job.shutdown = "on";
        job.live = "on";
        job.washuffle = "on";
        job.jingles = "on";
        job.jingleint = "20";
        job.wafile = "/music/a.mp3";
        job.waclear = "on";
        WriteJob(job);
        // One switch on and one off, so that giving back the saved pair can be told from setting
        // both alike. With no feed running the pair simply stays as it is.
        switches_->EnableJingles();
        switches_->DisableSongs();
        if (c.live_feed_on)
            live_->StartLiveFeed(kStream);
        player_->UserPlay();
        // Drops the commands that starting the feed has sent, so that StopPlay is the only one
        // expected from the run in both cases.
        player_->ClearCommands();
        // Both fields are filled so that the run has something to empty; left blank, they would
        // pass the check without being touched.
        windows_.jobs.silencedet.SetText("30");
        windows_.jobs.autostart.SetText("yes");
        const double before = time_.NowMs();

        // False here does not mean a failed run: a shutdown job returns it although its countdown
        // has started.
        EXPECT_FALSE(run_->RunJob(1, false));

        EXPECT_EQ(player_->Commands(), std::vector<std::string>{"StopPlay"});
        EXPECT_EQ(windows_.jobs.silencedet.Text(), "");
        EXPECT_EQ(windows_.jobs.autostart.Text(), "");
        EXPECT_FALSE(live_->IsLiveFeedOn());
        // Ending the live feed gives back the switches it had saved.
        EXPECT_EQ(windows_.jingles.switch_field.Text(), "");
        EXPECT_EQ(windows_.hvr.switch_field.Text(), "stop");
        // Ending a live feed waits a tenth of a second on the simulated clock; without a feed the
        // run takes no time at all.
        EXPECT_EQ(time_.NowMs() - before, c.live_feed_on ? 100 : 0);
        EXPECT_TRUE(shutdown_timer_->Active());
        EXPECT_EQ(shutdown_timer_->Interval(), 100);
        for (MainWindowState* w : windows_.Main()) {
            EXPECT_TRUE(w->lbltimer.Visible()) << w->Name();
            EXPECT_EQ(w->lbltimer.Text(), "") << w->Name();
        }
        // No other task of the job ran, and the job stays for the countdown's owner to see.
        EXPECT_EQ(Interval(keys::kJingles), "300");
        EXPECT_EQ(Names(), std::vector<std::string>{"Night"});
        time_.Run(100);
        EXPECT_EQ(shutdown_events_, 1);
        // The timer is shared by the cases, so it is stopped here; otherwise the next case would
        // find it active before its own run.
        shutdown_timer_->Stop();
    }
}

// The record sets shuffle, clearing, a jingle interval, a playlist and a cue box besides the feed,
// and none of them may leave a trace. Its fixed date would remove an ordinary job, yet this one
// stays.
TEST_F(JobExecutionTest, LiveFeedJobDoesOnlyTheLiveFeedAndIsNeverRemoved)
{
    JobRecord job = PlainJob("Live");
    job.live = "on";
    job.wafile = kStream;
    job.washuffle = "on";
    job.waclear = "on";
    job.jingleint = "20";
    job.walist = "/lists/evening.m3u";
    job.cuejng = "on";
    WriteJob(job);
    switches_->EnableJingles();

    EXPECT_TRUE(run_->RunJob(1, false));

    // WritePlaylist must come before ClearPlaylist, since after the clearing there is no list left
    // to write.
    EXPECT_EQ(player_->Commands(), (std::vector<std::string>{"WritePlaylist", "ClearPlaylist",
                                                             "AddFile " + kStream, "StartPlay"}));
    EXPECT_TRUE(live_->IsLiveFeedOn());
    EXPECT_EQ(windows_.jingles.switch_field.Text(), "stop");
    EXPECT_FALSE(windows_.jingles.Check2.Checked());
    EXPECT_EQ(Interval(keys::kJingles), "300");
    EXPECT_FALSE(shutdown_timer_->Active());
    EXPECT_EQ(Names(), std::vector<std::string>{"Live"});
}

TEST_F(JobExecutionTest, IntervalsAvoidTyingWithTheOtherList)
{
    // Minutes become seconds, 0 or text without a leading number keeps the stored interval, and a
    // tie adds 180. With "25" and a stored HVR interval of 1500, 25 * 60 = 1500 ties and 1680 is
    // written. With "5" and "5", the jingles get 300 first, then the HVR's 300 ties with that and
    // becomes 480. "10 min" is read as 10, giving 600.
    static constexpr struct {
        const char* jingleint;
        const char* hvrint;
        const char* stored_jingles;
        const char* stored_hvr;
        const char* jingles;
        const char* hvr;
    } cases[] = {
        {"25", "0", "300", "1500", "1680", "1500"},
        {"25", "0", "300", "1200", "1500", "1200"},
        // The HVR interval is compared with the jingle interval just written.
        {"5", "5", "600", "1500", "300", "480"},
        {"0", "20", "1200", "1500", "1200", "1380"},
        {"10 min", "abc", "300", "1500", "600", "1500"},
        {"", "", "300", "1500", "300", "1500"},
        {"30", "30", "300", "1500", "1800", "1980"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.jingleint) + " / " + c.hvrint);
        JobRecord job = PlainJob("Intervals");
        job.jobdate = "d";
        job.jingleint = c.jingleint;
        job.hvrint = c.hvrint;
        WriteJob(job);
        // Written afresh for each case, because the run before has overwritten them.
        store_->WriteValue(LM, keys::kJingles, keys::rotation::kInterval, c.stored_jingles);
        store_->WriteValue(LM, keys::kHVRSongs, keys::rotation::kInterval, c.stored_hvr);

        EXPECT_TRUE(run_->RunJob(1, false));

        EXPECT_EQ(Interval(keys::kJingles), c.jingles);
        EXPECT_EQ(Interval(keys::kHVRSongs), c.hvr);
    }
}

TEST_F(JobExecutionTest, FileAndPlaylistTasks)
{
    enum class Before { Stopped, Playing, Paused };
    // With waclear "on" the file and the playlist each clear the list first, so the second
    // clearing takes out the file just added. StartPlay follows a file when it replaces the list
    // or when nothing is playing; a playlist does not bring one. A file task already done skips
    // its clearing too. A leading space or hyphen makes a path count as none, which is not a plain
    // byte comparison with "0" alone: the slash also sorts before it, and /a.mp3 is taken.
    static const struct {
        const char* name;
        const char* waclear;
        const char* wafile;
        const char* walist;
        Before before;
        bool file_task_done;
        std::vector<std::string> commands;
    } cases[] = {
        {"replace while playing",
         "on",
         "/a.mp3",
         "0",
         Before::Playing,
         false,
         {"ClearPlaylist", "AddFile /a.mp3", "StartPlay"}},
        {"enqueue while playing", "off", "/a.mp3", "0", Before::Playing, false, {"AddFile /a.mp3"}},
        {"enqueue while paused",
         "off",
         "/a.mp3",
         "0",
         Before::Paused,
         false,
         {"AddFile /a.mp3", "StartPlay"}},
        {"enqueue while stopped",
         "off",
         "/a.mp3",
         "0",
         Before::Stopped,
         false,
         {"AddFile /a.mp3", "StartPlay"}},
        {"clear without a file", "on", "0", "0", Before::Playing, false, {"ClearPlaylist"}},
        {"file and playlist, replacing",
         "on",
         "/a.mp3",
         "/b.m3u",
         Before::Stopped,
         false,
         {"ClearPlaylist", "AddFile /a.mp3", "StartPlay", "ClearPlaylist", "AddFile /b.m3u"}},
        {"playlist enqueued", "off", "0", "/b.m3u", Before::Playing, false, {"AddFile /b.m3u"}},
        {"file task done, replacing",
         "on",
         "/a.mp3",
         "/b.m3u",
         Before::Playing,
         true,
         {"ClearPlaylist", "AddFile /b.m3u"}},
        {"file task done, file only", "on", "/a.mp3", "0", Before::Playing, true, {}},
        {"path before \"0\" is none", "off", " /a.mp3", "-b.m3u", Before::Stopped, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobRecord job = PlainJob("Files");
        job.jobdate = "d";
        job.waclear = c.waclear;
        job.wafile = c.wafile;
        job.walist = c.walist;
        WriteJob(job);
        // The player is shared by the cases, so its list and state are rebuilt each time. Paused
        // is reached by playing first, which is why the two conditions below stand in this order.
        player_->UserClear();
        player_->UserStop();
        player_->UserAdd("/music/on-air.mp3");
        if (c.before != Before::Stopped)
            player_->UserPlay();
        if (c.before == Before::Paused)
            player_->UserPause();
        // Comes after the preparation and right before the run, so the comparison covers nothing
        // but the run itself.
        player_->ClearCommands();

        EXPECT_TRUE(run_->RunJob(1, c.file_task_done));

        EXPECT_EQ(PlaylistCommands(), c.commands);
    }
}

// A path with a control character never reaches the player, and its task's clearing is not
// done either, so the list plays on; a path the player refuses fails the run with the player's
// words. Either way the run goes on with its other tasks and tells why it failed.
TEST_F(JobExecutionTest, RefusedFilesFailTheRunAndSayWhy)
{
    const std::string there = folder_ + "there.mp3";
    // The temporary stream closes at the end of this statement, so the file exists with one byte
    // in it before any job names it.
    std::ofstream(there) << "x";
    player_->SetRefuseMissingFiles(true);
    // A control character is found before anything is sent, so the list is left alone. A missing
    // file is known only from the player's refusal, after ClearPlaylist and AddFile have gone out,
    // and StartPlay still follows. Two refusals in one run are joined with "; " in the order of
    // the tasks.
    const struct {
        const char* name;
        std::string wafile;
        std::string walist;
        std::vector<std::string> commands;
        std::string failure;
    } cases[] = {
        {"line break in the file",
         "/m/inj\nkill\n.mp3",
         "0",
         {},
         "the file name holds a control character"},
        {"carriage return in the playlist",
         "0",
         "/m/list\r.m3u",
         {},
         "the file name holds a control character"},
        {"missing file",
         folder_ + "gone.mp3",
         "0",
         {"ClearPlaylist", "AddFile " + folder_ + "gone.mp3", "StartPlay"},
         "No such song: " + folder_ + "gone.mp3"},
        {"missing file and playlist",
         folder_ + "gone.mp3",
         folder_ + "gone.m3u",
         {"ClearPlaylist", "AddFile " + folder_ + "gone.mp3", "StartPlay", "ClearPlaylist",
          "AddFile " + folder_ + "gone.m3u"},
         "No such song: " + folder_ + "gone.mp3; No such playlist: " + folder_ + "gone.m3u"},
        {"a file that is there",
         there,
         "0",
         {"ClearPlaylist", "AddFile " + there, "StartPlay"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobRecord job = PlainJob("Files");
        job.jobdate = "d";
        job.waclear = "on";
        job.wafile = c.wafile;
        job.walist = c.walist;
        job.jingles = "on";
        WriteJob(job);
        // Set to off before each run, so that the job's jingles "on" has a visible effect even
        // when its file is refused.
        windows_.jingles.switch_field.SetText("stop");
        player_->UserClear();
        player_->UserAdd("/music/on-air.mp3");
        player_->UserAdd("/music/next.mp3");
        player_->UserPlay();
        player_->ClearCommands();

        EXPECT_EQ(run_->RunJob(1, false), c.failure.empty());

        EXPECT_EQ(PlaylistCommands(), c.commands);
        // The text belongs to the latest run only: the last case expects it empty although the
        // same object has just failed four times.
        EXPECT_EQ(run_->Failure(), c.failure);
        EXPECT_EQ(windows_.jingles.switch_field.Text(), ""); // the other tasks ran
        if (c.commands.empty()) {
            EXPECT_EQ(player_->Entries(),
                      (std::vector<std::string>{"/music/on-air.mp3", "/music/next.mp3"}));
        }
    }
}

TEST_F(JobExecutionTest, PlaylistIsClearedAgainAfterATenthOfASecond)
{
    JobRecord job = PlainJob("Both");
    job.waclear = "on";
    job.wafile = "/a.mp3";
    job.walist = "/b.m3u";
    WriteJob(job);
    std::vector<std::string> timed;
    // Stamps each command with the simulated time at which it arrives, which makes a wait inside
    // the run visible between two commands.
    player_->SetCommandObserver([&](const std::string& c) {
        timed.push_back(c + " @" + std::to_string(static_cast<long long>(time_.NowMs())));
    });

    EXPECT_TRUE(run_->RunJob(1, false));

    // Stops the test when there are too few commands, since end() - 5 below would then point
    // before the beginning.
    ASSERT_GE(timed.size(), 5u);
    // The last five leave out the shuffle and repeat commands that open the run.
    const std::vector<std::string> tail(timed.end() - 5, timed.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"ClearPlaylist @0", "AddFile /a.mp3 @0", "StartPlay @0",
                                        "ClearPlaylist @100", "AddFile /b.m3u @100"}));
}

TEST_F(JobExecutionTest, ListTasksReplaceBothRotationListsAlsoAfterACuedFileTask)
{
    JobRecord job = PlainJob("Lists");
    // With the file task marked as done this path must not reach the player, while the two list
    // tasks below still have to be carried out.
    job.wafile = "/a.mp3";
    job.jnglist = WriteListFile("evening.jls", "#JLSLIST", {"/j/one.mp3", "/j/two.mp3"});
    job.hvrlist = WriteListFile("evening.hls", "#HLSLIST", {"/s/hit.mp3"});
    WriteJob(job);
    // An old list of one jingle, so the new list has to replace both the count and the first entry
    // rather than add to them.
    store_->WriteValue(LM, keys::kJingles, keys::rotation::kJngno, "1");
    store_->WriteValue(LM, keys::kJingles, "jng1", "/old.mp3");

    EXPECT_TRUE(run_->RunJob(1, true));

    EXPECT_TRUE(PlaylistCommands().empty());
    EXPECT_EQ(Option(keys::kJingles, keys::rotation::kJngno), "2");
    EXPECT_EQ(Option(keys::kJingles, "jng1"), "/j/one.mp3");
    EXPECT_EQ(Option(keys::kJingles, "jng2"), "/j/two.mp3");
    EXPECT_EQ(Option(keys::kHVRSongs, keys::rotation::kSongno), "1");
    EXPECT_EQ(Option(keys::kHVRSongs, "song1"), "/s/hit.mp3");
}

TEST_F(JobExecutionTest, FixedJobsAreRemovedUnlessNodeleteSaysOtherwise)
{
    // Only a job with a fixed date can go. It goes when nodelete is missing or is "no" in any
    // case, and stays with "yes". Daily ("d") and weekly ("w" and day names) jobs stay even when
    // nodelete is "no".
    static constexpr struct {
        const char* jobdate;
        const char* nodelete; // nullptr: missing
        bool removed;
    } cases[] = {
        {"05 March 2010", nullptr, true},
        {"05 March 2010", "no", true},
        {"05 March 2010", "NO", true},
        {"05 March 2010", "yes", false},
        {"d", nullptr, false},
        {"w  Friday Monday", "no", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.jobdate) + " / " + (c.nodelete ? c.nodelete : "(missing)"));
        JobRecord job = PlainJob("Two");
        job.jobdate = c.jobdate;
        // The job under test is in the middle, so removing it must also renumber "Three" from 3 to
        // 2.
        WriteTable({PlainJob("One"), job, PlainJob("Three")});
        if (c.nodelete)
            store_->WriteValue(LM, keys::kTessaril, keys::root::kNodelete, c.nodelete);
        else
            store_->DeleteValue(LM, keys::kTessaril, keys::root::kNodelete);

        EXPECT_TRUE(run_->RunJob(2, false));

        const std::vector<std::string> expected =
            c.removed ? std::vector<std::string>{"One", "Three"}
                      : std::vector<std::string>{"One", "Two", "Three"};
        EXPECT_EQ(Names(), expected);
        // Fails only when the job was to be removed and key 3 is still there: after the move to
        // number 2, the last key must not be left as a copy.
        EXPECT_FALSE(store_->KeyExists(LM, keys::JobKey(3)) && c.removed);
    }
}

TEST_F(JobExecutionTest, AJobWithoutAScheduleIsKeptAfterItRuns)
{
    // Read as the table reads it, a missing schedule would be today's date, and the job would
    // go after running; for a run it counts as daily.
    WriteTable({PlainJob("One"), PlainJob("Two"), PlainJob("Three")});
    // Deleted after WriteTable, which has just stored the fixed date of PlainJob.
    store_->DeleteValue(LM, keys::JobKey(2), keys::job::kJobdate);
    // Without nodelete a fixed job would be removed, so the job can stay only because of how its
    // missing schedule is read.
    store_->DeleteValue(LM, keys::kTessaril, keys::root::kNodelete);

    EXPECT_TRUE(run_->RunJob(2, false));

    EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Two", "Three"}));
}

TEST_F(JobExecutionTest, BoxesRunTheirOwnHandlingWhenTheyChange)
{
    // The jingle side starts shuffled and the HVR side does not, while the job asks for the
    // reverse, so the handling runs once in each direction.
    windows_.jingles.Check1.SetChecked(true);
    windows_.jingles.butrandomize.SetText("Randomize");
    store_->WriteValue(LM, keys::kJingles, keys::rotation::kShuffle, "yes");
    JobRecord job = PlainJob("Boxes");
    job.jobdate = "d";
    job.cuehvr = "on";
    // Upper case on purpose: "ON" must tick the box just as "on" does.
    job.shufhvr = "ON";
    WriteJob(job);

    EXPECT_TRUE(run_->RunJob(1, false));

    EXPECT_FALSE(windows_.jingles.Check1.Checked());
    EXPECT_EQ(windows_.jingles.butrandomize.Text(), "Choose next jingle");
    EXPECT_EQ(Option(keys::kJingles, keys::rotation::kShuffle), "no");
    EXPECT_TRUE(windows_.hvr.Check1.Checked());
    EXPECT_EQ(windows_.hvr.butrandomize.Text(), "Randomize");
    EXPECT_EQ(Option(keys::kHVRSongs, keys::rotation::kShuffle), "yes");
    EXPECT_TRUE(windows_.hvr.Check2.Checked());
    EXPECT_EQ(Option(keys::kHVRSongs, keys::rotation::kCue), "yes");
    // A box already in the wanted state is not changed, so its handling does not run.
    EXPECT_EQ(Option(keys::kJingles, keys::rotation::kCue), "(missing)");
}

// The four jobs all have fixed dates, but only the first two can leave the table: a shutdown job
// stays after its run.
class RunJobCommandTest : public JobExecutionTest
{
protected:
    void SetUp() override
    {
        JobExecutionTest::SetUp();
        JobRecord night = PlainJob("Night");
        night.shutdown = "on";
        JobRecord loud = PlainJob("Loud");
        // Differs from "Night" only in the case of "on", to check that the warning and the run
        // read the value alike.
        loud.shutdown = "ON";
        WriteTable({PlainJob("One"), PlainJob("Two"), night, loud});
        // The rows stand in the order of the table, so row n, counted from 0, is job n + 1.
        windows_.jobs.List1.SetLines({"One", "Two", "Night", "Loud"});
    }
    void Select(int position)
    {
        // Selection and current row are set separately in the list's state, so both are moved
        // together here. Select(1) means job 2.
        windows_.jobs.List1.SetSelected(position, true);
        windows_.jobs.List1.SetCurrent(position);
    }
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const BoxRecord& b : dialogs_.Boxes())
            texts.push_back(b.text);
        return texts;
    }
};

TEST_F(RunJobCommandTest, DoesNothingWhileAJobRunsOrWaitsForItsCue)
{
    Select(1);
    windows_.jobs.Label3.SetText("Now running Job 1...");
    windows_.jobs.Label3.SetVisible(true);
    // The Yes is queued although no question should come: if the command did ask, it would go on
    // to run the job and the checks below would catch it.
    dialogs_.QueueAnswer(BoxAnswer::Yes);

    run_->RunJobCommand();

    EXPECT_TRUE(dialogs_.Boxes().empty());
    EXPECT_TRUE(player_->Commands().empty());
    EXPECT_EQ(windows_.jobs.reset.Text(), "");
    EXPECT_EQ(Names().size(), 4u);
}

// With no row to work on, the command ends after one box with a single OK button, before any run
// or request for a reload.
TEST_F(RunJobCommandTest, NothingSelectedShowsTheInformationBox)
{
    // A notice line that is hidden or empty does not hold the command back.
    windows_.jobs.Label3.SetText("Now running Job 1...");
    windows_.jobs.Label3.SetVisible(false);

    run_->RunJobCommand();

    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    const BoxRecord& box = dialogs_.Boxes()[0];
    EXPECT_EQ(box.text, "You must select a job first.");
    EXPECT_EQ(box.title, "Run Job");
    EXPECT_EQ(box.icon, BoxIcon::Information);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_TRUE(player_->Commands().empty());
    EXPECT_EQ(windows_.jobs.reset.Text(), "");
}

TEST_F(RunJobCommandTest, AsksThenRunsTheSelectedJobAndRequestsAReload)
{
    Select(1);
    // The No goes first, so the same selection can be tried again with a table that is still
    // whole.
    dialogs_.QueueAnswer(BoxAnswer::No);
    run_->RunJobCommand();
    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    const BoxRecord& box = dialogs_.Boxes()[0];
    EXPECT_EQ(box.text, "Are you sure you want to execute job 2 at this very moment ?");
    EXPECT_EQ(box.title, "Run Job");
    EXPECT_EQ(box.icon, BoxIcon::Question);
    EXPECT_EQ(box.buttons, BoxButtons::YesNo);
    EXPECT_TRUE(player_->Commands().empty());
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_EQ(windows_.jobs.reset.Text(), "");

    dialogs_.QueueAnswer(BoxAnswer::Yes);
    run_->RunJobCommand();
    EXPECT_EQ(dialogs_.Boxes().size(), 2u);
    EXPECT_FALSE(player_->Commands().empty());
    // Job 2 had a fixed date, so confirming it also removes "Two" and moves the later jobs up.
    EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Night", "Loud"}));
    // The command asks for the reload itself; RunJob leaves this field empty, as the worked
    // example checks.
    EXPECT_EQ(windows_.jobs.reset.Text(), "reset");
}

TEST_F(RunJobCommandTest, ShutdownJobNeedsASecondYes)
{
    // Positions 2 and 3 are "Night" and "Loud", jobs 3 and 4. The table is not rewritten between
    // cases, which works because a shutdown job is not removed.
    static constexpr struct {
        int position;
        BoxAnswer second;
        bool counting_down;
    } cases[] = {
        {2, BoxAnswer::No, false},
        {2, BoxAnswer::Yes, true},
        // Any case of "on" shuts down, so any case of it is warned about.
        {3, BoxAnswer::No, false},
        {3, BoxAnswer::Yes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        // Forgets the boxes of the case before, so that the count of two and the index of the
        // warning hold for each case.
        dialogs_.ClearRecords();
        windows_.jobs.reset.SetText("");
        windows_.jobs.List1.ClearSelection();
        Select(c.position);
        dialogs_.QueueAnswer(BoxAnswer::Yes);
        dialogs_.QueueAnswer(c.second);

        run_->RunJobCommand();

        ASSERT_EQ(dialogs_.Boxes().size(), 2u);
        const BoxRecord& warning = dialogs_.Boxes()[1];
        EXPECT_EQ(warning.text, "Warning ! Running this job will shut down your computer !\n"
                                "Are you sure you want that ?");
        EXPECT_EQ(warning.title, "Run Job");
        EXPECT_EQ(warning.icon, BoxIcon::Critical);
        EXPECT_EQ(warning.buttons, BoxButtons::YesNo);
        EXPECT_EQ(shutdown_timer_->Active(), c.counting_down);
        // A confirmed shutdown asks for a reload as well, although RunJob returns false for such a
        // job; a refused one leaves the field empty.
        EXPECT_EQ(windows_.jobs.reset.Text(), c.counting_down ? "reset" : "");
        shutdown_timer_->Stop();
    }
}

} // namespace
} // namespace tessaril
