// Another program may hold the store's write lock for as long as it likes (an sqlite3 shell
// left in BEGIN IMMEDIATE, a long load by the store tool). The program goes on meanwhile: every
// second still takes well under a second of real time, each job runs on its second and is
// logged, and what the jobs changed lands in the store once the lock is let go.
#include "Station.hxx"
#include "support/OtherWriter.hxx"

#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

constexpr Date kFriday{2010, 3, 5};
constexpr Root kLm = Root::LocalMachine;

constexpr DateTime At(int h, int m, int s)
{
    return {kFriday, TimeOfDay::Hms(h, m, s), 0};
}

using testing::OtherWriter;

std::string DayAndTime(const DateTime& t)
{
    const std::string clock = FormatTime(t.time);
    return (t.date.day < 10 ? "0" : "") + std::to_string(t.date.day) + " " + clock;
}

TEST(BusyStoreTest, JobsRunOnTheirSecondWhileAnotherProgramHoldsTheStoreAndTheirChangesLandAfter)
{
    testing::Station station(At(9, 0, 0), "busy-store");
    ASSERT_EQ(station.Error(), "");
    station.Set(keys::kTessaril, keys::root::kQuickstart, "yes");
    station.Set(keys::kJingles, keys::rotation::kEnabled, "yes");
    station.Set(keys::kHVRSongs, keys::rotation::kEnabled, "yes");
    const std::string a = station.Media("a.mp3", 600);
    const std::string b = station.Media("b.mp3", 600);
    JobRecord job_a = testing::Station::FileJob("A", "d", "09:00:10", a);
    job_a.jingles = job_a.hvr = "off";
    JobRecord job_b = testing::Station::FileJob("B", "d", "09:00:20", b);
    job_b.jingles = "off";
    job_b.hvr = "on";
    station.AddJob(job_a);
    station.AddJob(job_b);
    station.simulated->UserAdd(station.Media("programme.mp3", 3600));
    station.simulated->UserPlay();

    ASSERT_EQ(station.Start(), StartupResult::Started);
    station.time.RunUntil(At(9, 0, 5));

    OtherWriter writer(station.Folder() + "store.db");
    ASSERT_TRUE(writer.Locked());
    // Forty seconds of the lock, a second at a time: none may hold the program up for long.
    double slowest_ms = 0;
    for (int s = 6; s <= 45; ++s) {
        const auto start = std::chrono::steady_clock::now();
        station.time.RunUntil(At(9, 0, s));
        slowest_ms = std::max(
            slowest_ms, std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count());
        if (s == 30) {
            // The program reads its own changes; the file does not have them yet.
            EXPECT_EQ(station.program_store->ReadValue(kLm, keys::kJingles,
                                                       keys::rotation::kEnabled, ""),
                      "no");
            EXPECT_EQ(station.store->ReadValue(kLm, keys::kJingles, keys::rotation::kEnabled, ""),
                      "yes");
        }
    }
    EXPECT_LT(slowest_ms, 1000.0);

    const auto runs_a = station.CommandsStarting("AddFile " + a);
    const auto runs_b = station.CommandsStarting("AddFile " + b);
    ASSERT_EQ(runs_a.size(), 1u);
    ASSERT_EQ(runs_b.size(), 1u);
    EXPECT_EQ(DayAndTime(runs_a[0].wall), "05 09:00:10");
    EXPECT_EQ(DayAndTime(runs_b[0].wall), "05 09:00:20");
    const std::vector<std::string> lines = station.LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "05 March 2010 | 09:00:10 | OK A"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "05 March 2010 | 09:00:20 | OK B"),
              lines.end());

    writer.Release();
    station.time.RunUntil(At(9, 0, 47));
    EXPECT_EQ(station.program_store->KeptChanges(), 0u);
    // In the file, in the order the jobs made them: B's HVR switch after A's.
    EXPECT_EQ(station.store->ReadValue(kLm, keys::kJingles, keys::rotation::kEnabled, ""), "no");
    EXPECT_EQ(station.store->ReadValue(kLm, keys::kHVRSongs, keys::rotation::kEnabled, ""), "yes");
}

} // namespace
} // namespace tessaril
