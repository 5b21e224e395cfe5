// The real program from end to end, as a station runs it: tessaril2 under the offscreen platform
// in a home of its own (temporary XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR), a store
// prepared with tessaril-store, sox-made sound files, and the MPD that Tessaril launches itself.
//
// The day it is given: a jingle due a few seconds after the start, inserted at once into the
// playlist the test has loaded into MPD, and a job a minute later (inserts are kept a minute
// away from a planned job) that clears the playlist and loads a file. Through MPD's socket the
// test sees the jingle play with the saved entries behind it and the job's file play within
// the job's second; both runs are in tessaril.log; a second start meanwhile is refused without
// disturbing anything; a stop signal ends Tessaril and MPD plays on. Every wait has a bound,
// generous where the machine's speed decides and strict only on the job's second, and the MPD
// is stopped at the end, whatever happened.
#include "support/Processes.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>
#include <mpd/client.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The jingle falls due this long after the startup has set the rotation's due times, and the
// job this long after the test began: more than a minute between them even when the startup
// is slow, since an insert due within a minute of a planned job is moved after it.
constexpr int kJingleIntervalSeconds = 12;
constexpr int kJobAfterSeconds = 90;

using tessaril::testing::OnPath;
using tessaril::testing::ProcessGone;
using tessaril::testing::ReadAll;

