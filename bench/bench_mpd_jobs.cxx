// How late jobs reach MPD: the whole program runs a series of jobs, one every two seconds, each
// loading a three-second file with the playlist cleared, while a second client asks MPD for its
// status after every change (as MPD clients do). A third client only notes when MPD reports the
// queue changed; a job's lateness is that moment minus the job's second. The same series is
// then played by a shell loop of `mpc clear; mpc add; mpc play` on the same MPD, for
// comparison. Each runs with shuffle and repeat on, then off, and a third time with files of
// 2.4 s, so that every job comes in the last 0.4 s of the song on air.
//
//   bench_mpd_jobs [JOBS] [sound]
//
// JOBS: per series (default 30; the run takes about 12 * JOBS seconds). MPD plays to its null
// output, as on a server; with "sound", to a sound server of its own (PulseAudio with a null
// sink, as on a desktop), which holds a while of audio that MPD waits for at a song's end.
//
// Prints median, p95, p99 and max per series (milliseconds) and the ratio of the program's to
// the shell loop's. Goal: p99 at most 20 ms, and no job later than 100 ms.
#include "ProgramWithMpd.hxx"

#include "player/mpd/MpdSettings.hxx"
#include "store/JobKeys.hxx"
#include "store/RootKeys.hxx"

#include <mpd/client.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace tessaril;
using testing::ProgramWithMpd;

// The wall clock in seconds since the epoch.
double WallSeconds()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Median, p95, p99 and max of a series (nearest rank).
struct Spread {
    double p50 = 0, p95 = 0, p99 = 0, max = 0;
};

Spread SpreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    auto rank = [&](double p) {
        const auto n = static_cast<double>(values.size());
        auto at = static_cast<std::size_t>(std::ceil(p * n));
        return values[std::min(values.size() - 1, at == 0 ? 0 : at - 1)];
    };
    s.p50 = rank(0.50);
    s.p95 = rank(0.95);
    s.p99 = rank(0.99);
    s.max = values.back();
    return s;
}

