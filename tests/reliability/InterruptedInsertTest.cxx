// A program that dies while an insert or a cue wait holds the player's playlist emptied must not
// leave the station on the one item: the store says what was under way and where the saved
// entries are, and the next start gives them back behind the song on air, logs it, and forgets
// the record. A run that ends in order leaves no record behind.
#include "Station.hxx"

#include "rotation/SavedPlaylist.hxx"
#include "store/RecoveryKeys.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

constexpr DateTime kNine{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0};

// A station on air: a song of a quarter of an hour with two more behind it, a jingle every three
// minutes and an HVR song every ten, cued or not.
struct OnAir {
    explicit OnAir(bool cued) : station(kNine, "interrupted")
    {
        station.Set(keys::kTessaril, keys::root::kQuickstart, "yes");
        a = station.Media("a.mp3", 900);
        b = station.Media("b.mp3", 900);
        c = station.Media("c.mp3", 900);
        jingle = station.Media("jingle.mp3", 8);
        song = station.Media("song.mp3", 200);
        station.Set(keys::kJingles, "jngno", "1");
        station.Set(keys::kJingles, "jng1", jingle);
        station.Set(keys::kJingles, keys::rotation::kInterval, "180");
        station.Set(keys::kJingles, keys::rotation::kCue, cued ? "yes" : "no");
        station.Set(keys::kHVRSongs, "songno", "1");
        station.Set(keys::kHVRSongs, "song1", song);
        station.Set(keys::kHVRSongs, keys::rotation::kInterval, "600");
        station.Set(keys::kHVRSongs, keys::rotation::kCue, cued ? "yes" : "no");
        for (const std::string& path : {a, b, c})
            station.simulated->UserAdd(path);
        station.simulated->UserPlay();
    }

    std::vector<std::string> Programme() const { return {a, b, c}; }
    std::vector<std::string> Lines() const { return station.LogLines(); }

    testing::Station station;
    std::string a, b, c, jingle, song;
};

std::optional<SavedPlaylist> Record(testing::Station& station)
{
    return ReadSavedPlaylist(*station.store);
}

TEST(InterruptedInsertTest, AStartAfterACrashInACueWaitGivesTheSavedPlaylistBack)
{
    static constexpr struct {
        const char* what;
        const char* underway;
        // Seconds after the start at which the program dies, inside the wait.
        double crash_after;
        bool jingles_on;
        bool cued_job;
    } cases[] = {
        {"a cued jingle", "Jingle 1", 200, true, false},
        {"a cued HVR song", "HVR Song 1", 620, false, false},
        {"a cued job", "Job 1", 330, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OnAir air(true);
        testing::Station& station = air.station;
        ASSERT_EQ(station.Error(), "");
        if (!c.jingles_on)
            station.Set(keys::kJingles, keys::rotation::kEnabled, "no");
        if (c.cued_job) {
            station.Set(keys::kHVRSongs, keys::rotation::kEnabled, "no");
            JobRecord job =
                testing::Station::FileJob("Show", "d", "09:05:00", station.Media("show.mp3", 1800));
            job.cuejob = "on";
            station.AddJob(job);
        }
        ASSERT_EQ(station.Start(), StartupResult::Started);
        station.time.Run(c.crash_after * 1000);

        // Inside the wait: the song on air plays on alone, the entries are saved.
        const std::optional<SavedPlaylist> record = Record(station);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->underway, c.underway);
        EXPECT_EQ(record->playlist_file, station.Folder() + "winamp.m3u");
        EXPECT_EQ(station.simulated->OnAir(), air.a);
        EXPECT_EQ(station.simulated->Entries().size(), 1u);

        station.Crash();
        station.time.Run(5000);
        // The station stays down a while (the song on air plays on); the wait is not resumed.
        ASSERT_EQ(station.Start(), StartupResult::Started);

        EXPECT_EQ(station.simulated->OnAir(), air.a);
        EXPECT_EQ(station.simulated->Entries(), air.Programme());
        EXPECT_FALSE(Record(station));
        EXPECT_FALSE(station.store->KeyExists(Root::LocalMachine, keys::kRecovery));
        const std::vector<std::string> lines = air.Lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines[lines.size() - 2].find(std::string(" | OK Saved playlist given back: ") +
                                               c.underway + " was cut short"),
                  std::string::npos)
            << lines[lines.size() - 2];
        EXPECT_NE(lines.back().find(" | OK Tessaril Startup"), std::string::npos);
    }
}

TEST(InterruptedInsertTest, AnInsertHoldsTheRecordOnlyWhileTheListIsEmpty)
{
    for (const bool cued : {false, true}) {
        SCOPED_TRACE(cued ? "cued" : "at once");
        OnAir air(cued);
        testing::Station& station = air.station;
        ASSERT_EQ(station.Error(), "");
        station.Set(keys::kHVRSongs, keys::rotation::kEnabled, "no");
        const std::string hand_back = "AddFile " + station.Folder() + "winamp.m3u";
        // What the store says at the moment the item reaches the player, and when the saved
        // entries go back to it.
        std::vector<std::string> seen;
        station.simulated->SetCommandObserver([&](const std::string& command) {
            if (command == "AddFile " + air.jingle || command == "ClearPlaylist" ||
                command == hand_back) {
                const auto record = Record(station);
                seen.push_back(command.substr(0, 8) + " " + (record ? record->underway : "-"));
            }
        });
        ASSERT_EQ(station.Start(), StartupResult::Started);
        // The jingle falls due at 09:03:00; cued, it waits for the song on air to end at 09:15.
        station.time.Run(cued ? 1000'000 : 200'000);

        EXPECT_FALSE(Record(station));
        EXPECT_EQ(station.simulated->Entries(), air.Programme());
        ASSERT_GE(seen.size(), 3u);
        // Every clear and the item itself come with the record; the hand-back is the last
        // command under it, and it is forgotten right after.
        for (const std::string& s : seen)
            EXPECT_EQ(s.substr(s.size() - 8), "Jingle 1") << s;
        EXPECT_EQ(seen.back(), hand_back.substr(0, 8) + " Jingle 1");
    }
}

