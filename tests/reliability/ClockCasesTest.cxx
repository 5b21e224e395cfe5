// The wall clock does not run evenly on a station: daylight saving moves it an hour either way,
// someone sets it by hand, the machine sleeps, a pass waits on a slow player. Whatever it does,
// each job fires at most once a day for its time, never after its second, and an insert is
// never made twice for one due time. Each case runs the whole program on virtual time, with
// jobs that each load a file of their own, a jingle every five minutes and an HVR song every
// twenty.
#include "Station.hxx"

#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

constexpr Date kFriday{2010, 3, 5};
constexpr Date kSaturday{2010, 3, 6};

constexpr DateTime At(const Date& day, int h, int m, int s = 0)
{
    return {day, TimeOfDay::Hms(h, m, s), 0};
}

struct CaseJob {
    std::string name;
    std::string jobdate;
    std::string jobtime;
    // The file's AddFile returns that long after the player took it (0: at once).
    double slow_ms = 0;
};

struct ClockCase {
    std::string what;
    DateTime start;
    std::vector<CaseJob> jobs;
    // The wall clock shows `at`, then is set to `to` (a clock change, or the wake from a sleep:
    // virtual time has not moved, as the monotonic clock does not move while a machine sleeps).
    // No jump when at is the start.
    DateTime jump_at;
    DateTime jump_to;
    DateTime end;
    // Each job's runs, as "dd HH:mm:ss" of the wall clock when the player was given its file.
    std::map<std::string, std::vector<std::string>> runs;
};

std::string DayAndTime(const DateTime& t)
{
    std::string day = std::to_string(t.date.day);
    if (day.size() < 2)
        day = "0" + day;
    return day + " " + FormatTime(t.time);
}