// Polls until done() holds or the bound has passed; the last answer of done().
bool WaitFor(SteadyClock::duration bound, const std::function<bool()>& done,
             milliseconds step = milliseconds(50))
{
    const auto until = SteadyClock::now() + bound;
    while (!done()) {
        if (SteadyClock::now() >= until)
            return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

std::tm LocalTime(WallClock::time_point at)
{
    const std::time_t t = WallClock::to_time_t(at);
    std::tm local{};
    ::localtime_r(&t, &local);
    return local;
}

std::string ClockText(const std::tm& t)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// What MPD says, one connection per question: a fresh answer each time.
struct PlayerView {
    bool answered = false;
    mpd_state state = MPD_STATE_UNKNOWN;
    std::string current; // the song on air's uri
    std::vector<std::string> queue;
};

class Mpd
{
public:
    explicit Mpd(std::string socket) : socket_(std::move(socket)) {}

    PlayerView Look() const
    {
        PlayerView view;
        mpd_connection* c = mpd_connection_new(socket_.c_str(), 0, 2000);
        if (c == nullptr || mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) {
            if (c != nullptr)
                mpd_connection_free(c);
            return view;
        }
        if (mpd_status* status = mpd_run_status(c)) {
            view.answered = true;
            view.state = mpd_status_get_state(status);
            mpd_status_free(status);
        }
        if (mpd_song* song = mpd_run_current_song(c)) {
            view.current = mpd_song_get_uri(song);
            mpd_song_free(song);
        }
        if (mpd_send_list_queue_meta(c)) {
            while (mpd_song* song = mpd_recv_song(c)) {
                view.queue.emplace_back(mpd_song_get_uri(song));
                mpd_song_free(song);
            }
            mpd_response_finish(c);
        }
        mpd_connection_free(c);
        return view;
    }

    // A station's playlist, as a user loads it: these files, playing. "" when done, else why
    // not.
    std::string LoadAndPlay(const std::vector<std::string>& files) const
    {
        mpd_connection* c = mpd_connection_new(socket_.c_str(), 0, 2000);
        if (c == nullptr)
            return "no connection";
        bool ok = mpd_connection_get_error(c) == MPD_ERROR_SUCCESS;
        for (const std::string& file : files)
            ok = ok && mpd_run_add(c, ("file://" + file).c_str());
        ok = ok && mpd_run_play(c);
        const std::string why = ok ? "" : mpd_connection_get_error_message(c);
        mpd_connection_free(c);
        return why;
    }

private:
    std::string socket_;
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"mpd", "sox"})
            if (!OnPath(tool))
                GTEST_SKIP() << "no " << tool << " on PATH";
        ASSERT_TRUE(temp_.Make("e2e"));
        root_ = temp_.Path();
        // The sound files lie outside MPD's music folder: MPD plays them by their paths at once,
        // without waiting for its database to learn them.
        for (const char* folder : {"home", "config", "data", "run", "music", "sounds"})
            fs::create_directories(root_ / folder);
        fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override
    {
        for (pid_t& pid : {std::ref(program_), std::ref(second_)}) {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                pid = -1;
            }
        }
        StopPlayer();
        temp_.Remove();
    }

    fs::path PlayerFolder() const { return root_ / "data/tessaril/player"; }
    fs::path Sound(const char* name) const { return root_ / "sounds" / name; }

    std::vector<std::string> Environment() const
    {
        std::vector<std::string> env{"HOME=" + (root_ / "home").string(),
                                     "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                     "XDG_DATA_HOME=" + (root_ / "data").string(),
                                     "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
                                     "QT_QPA_PLATFORM=offscreen",
                                     "QT_QPA_OFFSCREEN_NO_GLX=1"};
        for (const char* name : {"PATH", "TZ", "LANG"})
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        return env;
    }

    // Starts a program with the test's environment, standard input from in ("" for none) and
    // its output in out and err.
    pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
                const fs::path& out, const fs::path& err, const fs::path& in = {})
    {
        const pid_t pid =
            tessaril::testing::SpawnProcess(program, args, Environment(), out, err, in);
        EXPECT_GT(pid, 0) << program;
        return pid;
    }

    // The exit status of pid, or nothing when it did not end within the bound.
    static std::optional<int> WaitForExit(pid_t& pid, SteadyClock::duration bound)
    {
        std::optional<int> result;
        WaitFor(bound, [&] {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) != pid)
                return false;
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid = -1;
            return true;
        });
        return result;
    }

    // A program run to its end within a minute: its exit status, or -1.
    int Run(const std::string& program, const std::vector<std::string>& args,
            const fs::path& in = {})
    {
        pid_t pid = Spawn(program, args, root_ / "tool.out", root_ / "tool.err", in);
        const std::optional<int> status = WaitForExit(pid, seconds(60));
        if (!status && pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        return status.value_or(-1);
    }

    void Sox(const char* name, int seconds_long, int frequency)
    {
        ASSERT_EQ(Run("sox", {"-n", "-r", "8000", "-c", "1", Sound(name).string(), "synth",
                              std::to_string(seconds_long), "sine", std::to_string(frequency)}),
                  0)
            << ReadAll(root_ / "tool.err");
    }

    // The MPD that Tessaril started, stopped by the pid it left in the player's folder.
    void StopPlayer()
    {
        const pid_t pid = static_cast<pid_t>(std::atol(ReadAll(PlayerFolder() / "pid").c_str()));
        if (pid <= 1)
            return;
        ::kill(pid, SIGTERM);
        if (!WaitFor(
                seconds(15), [pid] { return ProcessGone(pid); }, milliseconds(20)))
            ::kill(pid, SIGKILL);
    }

    std::string Log() const { return ReadAll(PlayerFolder() / "tessaril.log"); }
    std::string Out() const { return ReadAll(root_ / "tessaril2.out"); }
    std::string Told() const
    {
        return "\n--- tessaril2 output:\n" + Out() + "--- errors:\n" +
               ReadAll(root_ / "tessaril2.err") + "--- log:\n" + Log();
    }

    tessaril::testing::TempFolder temp_;
    fs::path root_;
    pid_t program_ = -1;
    pid_t second_ = -1;
};