// A client of MPD's in a thread of its own: waits in `idle` and calls on_change with the
// subsystems MPD names, then (when ask_status) asks for the status and the current song, as
// the usual MPD clients do after every change. Stops when destroyed.
class IdleClient
{
public:
    using Change = std::function<void(const std::vector<std::string>& subsystems)>;
    IdleClient(const std::string& socket, bool ask_status, Change on_change)
        : thread_([this, socket, ask_status, on_change] { Run(socket, ask_status, on_change); })
    {
    }
    ~IdleClient()
    {
        stop_ = true;
        thread_.join();
    }
    IdleClient(const IdleClient&) = delete;
    IdleClient& operator=(const IdleClient&) = delete;

private:
    void Run(const std::string& socket, bool ask_status, const Change& on_change)
    {
        mpd_connection* c = mpd_connection_new(socket.c_str(), 0, 10000);
        if (c == nullptr || mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) {
            if (c != nullptr)
                mpd_connection_free(c);
            return;
        }
        while (!stop_ && mpd_send_idle(c)) {
            pollfd watched{mpd_connection_get_fd(c), POLLIN, 0};
            while (!stop_ && ::poll(&watched, 1, 50) == 0) {
            }
            if (stop_)
                break;
            const unsigned mask = mpd_recv_idle(c, true);
            if (mask == 0)
                break;
            std::vector<std::string> names;
            for (unsigned bit = 1; bit != 0 && bit <= mask; bit <<= 1)
                if ((mask & bit) != 0)
                    if (const char* name = mpd_idle_name(static_cast<mpd_idle>(bit)))
                        names.emplace_back(name);
            on_change(names);
            if (ask_status) {
                if (mpd_status* status = mpd_run_status(c))
                    mpd_status_free(status);
                if (mpd_song* song = mpd_run_current_song(c))
                    mpd_song_free(song);
                if (mpd_connection_get_error(c) != MPD_ERROR_SUCCESS)
                    break;
            }
        }
        mpd_connection_free(c);
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

constexpr double kJobPeriod = 2.0;
constexpr double kFileSeconds = 3.0;
// The files of the third series: each job comes in the last 0.4 s of the song on air, when an
// output that holds audio has taken all of the song and MPD waits for it at the end.
constexpr double kShortFileSeconds = 2.4;
// A change seen this long after a job's second belongs to no job.
constexpr double kMatchWindow = 1.9;

struct Series {
    std::string name;
    bool shuffle_repeat = false;
    std::vector<std::string> files; // in the music folder, loaded in turn
    std::vector<double> due;        // wall seconds
    std::vector<double> late_ms;
    int missing = 0;
};

// Changes to MPD's queue, as the watching client saw them (wall seconds).
class Changes
{
public:
    void Note(const std::vector<std::string>& subsystems)
    {
        for (const auto& s : subsystems)
            if (s == "playlist") {
                std::lock_guard lock(mutex_);
                times_.push_back(WallSeconds());
            }
    }
    // The first change in [from, from + window), or a negative number.
    double FirstAfter(double from)
    {
        std::lock_guard lock(mutex_);
        for (double t : times_)
            if (t >= from && t < from + kMatchWindow)
                return t;
        return -1;
    }

private:
    std::mutex mutex_;
    std::vector<double> times_;
};

std::string TimeOfDayText(double wall)
{
    const std::time_t whole = static_cast<std::time_t>(wall);
    std::tm local{};
    localtime_r(&whole, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Whole-second due times, the first a few seconds from now.
std::vector<double> DueTimes(double first, int jobs)
{
    std::vector<double> due;
    for (int k = 0; k < jobs; ++k)
        due.push_back(first + kJobPeriod * k);
    return due;
}

void WriteJobs(SqliteStore& store, const std::vector<Series*>& series, const std::string& music)
{
    Transaction t(store);
    int n = 0;
    auto put = [&](std::string_view name, const std::string& value) {
        store.WriteValue(Root::LocalMachine, keys::JobKey(n), name, value);
    };
    for (const Series* s : series) {
        for (std::size_t k = 0; k < s->due.size(); ++k) {
            ++n;
            const std::string on = s->shuffle_repeat ? "on" : "off";
            put(keys::job::kJobname, "Bench " + std::to_string(n));
            put(keys::job::kJobdate, "d");
            put(keys::job::kJobtime, TimeOfDayText(s->due[k]));
            put(keys::job::kWashuffle, on);
            put(keys::job::kWarepeat, on);
            put(keys::job::kWaclear, "on");
            put(keys::job::kWafile, music + "/" + s->files[k % s->files.size()]);
            for (auto off : {keys::job::kJingles, keys::job::kHvr, keys::job::kCuejng,
                             keys::job::kCuehvr, keys::job::kShufjng, keys::job::kShufhvr,
                             keys::job::kLive, keys::job::kCuejob, keys::job::kShutdown})
                put(off, "off");
        }
    }
    store.WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno, std::to_string(n));
    store.WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kEnabled, "yes");
    t.Commit();
}

void SleepUntilWall(double wall)
{
    const double wait = wall - WallSeconds();
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(wait * 1e6)));
}

void Collect(Series& s, Changes& changes)
{
    for (double due : s.due) {
        const double seen = changes.FirstAfter(due);
        if (seen < 0)
            ++s.missing;
        else
            s.late_ms.push_back((seen - due) * 1000);
    }
}

bool Mpc(const std::vector<std::string>& args)
{
    static const std::string mpc = FindOnPath("mpc");
    std::vector<std::string> argv{mpc, "-q"};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::RunProgram(argv, 10);
}

void PrintSeries(const Series& s)
{
    const Spread d = SpreadOf(s.late_ms);
    int over = 0;
    for (double v : s.late_ms)
        over += v > 100 ? 1 : 0;
    std::printf("%-46s %4zu %8.1f %8.1f %8.1f %8.1f %6d %7d\n", s.name.c_str(), s.late_ms.size(),
                d.p50, d.p95, d.p99, d.max, over, s.missing);
}

void PrintRatio(const Series& program, const Series& shell)
{
    const Spread a = SpreadOf(program.late_ms);
    const Spread b = SpreadOf(shell.late_ms);
    auto ratio = [](double x, double y) { return y > 0 ? x / y : 0.0; };
    std::printf("ratio program/mpc, %-27s      %8.2f %8.2f %8.2f %8.2f\n",
                (program.name.substr(program.name.find(',') + 2) + ":").c_str(), ratio(a.p50, b.p50),
                ratio(a.p95, b.p95), ratio(a.p99, b.p99), ratio(a.max, b.max));
}

} // namespace