const std::vector<ClockCase>& Cases()
{
    static const std::vector<ClockCase> cases = {
        {"daylight saving ends: after 02:59:59 comes 02:00:00 again",
         At(kFriday, 1, 55),
         {{"A", "d", "02:30:00"}, {"B", "d", "03:30:00"}},
         At(kFriday, 3, 0),
         At(kFriday, 2, 0),
         At(kFriday, 4, 0),
         // The job at 02:30 fired in the first hour; the second 02:30:00 of the night is spent.
         {{"A", {"05 02:30:00"}}, {"B", {"05 03:30:00"}}}},
        {"daylight saving begins: after 01:59:59 comes 03:00:00",
         At(kFriday, 1, 55),
         {{"A", "d", "02:30:00"}, {"B", "d", "03:30:00"}},
         At(kFriday, 2, 0),
         At(kFriday, 3, 0),
         At(kFriday, 4, 0),
         // 02:30:00 never comes that night: a second that passes unseen is not run later.
         {{"A", {}}, {"B", {"05 03:30:00"}}}},
        {"clock set forward five minutes",
         At(kFriday, 9, 50),
         {{"A", "d", "10:00:00"}, {"B", "d", "10:03:00"}, {"C", "d", "10:10:00"}},
         At(kFriday, 9, 59),
         At(kFriday, 10, 4),
         At(kFriday, 10, 20),
         {{"A", {}}, {"B", {}}, {"C", {"05 10:10:00"}}}},
        {"clock set back five minutes",
         At(kFriday, 9, 50),
         {{"A", "d", "10:00:00"}, {"B", "d", "10:03:00"}, {"C", "d", "10:10:00"}},
         At(kFriday, 10, 2),
         At(kFriday, 9, 57),
         At(kFriday, 10, 20),
         {{"A", {"05 10:00:00"}}, {"B", {"05 10:03:00"}}, {"C", {"05 10:10:00"}}}},
        {"clock set forward an hour",
         At(kFriday, 9, 40),
         {{"A", "d", "10:00:00"}, {"B", "d", "10:30:00"}, {"C", "d", "11:30:00"}},
         At(kFriday, 9, 50),
         At(kFriday, 10, 50),
         At(kFriday, 12, 0),
         {{"A", {}}, {"B", {}}, {"C", {"05 11:30:00"}}}},
        {"clock set back an hour",
         At(kFriday, 9, 40),
         {{"A", "d", "10:00:00"}, {"B", "d", "10:30:00"}, {"C", "d", "11:30:00"}},
         At(kFriday, 10, 45),
         At(kFriday, 9, 45),
         At(kFriday, 12, 0),
         {{"A", {"05 10:00:00"}}, {"B", {"05 10:30:00"}}, {"C", {"05 11:30:00"}}}},
        {"asleep for three hours over midnight",
         At(kFriday, 23, 20),
         {{"A", "d", "23:25:00"},
          {"B", "d", "00:30:00"},
          {"C", "d", "02:00:00"},
          {"D", "d", "02:45:00"}},
         At(kFriday, 23, 30),
         At(kSaturday, 2, 30),
         At(kSaturday, 3, 0),
         {{"A", {"05 23:25:00"}}, {"B", {}}, {"C", {}}, {"D", {"06 02:45:00"}}}},
        {"date set back over midnight",
         At(kFriday, 23, 40),
         {{"A", "d", "23:50:00"}, {"B", "d", "00:10:00"}},
         At(kSaturday, 0, 5),
         At(kFriday, 23, 45),
         At(kSaturday, 0, 20),
         // Friday's 23:50:00 came twice on the clock and ran once; Saturday's 00:10:00 had not
         // come before the change and runs.
         {{"A", {"05 23:50:00"}}, {"B", {"06 00:10:00"}}}},
        {"date set forward a day",
         At(kFriday, 9, 50),
         {{"A", "d", "10:00:00"},
          {"F", "05 March 2010", "11:00:00"},
          {"W", "w  Saturday", "10:30:00"}},
         At(kFriday, 10, 5),
         At(kSaturday, 10, 5),
         At(kSaturday, 11, 30),
         // Friday's fixed job never sees its second; Saturday's 10:00:00 had gone by.
         {{"A", {"05 10:00:00"}}, {"F", {}}, {"W", {"06 10:30:00"}}}},
        {"a pass that outlasts the next job's second",
         At(kFriday, 9, 59, 50),
         {{"A", "d", "09:59:59", 2000}, {"B", "d", "10:00:00"}, {"C", "d", "10:00:30"}},
         At(kFriday, 9, 59, 50),
         At(kFriday, 9, 59, 50),
         At(kFriday, 10, 1),
         // B's second passes while A's run waits on the player: B is skipped, not run late.
         {{"A", {"05 09:59:59"}}, {"B", {}}, {"C", {"05 10:00:30"}}}},
        {"a pass that ends inside the next job's second",
         At(kFriday, 9, 59, 50),
         {{"A", "d", "09:59:59", 400}, {"B", "d", "10:00:00"}, {"C", "d", "10:00:30"}},
         At(kFriday, 9, 59, 50),
         At(kFriday, 9, 59, 50),
         At(kFriday, 10, 1),
         {{"A", {"05 09:59:59"}}, {"B", {"05 10:00:00"}}, {"C", {"05 10:00:30"}}}},
    };
    return cases;
}

