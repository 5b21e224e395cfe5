// What the end-to-end benchmarks share: the wall clock, a series' spread, clients of MPD that
// note every change MPD reports (and, as MPD clients do, ask for the status after each), what a
// process costs the machine, the requests in MPD's verbose log, a load of one busy process per
// core, and the shell loop's mpc.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace tessaril::bench
{

// The wall clock in seconds since the epoch.
double WallSeconds();
void SleepUntilWall(double wall);
// "HH:mm:ss" of a wall time, local.
std::string TimeOfDayText(double wall);
// Seconds left today, local.
double SecondsToMidnight();

// Median, p95, p99 and max of a series (nearest rank).
struct Spread {
    double p50 = 0, p95 = 0, p99 = 0, max = 0;
};
Spread SpreadOf(std::vector<double> values);
double Ratio(double x, double y);

// One change that MPD reported, and what a client read right after it.
struct Change {
    double at = 0; // wall seconds, when the idle answer came
    std::set<std::string> subsystems;
    bool read = false; // the status below was read after it
    bool playing = false;
    unsigned queue_length = 0;
    std::string current; // the song on air's uri
};

// A client of MPD in a thread of its own that waits in `idle` and notes every change; with
// read_status it then asks for the status and the current song, as the usual clients do after
// every change. Stops when destroyed.
class MpdWatcher
{
public:
    MpdWatcher(const std::string& socket, bool read_status);
    ~MpdWatcher();
    MpdWatcher(const MpdWatcher&) = delete;
    MpdWatcher& operator=(const MpdWatcher&) = delete;

    std::vector<Change> Changes();
    // The first change of one of the subsystems in [from, to), or a negative number.
    double FirstChange(double from, double to, const std::set<std::string>& subsystems);

private:
    void Run(const std::string& socket, bool read_status);

    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Change> changes_;
    std::thread thread_;
};

// The subsystems by which a job or an insert shows itself to MPD's clients: its queue, its
// saved playlists and its options (not the player, whose changes a song's own end makes too).
const std::set<std::string>& CommandSubsystems();

// Processor time of all a process's threads, in seconds, from the scheduler's nanosecond count
// (/proc/PID/task/TID/schedstat); 0 when it is gone.
double ProcessSeconds(pid_t pid);
// Resident memory now and at its peak (VmRSS, VmHWM), in MiB.
struct Memory {
    double resident = 0, peak = 0;
};
Memory MemoryOf(pid_t pid);

// What MPD's verbose log holds between two offsets: exchanges begun by a client (a command,
// or a command list), the commands in them, connections opened.
struct Requests {
    long long exchanges = 0;
    long long commands = 0;
    long long connections = 0;
};
std::size_t FileSize(const std::string& path);
Requests CountRequests(const std::string& log, std::size_t from, std::size_t to);

// One process per processor, each spinning, for as long as the object lives.
class CpuLoad
{
public:
    CpuLoad() = default;
    ~CpuLoad() { Stop(); }
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;
    void Start();
    void Stop();
    int Processes() const { return static_cast<int>(pids_.size()); }
    static int Processors();

private:
    std::vector<pid_t> pids_;
};

// The shell loop's mpc, on MPD_HOST, within ten seconds. False when it failed.
bool Mpc(const std::vector<std::string>& args);

} // namespace tessaril::bench
