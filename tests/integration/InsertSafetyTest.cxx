// Inserts on a real MPD when the saved playlist cannot be had (a full disk, a winamp.m3u that
// cannot be replaced, a queue MPD will not list) and when MPD dies in the middle of an insert or
// of a cue wait: the station's queue is never replaced by an old list, what did not happen is
// logged as a failure, and the entries go back once MPD answers again.
#include "ProgramWithMpd.hxx"

#include "base/TextFile.hxx"
#include "base/Time.hxx"
#include "engine/Notices.hxx"
#include "platform/posix/SystemClock.hxx"
#include "player/mpd/MpdDaemon.hxx"
#include "rotation/SavedPlaylist.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"

#include <gtest/gtest.h>
#include <mpd/client.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;
constexpr Root LM = Root::LocalMachine;

// The station's queue: those files, the first on air.
bool LoadQueue(const std::string& socket, const Lines& uris)
{
    mpd_connection* c = mpd_connection_new(socket.c_str(), 0, 10000);
    if (c == nullptr)
        return false;
    bool ok = mpd_connection_get_error(c) == MPD_ERROR_SUCCESS && mpd_run_clear(c) &&
              mpd_command_list_begin(c, false);
    for (std::size_t k = 0; ok && k < uris.size(); ++k)
        ok = mpd_send_add(c, uris[k].c_str());
    ok = ok && mpd_command_list_end(c) && mpd_response_finish(c) && mpd_run_play(c);
    mpd_connection_free(c);
    return ok;
}

// MPD's queue as URIs (relative to its music folder), and the queue id of the song on air.
struct Queue {
    bool answered = false;
    Lines uris;
    unsigned length = 0;
    int on_air = -1;
};

Queue ReadQueue(const std::string& socket)
{
    Queue q;
    mpd_connection* c = mpd_connection_new(socket.c_str(), 0, 10000);
    if (c == nullptr)
        return q;
    if (mpd_connection_get_error(c) == MPD_ERROR_SUCCESS) {
        if (mpd_status* status = mpd_run_status(c)) {
            q.on_air = mpd_status_get_song_id(status);
            q.length = mpd_status_get_queue_length(status);
            mpd_status_free(status);
        }
        if (mpd_send_list_queue_meta(c)) {
            while (mpd_song* song = mpd_recv_song(c)) {
                q.uris.push_back(mpd_song_get_uri(song));
                mpd_song_free(song);
            }
            q.answered = mpd_response_finish(c);
        }
    }
    mpd_connection_free(c);
    return q;
}

// The wall clock's time of day that far ahead, as the due-time fields show it.
std::string ClockIn(int seconds)
{
    SystemClock clock;
    return FormatTime(AddSeconds(clock.Now().time, seconds));
}

bool NearMidnight()
{
    SystemClock clock;
    return clock.Now().time.seconds > 86400 - 60;
}

