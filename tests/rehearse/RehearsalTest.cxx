/*
 * Rehearses made-up station days and compares the resulting plans, as text and as events, with
 * what the settings should lead to. A test collects settings, jobs, jingles and a player state in
 * the fixture; Run turns them into a new in-memory store and passes it to Rehearse with the
 * options. File lengths come from a table in the fixture, so no audio is needed and the expected
 * times can be worked out by hand. Since settings are kept in the order they were made, a test may
 * run, change one, and run again.
 */
#include "rehearse/Rehearsal.hxx"

#include "rehearse/PlanFormat.hxx"
#include "store/MemoryStore.hxx"
#include "store/RootKeys.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace tessaril::rehearse
{
namespace
{

namespace fs = std::filesystem;
constexpr auto LM = Root::LocalMachine;

// Seconds since midnight, the unit of Options::until and Plan::ended_at: At(10, 20, 11) is 37211.
constexpr int At(int h, int m, int s)
{
    return h * 3600 + m * 60 + s;
}

// Splits the written plan at its line breaks. The break after the last line adds no empty line, so
// whole plans can be compared as lists.
std::vector<std::string> Lines(const Plan& plan)
{
    std::ostringstream out;
    WritePlanText(plan, out);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The plan as one string, for the messages of failed checks and for comparing two plans whole.
std::string Dump(const Plan& plan)
{
    std::ostringstream out;
    WritePlanText(plan, out);
    return out.str();
}

// True only when a whole line is equal to the text, its time included; Count is the one that looks
// for parts.
bool Has(const Plan& plan, std::string_view line)
{
    const auto lines = Lines(plan);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Counts the lines that contain the part; a line that has it twice counts once.
int Count(const Plan& plan, std::string_view part)
{
    const auto lines = Lines(plan);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(part) != std::string::npos;
    }));
}

// Holds what a test has declared until Run makes a rehearsal of it. Nothing reaches a store before
// that, so the helpers may be called in whatever order reads best, except that a later setting of
// the same value wins.
class RehearsalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.Make("rehearsal"));
        folder_ = temp_.Slashed();
        options_.from = {{2010, 3, 5}, TimeOfDay::Hms(10, 0, 0), 0};
        options_.until = At(11, 0, 0);
        // Whatever the test does not say: no jingles or heavy rotation.
        Set("Jingles", "enabled", "no");
        // Jingles() and the tests that want HVR songs write "yes" later, which replaces this "no"
        // when the store is filled.
        Set("HVRSongs", "enabled", "no");
    }

    // An (empty) file the player knows to be that long.
    std::string File(const std::string& name, double seconds)
    {
        const std::string path = folder_ + name;
        // The stream is a temporary, so the file is created and closed at once. It has to exist,
        // or the plan would report it missing.
        std::ofstream(path, std::ios::binary);
        lengths_[path] = seconds;
        return path;
    }

    void Set(const std::string& key, const std::string& name, const std::string& value)
    {
        // The key "." stands for the program's root key itself; other keys are taken below it, so
        // "Jobs" becomes the root key, a backslash and Jobs.
        values_.push_back(
            {key == "." ? std::string(keys::kTessaril) : std::string(keys::kTessaril) + "\\" + key,
             name, value});
    }

    void Job(int n, const std::string& name, const std::string& date, const std::string& time,
             std::vector<std::pair<std::string, std::string>> values = {})
    {
        const std::string key = "Jobs\\Job" + std::to_string(n);
        Set(key, "jobname", name);
        Set(key, "jobdate", date);
        Set(key, "jobtime", time);
        for (const auto& [value, text] : values)
            Set(key, value, text);
        // The count of jobs is the highest number declared so far, whatever the order of the
        // calls. It is written again with each job, and the last one written holds.
        jobs_ = std::max(jobs_, n);
        Set("Jobs", "jobno", std::to_string(jobs_));
    }

    void Jingles(const std::vector<std::string>& items, const std::string& cue = "no")
    {
        Set("Jingles", "enabled", "yes");
        Set("Jingles", "jngno", std::to_string(items.size()));
        // Items are numbered from 1 in the store: the first path becomes jng1.
        for (std::size_t i = 0; i < items.size(); ++i)
            Set("Jingles", "jng" + std::to_string(i + 1), items[i]);
        // Seconds between jingles: from a start at 10:00:00 the first falls due at 10:05:00. With
        // lastone at 0 that is jingle 1.
        Set("Jingles", "interval", "300");
        Set("Jingles", "cue", cue);
        Set("Jingles", "lastone", "0");
    }

    // Puts the paths in the player's list with the first one on air, elapsed seconds into it.
    // Entries are added to those of an earlier call, not put in their place.
    void Play(const std::vector<std::string>& paths, double elapsed = 0,
              PlayerStatus status = PlayerStatus::Playing)
    {
        // The entry carries no length of its own, so that the rehearsal has to ask player_files,
        // which answers from lengths_.
        for (const std::string& path : paths)
            options_.player.entries.push_back({path, std::nullopt, "", ""});
        options_.player.current = 0;
        options_.player.elapsed_seconds = elapsed;
        options_.player.status = status;
        options_.player.source = "the test's player";
    }

    std::unique_ptr<MemoryStore> Store() const
    {
        // A new store for each rehearsal, which takes it over. What one run changes, such as a
        // jingle deleted from its list, is not there for the next.
        auto store = std::make_unique<MemoryStore>();
        for (const auto& v : values_)
            store->WriteValue(LM, v.key, v.name, v.value);
        return store;
    }

    Plan Run()
    {
        // The lookup stays in options_ after the call, and RehearsalsShareNothing depends on that.
        // A path that did not come from File() gets no facts, which is how a test makes a file of
        // unknown length.
        options_.player_files = [this](const std::string& path) -> std::optional<FileFacts> {
            const auto it = lengths_.find(path);
            if (it == lengths_.end())
                return std::nullopt;
            return FileFacts{it->second, "", ""};
        };
        return Rehearse(Store(), options_);
    }

    struct Value {
        std::string key;
        std::string name;
        std::string value;
    };

    testing::TempFolder temp_;
    std::string folder_;
    Options options_;
    std::vector<Value> values_;
    std::map<std::string, double> lengths_;
    // The highest job number declared, written as jobno.
    int jobs_ = 0;
};