TEST_F(EndToEndTest, AStationsJingleAndJobThroughTheRealProgramAndMpd)
{
    // A day whose job would come after midnight is waited out: the job is daily, for today.
    {
        const std::tm now = LocalTime(WallClock::now());
        const int left = 86400 - (now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec);
        if (left < kJobAfterSeconds + 60)
            std::this_thread::sleep_for(seconds(left + 2));
    }
    Sox("station.wav", 120, 440);
    Sox("second.wav", 120, 550);
    Sox("news.wav", 120, 660);
    // Long enough that the watcher, polling every 20 ms on a busy machine, sees it on air
    // with the saved entries behind it.
    Sox("jingle.wav", 6, 880);

    const auto job_at =
        std::chrono::time_point_cast<seconds>(WallClock::now()) + seconds(kJobAfterSeconds);
    const std::tm job_time = LocalTime(job_at);
    const std::string job_clock = ClockText(job_time);
    const std::string socket = (PlayerFolder() / "socket").string();

    // The store, made with the store tool as a station's administrator would.
    const fs::path dump = root_ / "station.dump";
    {
        std::ofstream out(dump, std::ios::binary);
        const std::string k = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirelda\\Tessaril";
        out << "Tessaril store dump 1\n"
            << k << "]\n\"quickstart\"=\"yes\"\n"
            << k << "\\Player]\n\"musicdir\"=\"" << (root_ / "music").string() << "\"\n"
            << k << "\\HVRSongs]\n\"enabled\"=\"no\"\n"
            << k << "\\Jingles]\n\"enabled\"=\"yes\"\n\"jngno\"=\"1\"\n\"jng1\"=\""
            << Sound("jingle.wav").string() << "\"\n\"interval\"=\"" << kJingleIntervalSeconds
            << "\"\n\"cue\"=\"no\"\n\"shuffle\"=\"no\"\n"
            << k << "\\Jobs]\n\"jobno\"=\"1\"\n"
            << k << "\\Jobs\\Job1]\n\"jobname\"=\"Noon news\"\n\"jobdate\"=\"d\"\n\"jobtime\"=\""
            << job_clock << "\"\n\"cuejob\"=\"off\"\n\"waclear\"=\"on\"\n\"wafile\"=\""
            << Sound("news.wav").string()
            << "\"\n\"jingles\"=\"on\"\n\"hvr\"=\"off\"\n\"cuejng\"=\"off\"\n\"cuehvr\"=\"off\"\n"
               "\"shufjng\"=\"off\"\n\"shufhvr\"=\"off\"\n\"washuffle\"=\"off\"\n"
               "\"warepeat\"=\"off\"\n\"jingleint\"=\"0\"\n\"hvrint\"=\"0\"\n";
    }
    ASSERT_EQ(Run(TESSARIL_STORE, {"load", "-"}, dump), 0) << ReadAll(root_ / "tool.err");
    ASSERT_EQ(Run(TESSARIL_STORE, {"get", "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "jobtime"}),
              0);
    ASSERT_EQ(ReadAll(root_ / "tool.out"), job_clock + "\n");

    // Tessaril starts and launches its MPD; the station's playlist goes in as soon as MPD
    // answers, well before the jingle.
    program_ = Spawn(TESSARIL2, {}, root_ / "tessaril2.out", root_ / "tessaril2.err");
    ASSERT_GT(program_, 0);
    const Mpd mpd(socket);
    ASSERT_TRUE(WaitFor(seconds(30), [&] { return mpd.Look().answered; })) << Told();
    ASSERT_EQ(mpd.LoadAndPlay({Sound("station.wav").string(), Sound("second.wav").string()}), "");
    ASSERT_TRUE(WaitFor(seconds(30), [&] {
        return Out().find("| OK Tessaril Startup\n") != std::string::npos;
    })) << Told();

    // The jingle plays, with the saved playlist behind it.
    PlayerView during;
    ASSERT_TRUE(WaitFor(
        seconds(kJingleIntervalSeconds + 30),
        [&] {
            during = mpd.Look();
            // The entries come back behind the jingle and then the jingle is moved in front
            // of the song that follows: the watcher may see the first of the two.
            return EndsWith(during.current, "jingle.wav") && during.queue.size() == 3 &&
                   EndsWith(during.queue[1], "jingle.wav");
        },
        milliseconds(20)))
        << "now " << during.current << " of " << during.queue.size() << Told();
    EXPECT_EQ(during.state, MPD_STATE_PLAY);
    // In front of the song that followed the one it took off the air.
    EXPECT_TRUE(EndsWith(during.queue[0], "station.wav")) << during.queue[0];
    EXPECT_TRUE(EndsWith(during.queue[1], "jingle.wav")) << during.queue[1];
    EXPECT_TRUE(EndsWith(during.queue[2], "second.wav")) << during.queue[2];
    // Once it has played, the station's playlist is the player's again, the jingle is gone
    // from it, and the programme goes on with that song.
    PlayerView after;
    ASSERT_TRUE(WaitFor(seconds(30),
                        [&] {
                            after = mpd.Look();
                            return EndsWith(after.current, "second.wav") &&
                                   after.queue.size() == 2;
                        }))
        << after.current << " of " << after.queue.size() << Told();
    EXPECT_TRUE(EndsWith(after.queue[0], "station.wav"));
    EXPECT_TRUE(EndsWith(after.queue[1], "second.wav"));
    EXPECT_NE(Log().find("| OK Jingle 1\r\n"), std::string::npos) << Told();
    ASSERT_LT(WallClock::now() + seconds(10), job_at)
        << "the machine was too slow to leave the second start time before the job";

    // A second start for the same store: refused at once, the running one showing its window
    // instead; neither the store nor the player is touched.
    const std::string store_before = ReadAll(root_ / "config/tessaril/store.db");
    second_ = Spawn(TESSARIL2, {}, root_ / "second.out", root_ / "second.err");
    EXPECT_EQ(WaitForExit(second_, seconds(30)), std::optional<int>(0))
        << ReadAll(root_ / "second.err");
    EXPECT_NE(ReadAll(root_ / "second.out").find("Tessaril is already running."), std::string::npos)
        << ReadAll(root_ / "second.out") << ReadAll(root_ / "second.err");
    EXPECT_TRUE(WaitFor(seconds(10), [&] {
        return Out().find("second start: the window is brought to the front") != std::string::npos;
    })) << Told();
    EXPECT_EQ(ReadAll(root_ / "config/tessaril/store.db"), store_before);
    EXPECT_TRUE(EndsWith(mpd.Look().current, "second.wav"));

    // The job's file plays within the job's second. Watched closely from shortly before it.
    ASSERT_TRUE(WaitFor(job_at - seconds(3) - WallClock::now() + seconds(1),
                        [&] { return WallClock::now() >= job_at - seconds(3); }));
    std::optional<WallClock::time_point> playing_at;
    PlayerView on_air;
    WaitFor(
        seconds(8),
        [&] {
            on_air = mpd.Look();
            if (on_air.state == MPD_STATE_PLAY && EndsWith(on_air.current, "news.wav"))
                playing_at = WallClock::now();
            return playing_at.has_value();
        },
        milliseconds(10));
    ASSERT_TRUE(playing_at) << "on air: " << on_air.current << Told();
    const auto late = std::chrono::duration_cast<milliseconds>(*playing_at - job_at).count();
    std::cout << "the job's file was on air " << late << " ms into its second" << std::endl;
    EXPECT_GE(late, 0) << "the file played before its job's second";
    EXPECT_LT(late, 1000) << "the file played " << late << " ms after its job's second began";
    // The job cleared the playlist first: the song it took off the air leaves the queue.
    EXPECT_TRUE(WaitFor(seconds(10), [&] { return mpd.Look().queue.size() == 1; }))
        << mpd.Look().queue.size();
    EXPECT_TRUE(WaitFor(seconds(10), [&] {
        return Log().find(" | " + job_clock + " | OK Noon news\r\n") != std::string::npos;
    })) << Told();

    // A stop signal ends Tessaril as closing its Jobs window does; MPD plays on.
    ASSERT_EQ(::kill(program_, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(program_, seconds(30)), std::optional<int>(0)) << Told();
    EXPECT_TRUE(EndsWith(Log(), "| OK Tessaril Exit\r\n")) << Told();
    const PlayerView left = mpd.Look();
    EXPECT_EQ(left.state, MPD_STATE_PLAY);
    EXPECT_TRUE(EndsWith(left.current, "news.wav")) << left.current;
}

} // namespace