// The player went away during a cue wait and the station is quit before it answers again: the
// entries are not back, so the record outlives the quit and the next start gives them back.
TEST(InterruptedInsertTest, AQuitWhileThePlayerIsGoneKeepsTheRecordForTheNextStart)
{
    OnAir air(true);
    testing::Station& station = air.station;
    ASSERT_EQ(station.Error(), "");
    station.Set(keys::kHVRSongs, keys::rotation::kEnabled, "no");
    ASSERT_EQ(station.Start(), StartupResult::Started);
    station.time.Run(200'000);
    ASSERT_TRUE(Record(station));
    station.simulated->Vanish();
    station.time.Run(2000);
    ASSERT_FALSE(air.Lines().empty());
    EXPECT_NE(
        air.Lines().back().find(" | FAILED Jingle 1 | the player went away during the cue wait"),
        std::string::npos)
        << air.Lines().back();

    station.dialogs.QueueAnswer(BoxAnswer::Yes);
    station.app->Click("jingles", "&Quit");
    ASSERT_TRUE(station.app->Ended());
    const std::optional<SavedPlaylist> record = Record(station);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->underway, "Jingle 1");

    station.simulated->ComeBack();
    ASSERT_EQ(station.Start(), StartupResult::Started);
    EXPECT_EQ(station.simulated->Entries(), air.Programme());
    EXPECT_FALSE(Record(station));
    const std::vector<std::string> lines = air.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(
        lines[lines.size() - 2].find(" | OK Saved playlist given back: Jingle 1 was cut short"),
        std::string::npos)
        << lines[lines.size() - 2];
}

TEST(InterruptedInsertTest, NothingIsGivenBackWhenNothingIsLeftToGiveBack)
{
    static constexpr struct {
        const char* what;
        bool quit; // else a crash
        bool job_fires_over_the_wait;
        bool file_gone;
        bool names_a_folder; // the record's playlist damaged into the player's folder
        const char* logged;  // the line logged by the next start before "Tessaril Startup"
    } cases[] = {
        // Quitting gives the entries back itself; the next start has nothing to do.
        {"quit during the wait", true, false, false, false, nullptr},
        // A job that fires gives up the waiting jingle and decides what plays.
        {"a job fires over the wait", false, true, false, false, nullptr},
        // The saved file has gone: clearing would lose the item on air, so nothing is touched.
        {"the saved file is gone", false, false, true, false,
         " | FAILED Saved playlist given back: Jingle 1 was cut short"},
        {"the record names no file", false, false, false, true,
         " | FAILED Saved playlist given back: Jingle 1 was cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OnAir air(true);
        testing::Station& station = air.station;
        ASSERT_EQ(station.Error(), "");
        station.Set(keys::kHVRSongs, keys::rotation::kEnabled, "no");
        const std::string show = station.Media("show.mp3", 1800);
        if (c.job_fires_over_the_wait) {
            JobRecord job = testing::Station::FileJob("Show", "d", "09:05:00", show);
            job.waclear = "off";
            station.AddJob(job);
        }
        ASSERT_EQ(station.Start(), StartupResult::Started);
        // The jingle has waited since 09:03:00 for the song on air, which ends at 09:15.
        station.time.Run(360'000);

        if (c.quit) {
            station.dialogs.QueueAnswer(BoxAnswer::Yes);
            station.app->Click("jingles", "&Quit");
            ASSERT_TRUE(station.app->Ended());
            EXPECT_EQ(station.simulated->Entries(), air.Programme());
        }
        EXPECT_EQ(Record(station).has_value(), !c.quit && !c.job_fires_over_the_wait);
        if (c.file_gone)
            std::filesystem::remove(station.Folder() + "winamp.m3u");
        if (c.names_a_folder)
            station.Set(keys::kRecovery, keys::recovery::kPlaylist, station.Folder());
        const std::vector<std::string> before = station.simulated->Entries();
        const std::size_t lines_before = air.Lines().size();
        station.Crash();
        ASSERT_EQ(station.Start(), StartupResult::Started);

        EXPECT_EQ(station.simulated->Entries(), before);
        EXPECT_FALSE(Record(station));
        const std::vector<std::string> lines = air.Lines();
        ASSERT_EQ(lines.size(), lines_before + (c.logged ? 2 : 1));
        if (c.logged) {
            EXPECT_NE(lines[lines.size() - 2].find(c.logged), std::string::npos)
                << lines[lines.size() - 2];
        }
    }
}

} // namespace
} // namespace tessaril