// A small tmpfs of the test's own; unmounted when it goes.
class SmallDisk
{
public:
    SmallDisk(const std::string& folder, const std::string& size) : folder_(folder)
    {
        fs::create_directories(folder);
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Writes until the disk is full.
    void Fill() const
    {
        std::FILE* f = std::fopen((folder_ + "/fill").c_str(), "wb");
        if (f == nullptr)
            return;
        const std::string block(1024, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() &&
               std::fflush(f) == 0) {
        }
        std::fclose(f);
    }

private:
    std::string folder_;
    bool mounted_ = false;
};

// A file made read-only by a bind mount of its own: neither removed nor renamed over, even by
// root.
class ReadOnlyFile
{
public:
    ReadOnlyFile(const std::string& source, const std::string& target) : target_(target)
    {
        mounted_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
        mounted_ = mounted_ && ::mount(nullptr, target.c_str(), nullptr,
                                       MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFile() { ::umount2(target_.c_str(), MNT_DETACH); }
    bool Mounted() const { return mounted_; }

private:
    std::string target_;
    bool mounted_ = false;
};

class InsertSafetyTest : public ::testing::Test
{
protected:
    void MakeStation(const std::string& extra_conf = "")
    {
        station_ =
            std::make_unique<testing::ProgramWithMpd>(testing::MpdServer::Output::Null, extra_conf);
        if (!station_->Ready())
            GTEST_SKIP() << "mpd or sox is not installed";
        if (NearMidnight())
            GTEST_SKIP() << "a due time would fall on the next day";
        station_->SetRoot(keys::root::kAutostart, "no");
        jingle_ = station_->MakeTone("jingle.flac", 3);
        Store& store = station_->RawStore();
        store.WriteValue(LM, keys::kJingles, keys::rotation::kJngno, "1");
        store.WriteValue(LM, keys::kJingles, std::string(keys::rotation::kJngPrefix) + "1",
                         jingle_);
        store.WriteValue(LM, keys::kJingles, keys::rotation::kInterval, "900");
        store.WriteValue(LM, keys::kJingles, keys::rotation::kShuffle, "no");
        store.WriteValue(LM, keys::kHVRSongs, keys::rotation::kEnabled, "no");
    }

    void SetCue(bool cue)
    {
        station_->RawStore().WriteValue(LM, keys::kJingles, keys::rotation::kCue,
                                        cue ? "yes" : "no");
    }

    // The player's folder (where winamp.m3u and the event log are) somewhere else than MPD's.
    void SetPlayerFolder(const std::string& folder)
    {
        station_->RawStore().WriteValue(LM, keys::kPlayer, keys::player::kFolder, folder);
    }

    std::string Log(const std::string& folder)
    {
        return ReadFileText(folder + "tessaril.log").value_or("");
    }

    bool RunUntil(const std::function<bool()>& condition, double seconds)
    {
        const auto start = Clock::now();
        while (!condition()) {
            if (std::chrono::duration<double>(Clock::now() - start).count() > seconds)
                return false;
            station_->RunFor(std::chrono::milliseconds(50));
        }
        return true;
    }

    // The jingle comes due two seconds from now.
    void JingleDueSoon() { station_->App().Windows().jobs.lbljngcnt.SetText(ClockIn(2)); }

    std::unique_ptr<testing::ProgramWithMpd> station_;
    std::string jingle_;
};

// The saved playlist cannot be had; an old winamp.m3u from an earlier insert lies in the
// folder. The insert leaves MPD's queue as it is (nothing cleared, the song on air plays on) and
// is logged as a failure with MPD's or the system's reason.
TEST_F(InsertSafetyTest, AnUnsavedPlaylistLeavesTheQueueAloneAndTheInsertIsLoggedFailed)
{
    struct Case {
        const char* name;
        const char* extra_conf;
        int entries;
        const char* reason;
    };
    const Case cases[] = {
        {"full disk", "", 100, "No space left on device"},
        {"winamp.m3u that cannot be replaced", "", 5, "cannot be removed"},
        // MPD closes the connection of a client whose reply outgrows its output buffer.
        {"queue too long to list", "max_output_buffer_size \"32\"\n", 1500,
         "MPD did not list its queue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeStation(c.extra_conf));
        if (IsSkipped())
            return;
        SetCue(false);
        const std::string song = station_->MakeTone("song.flac", 120);
        const std::string root = station_->Server().Root();
        const std::string old_list = "#EXTM3U\n#EXTINF:2,old\n" + root + "/music/old.flac\n";

        std::unique_ptr<SmallDisk> disk;
        std::unique_ptr<ReadOnlyFile> read_only;
        std::string folder = station_->Server().PlayerFolder();
        if (std::string(c.name) == "full disk") {
            folder = root + "/full/";
            disk = std::make_unique<SmallDisk>(folder, "64k");
            if (!disk->Mounted())
                GTEST_SKIP() << "a tmpfs cannot be mounted here (not root?)";
            // The log has room left in its last block, a new list has none.
            ASSERT_TRUE(AppendLine(folder + "tessaril.log", "01 January 2027 | 00:00:00 | OK x"));
            ASSERT_TRUE(ReplaceFileContents(folder + "winamp.m3u", old_list));
            disk->Fill();
        } else if (std::string(c.name) == "winamp.m3u that cannot be replaced") {
            folder = root + "/bound/";
            fs::create_directories(folder);
            ASSERT_TRUE(ReplaceFileContents(root + "/old.m3u", old_list));
            ASSERT_TRUE(ReplaceFileContents(folder + "winamp.m3u", ""));
            read_only = std::make_unique<ReadOnlyFile>(root + "/old.m3u", folder + "winamp.m3u");
            if (!read_only->Mounted())
                GTEST_SKIP() << "a bind mount cannot be made here (not root?)";
        } else {
            ASSERT_TRUE(ReplaceFileContents(folder + "winamp.m3u", old_list));
        }
        SetPlayerFolder(folder);

        ASSERT_TRUE(LoadQueue(station_->Server().Socket(), Lines(c.entries, "song.flac")));
        const Queue before = ReadQueue(station_->Server().Socket());
        ASSERT_EQ(before.length, static_cast<unsigned>(c.entries));
        ASSERT_TRUE(station_->StartProgram());
        station_->RunFor(std::chrono::milliseconds(300));
        JingleDueSoon();

        EXPECT_TRUE(RunUntil([&] { return Log(folder).find("Jingle 1") != std::string::npos; }, 10))
            << Log(folder);
        const std::string log = Log(folder);
        const auto line = log.find(" | FAILED Jingle 1 | ");
        ASSERT_NE(line, std::string::npos) << log;
        EXPECT_NE(log.find(c.reason, line), std::string::npos) << log;

        // A queue too long to list is compared by its length.
        const Queue after = ReadQueue(station_->Server().Socket());
        EXPECT_EQ(after.length, before.length);
        EXPECT_EQ(after.uris, before.uris);
        EXPECT_EQ(after.on_air, before.on_air);
        EXPECT_FALSE(ReadSavedPlaylist(station_->RawStore()));

        station_->StopProgram();
        read_only.reset();
        disk.reset();
        station_.reset();
    }
}

// MPD is killed at once, or a moment, after the insert saved the station's playlist: the
// insert is logged as a failure, the record of the saved playlist stays, and once MPD answers
// again (here started by hand) the five songs go back into its queue.
TEST_F(InsertSafetyTest, MpdKilledDuringAnInsertGetsTheSavedEntriesBackWhenItReturns)
{
    const Lines songs = {"s1.flac", "s2.flac", "s3.flac", "s4.flac", "s5.flac"};
    for (const int delay_ms : {0, 100, 200}) {
        SCOPED_TRACE(delay_ms);
        ASSERT_NO_FATAL_FAILURE(MakeStation());
        if (IsSkipped())
            return;
        SetCue(false);
        for (const std::string& s : songs)
            station_->MakeTone(s, 120);
        const std::string folder = station_->Server().PlayerFolder();
        const std::string socket = station_->Server().Socket();
        ASSERT_TRUE(LoadQueue(socket, songs));
        ASSERT_TRUE(station_->StartProgram());
        station_->RunFor(std::chrono::milliseconds(300));
        fs::remove(folder + "winamp.m3u");

        // Killed from beside the program, as soon as the saved playlist is there.
        std::atomic<bool> stop{false};
        std::atomic<bool> killed{false};
        const pid_t mpd = station_->Server().Pid();
        std::thread killer([&] {
            const auto start = Clock::now();
            while (!stop && Clock::now() - start < std::chrono::seconds(15)) {
                if (fs::exists(folder + "winamp.m3u")) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
                    ::kill(mpd, SIGKILL);
                    killed = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        JingleDueSoon();
        const bool logged =
            RunUntil([&] { return Log(folder).find("Jingle 1") != std::string::npos; }, 10);
        stop = true;
        killer.join();
        ASSERT_TRUE(killed);
        ASSERT_TRUE(logged) << Log(folder);
        EXPECT_NE(Log(folder).find(" | FAILED Jingle 1 | the player went away"), std::string::npos)
            << Log(folder);
        EXPECT_EQ(Log(folder).find(" | OK Jingle 1"), std::string::npos) << Log(folder);
        const std::optional<SavedPlaylist> record = ReadSavedPlaylist(station_->RawStore());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->underway, "Jingle 1");

        station_->Server().Stop();
        ASSERT_TRUE(station_->Server().Start());
        EXPECT_TRUE(RunUntil(
            [&] {
                return Log(folder).find(
                           " | OK Saved playlist given back: Jingle 1 was cut short") !=
                       std::string::npos;
            },
            10))
            << Log(folder);
        EXPECT_EQ(ReadQueue(socket).uris, songs);
        EXPECT_FALSE(ReadSavedPlaylist(station_->RawStore()));
        station_.reset();
    }
}

// A cued jingle waits for the song on air; MPD is killed meanwhile. The jingle never played:
// it is logged as a failure, and the station's songs go back when MPD answers again, started
// by hand or relaunched by the program's own watchdog.
TEST_F(InsertSafetyTest, MpdKilledDuringACueWaitIsAFailedInsertAndTheSongsComeBack)
{
    for (const bool relaunched_by_the_program : {false, true}) {
        SCOPED_TRACE(relaunched_by_the_program ? "relaunched by the program" : "started by hand");
        ASSERT_NO_FATAL_FAILURE(MakeStation());
        if (IsSkipped())
            return;
        SetCue(true);
        if (relaunched_by_the_program)
            station_->SetRoot(keys::root::kAutostart, "yes");
        const Lines songs = {"long.flac", "s2.flac", "s3.flac"};
        station_->MakeTone("long.flac", 120);
        station_->MakeTone("s2.flac", 60);
        station_->MakeTone("s3.flac", 60);
        const std::string folder = station_->Server().PlayerFolder();
        const std::string socket = station_->Server().Socket();
        ASSERT_TRUE(LoadQueue(socket, songs));
        ASSERT_TRUE(station_->StartProgram());
        station_->RunFor(std::chrono::milliseconds(300));
        JingleDueSoon();
        ASSERT_TRUE(RunUntil(
            [&] { return station_->App().Windows().jingles.Label4.Text() == kCueWaitText; }, 10));
        ASSERT_TRUE(ReadSavedPlaylist(station_->RawStore()));

        ::kill(station_->Server().Pid(), SIGKILL);
        EXPECT_TRUE(RunUntil([&] { return Log(folder).find("Jingle 1") != std::string::npos; }, 10))
            << Log(folder);
        EXPECT_NE(Log(folder).find(" | FAILED Jingle 1 | the player went away during the cue wait"),
                  std::string::npos)
            << Log(folder);
        EXPECT_TRUE(ReadSavedPlaylist(station_->RawStore()));

        station_->Server().Stop();
        if (!relaunched_by_the_program) {
            ASSERT_TRUE(station_->Server().Start());
        }
        // The watchdog counts down a few seconds before it launches MPD.
        EXPECT_TRUE(RunUntil(
            [&] {
                return Log(folder).find(
                           " | OK Saved playlist given back: Jingle 1 was cut short") !=
                       std::string::npos;
            },
            40))
            << Log(folder);
        EXPECT_EQ(ReadQueue(socket).uris, songs);
        EXPECT_FALSE(ReadSavedPlaylist(station_->RawStore()));
        station_->StopProgram();
        // The daemon the program launched is no child of the test's server.
        if (const auto daemon = DaemonOfConfig(folder + "mpd.conf");
            daemon && relaunched_by_the_program)
            ::kill(daemon->pid, SIGKILL);
        station_.reset();
    }
}

} // namespace
} // namespace tessaril