int main(int argc, char** argv)
{
    const int jobs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    if (FindOnPath("mpc").empty()) {
        std::fprintf(stderr, "bench_mpd_jobs: mpc is not installed (scripts/setup installs it)\n");
        return 1;
    }
    const bool sound = argc > 2 && std::string(argv[2]) == "sound";
    ProgramWithMpd station(sound ? testing::MpdServer::Output::SoundServer
                                 : testing::MpdServer::Output::Null);
    if (sound && !station.Server().HasSoundServer()) {
        std::fprintf(stderr, "bench_mpd_jobs: no sound server (pulseaudio) to play to\n");
        return 1;
    }
    if (!station.Ready()) {
        std::fprintf(stderr, "bench_mpd_jobs: no MPD (or sox) to measure\n");
        return 1;
    }
    for (const char* name : {"job-a.flac", "job-b.flac"})
        station.MakeTone(name, kFileSeconds);
    for (const char* name : {"late-a.flac", "late-b.flac"})
        station.MakeTone(name, kShortFileSeconds);
    const std::vector<std::string> three_seconds{"job-a.flac", "job-b.flac"};
    const std::vector<std::string> late{"late-a.flac", "late-b.flac"};
    ::setenv("MPD_HOST", station.Server().Socket().c_str(), 1);

    Changes changes;
    IdleClient watcher(station.Server().Socket(), false,
                       [&](const std::vector<std::string>& s) { changes.Note(s); });
    IdleClient observer(station.Server().Socket(), true, [](const std::vector<std::string>&) {});

    std::vector<Series> program{
        {"program, shuffle+repeat on", true, three_seconds, {}, {}, 0},
        {"program, shuffle+repeat off", false, three_seconds, {}, {}, 0},
        {"program, last 0.4 s of the song", false, late, {}, {}, 0},
    };
    std::vector<Series*> all;
    double start = std::floor(WallSeconds()) + 8;
    for (Series& s : program) {
        s.due = DueTimes(start, jobs);
        start += kJobPeriod * jobs + 4;
        all.push_back(&s);
    }
    WriteJobs(station.RawStore(), all, station.Server().MusicFolder());
    std::printf("bench_mpd_jobs: %d jobs per series, one every %.0f s, %.1f s files (%.1f s in the "
                "last), MPD playing to %s\n",
                jobs, kJobPeriod, kFileSeconds, kShortFileSeconds,
                sound ? "a sound server" : "its null output");
    std::fflush(stdout);

    if (!station.StartProgram()) {
        std::fprintf(stderr, "bench_mpd_jobs: the program did not start\n");
        return 1;
    }
    const double end = program.back().due.back() + 3;
    station.RunFor(std::chrono::milliseconds(static_cast<long long>((end - WallSeconds()) * 1000)));
    for (Series& s : program)
        Collect(s, changes);

    // The shell loop, with the program gone, on the same MPD.
    station.StopProgram();
    std::vector<Series> shell{
        {"mpc clear; add; play, shuffle+repeat on", true, three_seconds, {}, {}, 0},
        {"mpc clear; add; play, shuffle+repeat off", false, three_seconds, {}, {}, 0},
        {"mpc clear; add; play, last 0.4 s of the song", false, late, {}, {}, 0},
    };
    for (Series& s : shell) {
        const std::string mode = s.shuffle_repeat ? "on" : "off";
        Mpc({"random", mode});
        Mpc({"repeat", mode});
        s.due = DueTimes(std::floor(WallSeconds()) + 3, jobs);
        for (std::size_t k = 0; k < s.due.size(); ++k) {
            SleepUntilWall(s.due[k]);
            Mpc({"clear"});
            Mpc({"add", s.files[k % s.files.size()]});
            Mpc({"play"});
        }
        SleepUntilWall(s.due.back() + 2);
        Collect(s, changes);
    }

    std::printf("%-46s %4s %8s %8s %8s %8s %6s %7s\n", "series (lateness in ms)", "jobs", "p50",
                "p95", "p99", "max", ">100", "missing");
    for (const auto* series : {&program, &shell})
        for (const Series& s : *series)
            PrintSeries(s);
    for (std::size_t i = 0; i < program.size(); ++i)
        PrintRatio(program[i], shell[i]);
    return 0;
}
