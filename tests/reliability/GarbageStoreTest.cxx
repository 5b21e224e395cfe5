// A store full of garbage: a station's whole configuration (every setting, window place, job
// value, list item and list setting, the player's own settings, the entries outside the tree and
// the record of a saved playlist), then every value of it replaced by one text that is no
// setting at all. The program must start on it and run a whole day in virtual time without a
// crash or a hang, its scheduler still ticking at the end (or the program ended by itself, in
// order).
#include "Station.hxx"

#include "engine/SchedulerTick.hxx"
#include "rotation/SavedPlaylist.hxx"
#include "store/RecoveryKeys.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaril
{
namespace
{

constexpr Root kLm = Root::LocalMachine;
constexpr DateTime kStart{{2010, 3, 5}, TimeOfDay::Hms(6, 0, 0), 0};

// A configuration with every value the program reads, as a station would have it.
void FillStation(testing::Station& station)
{
    using namespace keys;
    Store& store = *station.store;
    Transaction transaction(store);
    for (const auto& [name, text] : {std::pair{root::kQuickstart, "yes"},
                                     {root::kLogevents, "yes"},
                                     {root::kLogsongs, "yes"},
                                     {root::kTrimlog, "64"},
                                     {root::kAutoplay, "yes"},
                                     {root::kLowcpu, "no"},
                                     {root::kAutostart, "yes"},
                                     {root::kSilencedet, "30"},
                                     {root::kShownames, "yes"},
                                     {root::kNodelete, "no"},
                                     {root::kJngstat, "on"},
                                     {root::kHvrstat, "on"},
                                     {root::kQlist, "no"}})
        station.Set(kTessaril, name, text);
    for (std::string_view name : {window_position::kTop,        window_position::kLeft,
                                  window_position::kLastopen,   window_position::kMinimizedtotray,
                                  window_position::kTopJobEdit, window_position::kLeftJobEdit,
                                  window_position::kTopJngHVR,  window_position::kLeftJngHVR,
                                  window_position::kTopCfg,     window_position::kLeftCfg,
                                  window_position::kTopLog,     window_position::kLeftLog,
                                  window_position::kWLog,       window_position::kHLog,
                                  window_position::kMLog,       window_position::kTopQlist,
                                  window_position::kLeftQlist,  window_position::kWLst,
                                  window_position::kHLst,       window_position::kMLst})
        station.Set(kWindowPosition, name, "1200");
    station.Set(kJobs, jobs::kEnabled, "yes");
    for (int n = 1; n <= 6; ++n) {
        JobRecord job =
            testing::Station::FileJob("Job " + std::to_string(n), n % 2 ? "d" : "w  Friday Monday",
                                      FormatTime(TimeOfDay::Hms(6 + 3 * n, 0, 0)),
                                      station.Media("job" + std::to_string(n) + ".mp3", 900));
        job.walist = job.jnglist = job.hvrlist = station.Folder() + "list.m3u";
        station.AddJob(job);
    }
    for (const RotationList* list : {&kJingleList, &kSongList}) {
        for (int n = 1; n <= 4; ++n)
            AppendItem(
                store, *list,
                station.Media(std::string(list->item_prefix) + std::to_string(n) + ".mp3", 60));
        for (const auto& [name, text] : {std::pair{rotation::kLastone, "2"},
                                         {rotation::kInterval, "300"},
                                         {rotation::kEnabled, "yes"},
                                         {rotation::kShuffle, "yes"},
                                         {rotation::kCue, "yes"}})
            station.Set(list->key, name, text);
    }
    station.Set(std::string(kTessaril) + "\\QuickLists", "lstno", "1");
    station.Set(std::string(kTessaril) + "\\QuickLists", "lst1", station.Folder() + "list.m3u");
    for (std::string_view name :
         {player::kFolder, std::string_view("program"), std::string_view("socket"),
          std::string_view("musicdir"), std::string_view("linein"), std::string_view("timeout")})
        station.Set(kPlayer, name, station.Folder());
    station.Set(kInstallerFolders, kTessarilEntry, station.Folder());
    station.Set(kRun, kTessarilEntry, station.Folder() + "tessaril2.exe");
    store.WriteValue(Root::ClassesRoot, kPlayerRegistration, "",
                     "\"C:\\Winamp\\winamp.exe\" \"%1\"");
    NoteSavedPlaylist(store, "Jingle 1", station.Folder() + "winamp.m3u");
    transaction.Commit();
}

// Every value below key, in every subkey, replaced by text.
int Overwrite(Store& store, Root root, const std::string& key, std::string_view text)
{
    int values = 0;
    for (const std::string& name : store.ValueNames(root, key)) {
        store.WriteValue(root, key, name, text);
        ++values;
    }
    for (const std::string& sub : store.SubkeyNames(root, key))
        values += Overwrite(store, root, key.empty() ? sub : key + "\\" + sub, text);
    return values;
}

TEST(GarbageStoreTest, ADayRunsOnAStoreWhoseEveryValueIsGarbage)
{
    std::string control;
    for (char c = 1; c < 32; ++c)
        control += c;
    control += "\x7f\x1b[2J";
    static const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"a megabyte of letters", std::string(1 << 20, 'x')},
        // Read as a number, more than any count can be: every count and interval reader meets
        // it (a list's count of this walked its items for good).
        {"a number past every count", "99999999999999999999"},
        {"control characters", control},
        // Read as the part before the NUL: "12", a count, a number and a time part at once.
        {"a NUL in the middle", std::string("12\0:00:00 on", 12)},
        {"a negative number", "-32769"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::Station station(kStart, "garbage");
        ASSERT_EQ(station.Error(), "");
        FillStation(station);
        const int overwritten = Overwrite(*station.store, kLm, "", c.text) +
                                Overwrite(*station.store, Root::ClassesRoot, "", c.text);
        ASSERT_GT(overwritten, 150);
        // On air until the last hour of the day, then stopped, for the watchdogs.
        station.simulated->UserAdd(station.Media("programme.mp3", 23 * 3600));
        station.simulated->UserPlay();

        station.Start();
        station.time.RunUntil({kStart.date.AddDays(1), kStart.time, 500});

        // Still ticking, on time, or ended in order by one of its own jobs.
        ASSERT_TRUE(station.app);
        if (!station.app->Ended()) {
            EXPECT_TRUE(station.app->Tick().Timer1().Active());
            EXPECT_EQ(station.app->Windows().jobs.lbltime.Text(), "06:00:00");
        }
    }
}

} // namespace
} // namespace tessaril