// The player as it stands: the song on air ends 50 seconds in, so the cued job waits 40
// seconds and runs when its file comes on.
TEST_F(RehearsalTest, CueWaitsForTheSongOnAirFromWhereItStands)
{
    // 200 seconds long and 150 in: the song ends at 10:00:50. The job is due at 10:00:10 and so is
    // held for 40 seconds.
    Play({File("song.mp3", 200)}, 150);
    Job(1, "News", "d", "10:00:10",
        {{"cuejob", "on"}, {"wafile", File("news.mp3", 60)}, {"waclear", "on"}});
    const Plan plan = Run();
    EXPECT_EQ(Lines(plan), (std::vector<std::string>{
                               "10:00:00 start player: the test's player, 1 entries, entry 1 "
                               "playing at 00:02:30; jingle off, HVR song off (due times "
                               "counted from the start)",
                               "10:00:10 cue job 1 \"News\" waits for the song on air: held "
                               "00:00:40",
                               "10:00:50 job 1 \"News\" OK",
                               "warnings:",
                           }))
        << Dump(plan);
    // Asserted, not just expected, because the lines below index into the events.
    ASSERT_EQ(plan.events.size(), 3u);
    // For a cue event the seconds are the time the job is held, the same 00:00:40 as in the text.
    EXPECT_EQ(plan.events[1].seconds, 40);
    EXPECT_EQ(plan.events[1].band, Band::Jobs);
    EXPECT_EQ(plan.events[2].name, "News");
}