TEST(ClockCasesTest, EachJobFiresAtMostOnceADayAtItsSecondAndNoInsertTwice)
{
    for (const ClockCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        testing::Station station(c.start, "clock");
        ASSERT_EQ(station.Error(), "");

        station.Set(keys::kTessaril, keys::root::kQuickstart, "yes");
        std::map<std::string, std::string> file_of;
        for (const CaseJob& j : c.jobs) {
            const std::string file = station.Media(j.name + ".mp3", 1200);
            file_of[station.Folder() + "media/" + j.name + ".mp3"] = j.name;
            station.AddJob(testing::Station::FileJob(j.name, j.jobdate, j.jobtime, file));
            station.player->SetSlowFile(file, j.slow_ms);
        }
        const std::string jingle = station.Media("jingle.mp3", 8);
        const std::string song = station.Media("song.mp3", 200);
        station.Set(keys::kJingles, "jngno", "1");
        station.Set(keys::kJingles, "jng1", jingle);
        station.Set(keys::kJingles, keys::rotation::kInterval, "300");
        station.Set(keys::kJingles, keys::rotation::kCue, "no");
        station.Set(keys::kHVRSongs, "songno", "1");
        station.Set(keys::kHVRSongs, "song1", song);
        station.Set(keys::kHVRSongs, keys::rotation::kInterval, "1200");
        station.Set(keys::kHVRSongs, keys::rotation::kCue, "no");
        station.simulated->UserAdd(station.Media("programme.mp3", 6 * 3600));
        station.simulated->UserPlay();

        ASSERT_EQ(station.Start(), StartupResult::Started);
        if (c.jump_at != c.start) {
            station.time.RunUntil(c.jump_at);
            station.time.SetWallClock(c.jump_to);
        }
        station.time.RunUntil(c.end);

        std::map<std::string, std::vector<std::string>> runs;
        for (const CaseJob& j : c.jobs)
            runs[j.name];
        for (const testing::PlayerCommand& add : station.CommandsStarting("AddFile ")) {
            const auto job = file_of.find(add.command.substr(8));
            if (job != file_of.end())
                runs[job->second].push_back(DayAndTime(add.wall));
        }
        EXPECT_EQ(runs, c.runs);

        // One log line for each run, and for each insert.
        std::map<std::string, std::size_t> logged;
        for (const std::string& line : station.LogLines())
            ++logged[line.substr(line.find(" | OK ") == std::string::npos
                                     ? line.find(" | FAILED ") + 10
                                     : line.find(" | OK ") + 6)];
        for (const auto& [name, times] : c.runs)
            EXPECT_EQ(logged[name], times.size()) << name;

        for (const auto& [path, log_text] :
             {std::pair{jingle, "Jingle 1"}, std::pair{song, "HVR Song 1"}}) {
            const auto inserts = station.CommandsStarting("AddFile " + path);
            EXPECT_EQ(logged[log_text], inserts.size()) << log_text;
            // Two inserts for one due time would come within a pass or two of each other.
            for (std::size_t i = 1; i < inserts.size(); ++i)
                EXPECT_GE(inserts[i].monotonic_ms - inserts[i - 1].monotonic_ms, 60'000)
                    << log_text << " at " << DayAndTime(inserts[i].wall);
        }
    }
}

// The silence detector's wait relies on the tick's monitor to see play come back. Begun while a
// pass waits on a slow player, it would hold that pass for its ten seconds, and a job due
// meanwhile would be skipped: it waits for the pass instead.
TEST(ClockCasesTest, AWatchdogDoesNotHoldAPassThatWaitsOnThePlayer)
{
    testing::Station station(At(kFriday, 9, 59, 50), "watchdog");
    ASSERT_EQ(station.Error(), "");
    station.Set(keys::kTessaril, keys::root::kQuickstart, "yes");
    // Stopped with nothing to play: the silence detector counts ten seconds from the first
    // pass, and would send play just after 10:00:00, in the middle of job A's run.
    station.Set(keys::kTessaril, keys::root::kSilencedet, "10");
    const std::string a = station.Media("a.mp3", 600);
    const std::string b = station.Media("b.mp3", 600);
    station.AddJob(testing::Station::FileJob("A", "d", "10:00:00", a));
    station.AddJob(testing::Station::FileJob("B", "d", "10:00:05", b));
    station.player->SetSlowFile(a, 3000);

    ASSERT_EQ(station.Start(), StartupResult::Started);
    station.time.RunUntil(At(kFriday, 10, 0, 30));

    const auto runs_of_b = station.CommandsStarting("AddFile " + b);
    ASSERT_EQ(runs_of_b.size(), 1u);
    EXPECT_EQ(DayAndTime(runs_of_b[0].wall), "05 10:00:05");
    const std::vector<std::string> lines = station.LogLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "05 March 2010 | 10:00:03 | OK A");
    EXPECT_EQ(lines.back(), "05 March 2010 | 10:00:05 | OK B");
}

} // namespace
} // namespace tessaril