// A job whose second passes while another job waits for its cue, or while the shutdown
// countdown runs, does not run; nor does anything after the shutdown.
TEST_F(RehearsalTest, JobsThatWillNotRunAreNamedWithTheReason)
{
    // The song ends at 10:03:20. Job 1 waits for that from 10:00:10, and the second of job 2,
    // 10:01:00, passes in between.
    Play({File("long.mp3", 200)});
    Job(1, "A", "d", "10:00:10",
        {{"cuejob", "on"}, {"wafile", File("a.mp3", 600)}, {"waclear", "on"}});
    Job(2, "B", "d", "10:01:00");
    Job(3, "Night", "d", "10:20:00", {{"shutdown", "on"}});
    // Five seconds into the countdown, which runs from 10:20:00 to the shutdown at 10:20:11. Job 5
    // comes after it, and is given the shutdown as its reason instead.
    Job(4, "C", "d", "10:20:05");
    Job(5, "D", "d", "10:40:00");
    const Plan plan = Run();
    EXPECT_TRUE(Has(plan, "10:01:00 missed job 2 \"B\" at 10:01:00 will not run: its second "
                          "passes while job 1 \"A\" waits for its cue"))
        << Dump(plan);
    // A job that shuts the computer down is written as FAILED with the countdown as the reason,
    // but it has run and counts as a job event below.
    EXPECT_TRUE(Has(plan, "10:20:00 job 3 \"Night\" FAILED: the shutdown countdown starts"))
        << Dump(plan);
    EXPECT_TRUE(Has(plan, "10:20:05 missed job 4 \"C\" at 10:20:05 will not run: the shutdown "
                          "countdown runs"))
        << Dump(plan);
    EXPECT_TRUE(Has(plan, "10:20:11 shutdown the computer shuts down (job \"Night\")"))
        << Dump(plan);
    EXPECT_TRUE(Has(plan, "10:40:00 missed job 5 \"D\" at 10:40:00 will not run: the computer "
                          "shuts down at 10:20:11"))
        << Dump(plan);
    ASSERT_TRUE(plan.ended_at);
    EXPECT_EQ(*plan.ended_at, At(10, 20, 11));
    // Jobs 1 and 3 ran, nothing else.
    EXPECT_EQ(std::count_if(plan.events.begin(), plan.events.end(),
                            [](const Event& e) { return e.kind == EventKind::Job; }),
              2)
        << Dump(plan);
}

// The whole plan is compared, so a job that ran against the rules would show as an extra line.
// Warnings without a time come first, marked --:--:--.
TEST_F(RehearsalTest, JobsAtTheSameSecondAndJobsThatCanNeverRun)
{
    // The rehearsal starts on 5 March 2010 at 10:00:00, so this job is a day late and the next one
    // half an hour late. Both are named as past.
    Job(1, "Yesterday", "04 March 2010", "12:00:00");
    Job(2, "This morning", "05 March 2010", "09:30:00");
    // Of three jobs due in the same second the one with the lowest number runs, and one warning
    // names them all.
    Job(3, "B", "d", "10:20:00");
    Job(4, "C", "d", "10:20:00");
    Job(5, "D", "d", "10:20:00");
    // A time that cannot be costs this job alone; the empty time of job 7 ends the table for those
    // behind it too. That is why job 8, valid in itself, does not run at 10:30:00 and the warning
    // counts 2.
    Job(6, "Odd time", "d", "25:00:00");
    Job(7, "No time", "d", "");
    Job(8, "After", "d", "10:30:00");
    const Plan plan = Run();
    EXPECT_EQ(Lines(plan),
              (std::vector<std::string>{
                  "10:00:00 start player: an empty player; jingle off, HVR song off (due times "
                  "counted from the start)",
                  "10:20:00 job 3 \"B\" OK",
                  "warnings:",
                  "--:--:-- missed job 6 \"Odd time\" has the time \"25:00:00\", which is no "
                  "time of day: it never runs",
                  "--:--:-- missed job 7 \"No time\" has no date or no time: it and every job "
                  "after it (2 in all) never run",
                  "--:--:-- past job 1 \"Yesterday\" was due on 04 March 2010 at 12:00:00: it "
                  "never runs",
                  "--:--:-- past job 2 \"This morning\" was due on 05 March 2010 at 09:30:00: it "
                  "never runs",
                  "10:20:00 same-second jobs 3 \"B\", 4 \"C\" and 5 \"D\" are due at the same "
                  "second: only job 3 runs",
              }))
        << Dump(plan);
}

// Items that are not there are deleted as they fall due, and a list made only of them runs
// dry; a job's files that are not there are named, streams are not files.
TEST_F(RehearsalTest, MissingFilesAndListsThatRunOut)
{
    // Both items are missing. The first is deleted at 10:05:00, the second moves up and is again
    // jingle 1 at 10:10:00, and with it the list is empty.
    Jingles({folder_ + "gone1.mp3", folder_ + "gone2.mp3"});
    Job(1, "Files", "d", "10:30:00",
        {{"wafile", folder_ + "nofile.mp3"},
         {"walist", folder_ + "nolist.m3u"},
         {"hvrlist", folder_ + "nolist.hls"}});
    // An address of a stream is not looked for on the disk, so it must bring no warning; the count
    // after the loop checks that.
    Job(2, "Stream", "d", "10:45:00", {{"wafile", "http://radio.example/stream"}});
    const Plan plan = Run();
    const std::string f = folder_;
    for (const std::string& line : std::vector<std::string>{
             "--:--:-- missing jingle 1 " + f +
                 "gone1.mp3 does not exist: it is deleted from "
                 "its list when it falls due",
             "--:--:-- missing jingle 2 " + f +
                 "gone2.mp3 does not exist: it is deleted from "
                 "its list when it falls due",
             "10:05:00 jingle 1 " + f +
                 "gone1.mp3 FAILED: the file does not exist; deleted "
                 "from the list",
             "10:10:00 jingle 1 " + f +
                 "gone2.mp3 FAILED: the file does not exist; deleted "
                 "from the list",
             "10:10:00 runs-out the jingle list runs out: its last item was a missing file",
             "10:30:00 missing job 1 \"Files\": its file " + f + "nofile.mp3 does not exist",
             "10:30:00 missing job 1 \"Files\": its playlist " + f + "nolist.m3u does not exist",
             "10:30:00 missing job 1 \"Files\": its HVR list " + f + "nolist.hls does not exist",
             // The player refuses what is not there, as MPD does, in its words.
             "10:30:00 job 1 \"Files\" FAILED: No such song: " + f +
                 "nofile.mp3; No such playlist: " + f + "nolist.m3u",
             "10:45:00 job 2 \"Stream\" OK",
         })
        EXPECT_TRUE(Has(plan, line)) << line << "\n" << Dump(plan);
    EXPECT_EQ(Count(plan, "missing job 2"), 0) << Dump(plan);
}

TEST_F(RehearsalTest, FilesOfUnknownLengthAreNamed)
{
    // Made by hand and not with File(), so the file exists but lengths_ does not know it. The
    // rehearsal then has to assume a length and say so.
    const std::string unknown = folder_ + "unknown.mp3";
    std::ofstream(unknown, std::ios::binary);
    Play({unknown});
    options_.until = At(10, 1, 0);
    const Plan plan = Run();
    EXPECT_TRUE(Has(plan, "--:--:-- length the length of " + unknown +
                              " is not known: taken as 180 seconds"))
        << Dump(plan);
}

// Live feed starts with its job and ends when a file of known length is on air again.
TEST_F(RehearsalTest, LiveFeedStartsWithItsJobAndEndsWithTheNextFile)
{
    // The song is over at 10:03:20, long before the live job.
    Play({File("song.mp3", 200)});
    Job(1, "Live", "d", "10:20:00", {{"live", "on"}, {"wafile", "line://title=Morning_Show"}});
    Job(2, "Back", "d", "10:30:00", {{"wafile", File("back.mp3", 300)}, {"waclear", "on"}});
    const Plan plan = Run();
    const auto lines = Lines(plan);
    const auto at = [&](std::string_view line) {
        // The index of the line, or the number of lines when it is not there. A missing line thus
        // sorts behind all others, and the chain of comparisons below fails.
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    const auto starts = at("10:20:00 live starts: line://title=Morning_Show (job \"Live\")");
    const auto live_job = at("10:20:00 job 1 \"Live\" OK");
    const auto back_job = at("10:30:00 job 2 \"Back\" OK");
    const auto ends = at("10:30:00 live ends: a song of known length is on air");
    EXPECT_LT(starts, live_job) << Dump(plan);
    EXPECT_LT(live_job, back_job) << Dump(plan);
    // Both lines bear the time 10:30:00, so their order within the second matters: the job starts
    // the file, and the file being on air ends the live feed.
    EXPECT_LT(back_job, ends) << Dump(plan);
    // Closes the chain: the last index is a real line, so the smaller ones before it are too.
    EXPECT_LT(ends, static_cast<long>(lines.size())) << Dump(plan);
    const auto live = std::find_if(plan.events.begin(), plan.events.end(),
                                   [](const Event& e) { return e.kind == EventKind::Live; });
    ASSERT_NE(live, plan.events.end());
    EXPECT_EQ(live->band, Band::LiveFeed);
    EXPECT_EQ(live->name, "line://title=Morning_Show");
}

// An insert that falls due while a job waits for its cue is put off by a minute at a time; one
// that would come within a minute of a job is moved behind it.
TEST_F(RehearsalTest, InsertsArePutOffAndKeptApartFromJobs)
{
    Play({File("song.mp3", 200)});
    Jingles({File("id.mp3", 5)});
    Set("HVRSongs", "enabled", "yes");
    Set("HVRSongs", "songno", "1");
    Set("HVRSongs", "song1", File("hit.mp3", 180));
    Set("HVRSongs", "interval", "1500");
    Set("HVRSongs", "cue", "no");
    Job(1, "Cued", "d", "10:00:10",
        {{"cuejob", "on"}, {"wafile", File("a.mp3", 600)}, {"waclear", "on"}});
    // In order: when the jingle is due, when the HVR song is due, then the number of each. The
    // song at 10:00:40 is 30 seconds from the job and moves to 10:00:10 + 1500 s = 10:25:10, past
    // the end of this rehearsal. The jingle at 10:02:00 is far enough from the job's time, but
    // meets it still waiting.
    options_.live = LiveState{"10:02:00", "10:00:40", "1", "1"};
    options_.until = At(10, 5, 0);
    const Plan plan = Run();
    // The song on air ends at 10:03:20, which holds the job for 3 minutes 10. The jingle is put
    // off at 10:02:00 and again at 10:03:00, both times while the job waits.
    EXPECT_EQ(Lines(plan),
              (std::vector<std::string>{
                  "10:00:00 start player: the test's player, 1 entries, entry 1 playing at "
                  "00:00:00; jingle 1 due 10:02:00, HVR song 1 due 10:00:40 (as the program "
                  "has them)",
                  "10:00:00 spacing HVR song 1 to 10:25:10: within a minute of job 1 at "
                  "10:00:10",
                  "10:00:10 cue job 1 \"Cued\" waits for the song on air: held 00:03:10",
                  "10:02:00 putoff jingle 1 to 10:03:00: job 1 \"Cued\" waits for its cue",
                  "10:03:00 putoff jingle 1 to 10:04:00: job 1 \"Cued\" waits for its cue",
                  "10:03:20 job 1 \"Cued\" OK",
                  "warnings:",
              }))
        << Dump(plan);
}

TEST_F(RehearsalTest, SilenceDetectorRestartsAStoppedPlayer)
{
    Set(".", "silencedet", "5");
    Play({File("song.mp3", 200)}, 0, PlayerStatus::Stopped);
    // Two minutes are less than the song's 200 seconds. Once restarted it cannot end within the
    // rehearsal, so the detector must act once and no line may tell of a stop.
    options_.until = At(10, 2, 0);
    const Plan plan = Run();
    EXPECT_EQ(Count(plan, "silence the player stood stopped for 5 seconds: play sent"), 1)
        << Dump(plan);
    EXPECT_EQ(Count(plan, "stopped the player"), 0) << Dump(plan);
}

// Without a program to take them from, the due times count from the start; a front end with
// a live program passes its own.
TEST_F(RehearsalTest, DueTimesOfTheLiveProgramAreKept)
{
    Play({File("song.mp3", 3600)});
    Jingles({File("j1.mp3", 5), File("j2.mp3", 5), File("j3.mp3", 5)});
    options_.until = At(10, 10, 0);
    // Neither a live state nor a stored item yet: jingle 1, one interval of 300 seconds after the
    // start.
    const Plan fresh = Run();
    EXPECT_TRUE(Has(fresh, "10:05:00 jingle 1 " + folder_ + "j1.mp3 OK")) << Dump(fresh);

    // The running program stored its next item as lastone when it chose it.
    Set("Jingles", "lastone", "2");
    // The store alone now names jingle 2, but the due time still counts from the start.
    const Plan stored = Run();
    EXPECT_TRUE(Has(stored, "10:05:00 jingle 2 " + folder_ + "j2.mp3 OK")) << Dump(stored);

    // The live state goes before the store: jingle 3 at 10:02:30, not the stored 2 at 10:05:00.
    // The HVR fields stay empty because that list is off.
    options_.live = LiveState{"10:02:30", "", "3", ""};
    const Plan live = Run();
    EXPECT_TRUE(Has(live, "10:02:30 jingle 3 " + folder_ + "j3.mp3 OK")) << Dump(live);
    // One interval after 10:02:30, and round from the last item to the first.
    EXPECT_TRUE(Has(live, "10:07:30 jingle 1 " + folder_ + "j1.mp3 OK")) << Dump(live);
}

TEST_F(RehearsalTest, ProgressReachesTheEndAndCancelStopsEarly)
{
    Play({File("song.mp3", 3600)});
    Jingles({File("j1.mp3", 5)});
    std::vector<double> seen;
    options_.progress = [&](double f) { seen.push_back(f); };
    const Plan whole = Run();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    EXPECT_FALSE(whole.cancelled);
    // Every 300 seconds from 10:05:00 to 10:55:00 makes 11; the one at 11:00:00 would fall on the
    // end and is not played. The slash that begins the path keeps the start line, which names
    // jingle 1 as due, out of the count.
    EXPECT_EQ(Count(whole, " jingle 1 /"), 11) << Dump(whole);

    int asked = 0;
    // Says no three times and yes from the fourth question on, so the rehearsal gets under way
    // before it is stopped. It must end before the first jingle at 10:05:00.
    options_.cancelled = [&] { return ++asked > 3; };
    const Plan part = Run();
    EXPECT_TRUE(part.cancelled);
    EXPECT_EQ(Count(part, " jingle 1 /"), 0) << Dump(part);
}

// Everything a rehearsal touches is its own: two at once on two threads make the same plan
// as one alone, and the station's player folder gets no file from either.
TEST_F(RehearsalTest, RehearsalsShareNothing)
{
    const fs::path station = temp_.Path() / "station-player";
    fs::create_directory(station);
    // The setting points at a real folder, so that a rehearsal which used the station's own player
    // folder would leave a file to be found in it.
    Set("Player", "folder", station.string() + "/");
    Play({File("song.mp3", 240), File("song2.mp3", 240)});
    Jingles({File("j1.mp3", 5), File("j2.mp3", 7)}, "yes");
    Job(1, "News", "d", "10:12:00", {{"wafile", File("news.mp3", 90)}, {"waclear", "on"}});
    // Run comes first, and not only for the plan to compare with: it also puts the file lookup
    // into options_, which both threads need.
    const std::string alone = Dump(Run());

    std::string first;
    std::string second;
    // The threads call Rehearse directly, because Run assigns to options_ and two of them at once
    // would race. Store() and the lookup only read the fixture, and each thread writes a string of
    // its own.
    std::thread a([&] { first = Dump(Rehearse(Store(), options_)); });
    std::thread b([&] { second = Dump(Rehearse(Store(), options_)); });
    // Both strings may be read only after the threads have ended.
    a.join();
    b.join();
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
    EXPECT_TRUE(fs::is_empty(station));
}

} // namespace
} // namespace tessaril::rehearse
