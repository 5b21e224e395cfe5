/*
 * Measures a running music server from outside while a benchmark loads and times it. A watcher
 * thread stamps each reported change with the wall clock, and queries from other threads search
 * the same list under a mutex, so changes can be matched against times taken with the same clock.
 * Costs come from /proc and from a byte range of the server's log: take the figures before and
 * after a run and compare. Forked spinning children supply the load and must be reaped by the
 * object that started them.
 */
#include "Watch.hxx"

#include "MpdServer.hxx"

#include "player/mpd/MpdSettings.hxx"

#include <mpd/client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <regex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaril::bench
{

double WallSeconds()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The wait is worked out once, on entry; a time already past returns at once.
void SleepUntilWall(double wall)
{
    const double wait = wall - WallSeconds();
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(wait * 1e6)));
}

std::string TimeOfDayText(double wall)
{
    const auto whole = static_cast<std::time_t>(wall);
    std::tm local{};
    localtime_r(&whole, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Counts a day as 86400 seconds and keeps the fraction: at 23:59:30.25 it gives 29.75.
double SecondsToMidnight()
{
    const double now = WallSeconds();
    const auto whole = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&whole, &local);
    return 86400.0 - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) -
           (now - std::floor(now));
}

// An empty series gives all zeros. With ten values, p50 is ceil(5.0) = 5, so index 4, while p95 is
// ceil(9.5) = 10, so index 9, the same value as max.
Spread SpreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    auto rank = [&](double p) {
        const auto n = static_cast<double>(values.size());
        const auto at = static_cast<std::size_t>(std::ceil(p * n));
        return values[std::min(values.size() - 1, at == 0 ? 0 : at - 1)];
    };
    s.p50 = rank(0.50);
    s.p95 = rank(0.95);
    s.p99 = rank(0.99);
    s.max = values.back();
    return s;
}

// A zero or negative divisor gives 0, so an empty measurement doesn't print as infinity.
double Ratio(double x, double y)
{
    return y > 0 ? x / y : 0.0;
}

// ---- MPD's idle

MpdWatcher::MpdWatcher(const std::string& socket, bool read_status)
    : thread_([this, socket, read_status] { Run(socket, read_status); })
{
}

// The thread uses the members, so it must be joined before they go.
MpdWatcher::~MpdWatcher()
{
    stop_ = true;
    thread_.join();
}

// Returns a copy, which the caller can walk while the thread goes on appending.
std::vector<Change> MpdWatcher::Changes()
{
    std::lock_guard lock(mutex_);
    return changes_;
}

// Walks in order of arrival. The end is excluded, so a change on the border of two adjoining
// windows counts in the later one only.
double MpdWatcher::FirstChange(double from, double to, const std::set<std::string>& subsystems)
{
    std::lock_guard lock(mutex_);
    for (const Change& c : changes_) {
        if (c.at < from || c.at >= to)
            continue;
        for (const std::string& s : c.subsystems)
            if (subsystems.count(s) > 0)
                return c.at;
    }
    return -1;
}

// A failed connection, or one lost later, ends the thread without a retry; the changes noted so
// far stay readable.
void MpdWatcher::Run(const std::string& socket, bool read_status)
{
    mpd_connection* c = mpd_connection_new(socket.c_str(), 0, 10000);
    if (c == nullptr || mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) {
        if (c != nullptr)
            mpd_connection_free(c);
        return;
    }
    while (!stop_ && mpd_send_idle(c)) {
        pollfd watched{mpd_connection_get_fd(c), POLLIN, 0};
        // Waits in slices of 50 ms, so that the destructor's flag is seen even when the server
        // stays silent.
        while (!stop_ && ::poll(&watched, 1, 50) == 0) {
        }
        if (stop_)
            break;
        const unsigned mask = mpd_recv_idle(c, true);
        if (mask == 0)
            break;
        Change change;
        // Stamped before the status is asked for, so those round trips don't count as delay.
        change.at = WallSeconds();
        // A mask of 5 yields bits 1 and 4. The test for 0 ends the loop when the top bit is
        // shifted out.
        for (unsigned bit = 1; bit != 0 && bit <= mask; bit <<= 1)
            if ((mask & bit) != 0)
                if (const char* name = mpd_idle_name(static_cast<mpd_idle>(bit)))
                    change.subsystems.insert(name);
        if (read_status) {
            if (mpd_status* status = mpd_run_status(c)) {
                change.read = true;
                change.playing = mpd_status_get_state(status) == MPD_STATE_PLAY;
                change.queue_length = mpd_status_get_queue_length(status);
                mpd_status_free(status);
            }
            if (mpd_song* song = mpd_run_current_song(c)) {
                change.current = mpd_song_get_uri(song);
                mpd_song_free(song);
            }
            // No current song also gives null, so only the connection's error tells a failure; the
            // change is then not noted.
            if (mpd_connection_get_error(c) != MPD_ERROR_SUCCESS)
                break;
        }
        // Locked for the append alone, so readers never wait on the network.
        std::lock_guard lock(mutex_);
        changes_.push_back(std::move(change));
    }
    mpd_connection_free(c);
}

// Spelled as mpd_idle_name spells them, since FirstChange compares the texts.
const std::set<std::string>& CommandSubsystems()
{
    static const std::set<std::string> names{"playlist", "stored_playlist", "options"};
    return names;
}

// ---- What a process costs

double ProcessSeconds(pid_t pid)
{
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    DIR* tasks = ::opendir(base.c_str());
    if (tasks == nullptr)
        return 0;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        // The first number is time on the processor: 1500000000 gives 1.5 s. A thread that ended
        // since the listing fails to read and adds nothing.
        std::ifstream in(base + "/" + entry->d_name + "/schedstat");
        double ns = 0;
        if (in >> ns)
            total += ns / 1e9;
    }
    ::closedir(tasks);
    return total;
}

Memory MemoryOf(pid_t pid)
{
    Memory m;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string name;
    double kib = 0;
    std::string line;
    while (std::getline(in, line)) {
        char field[32] = {};
        // Lines whose value isn't a number are skipped.
        if (std::sscanf(line.c_str(), "%31[^:]: %lf", field, &kib) != 2)
            continue;
        name = field;
        if (name == "VmRSS")
            m.resident = kib / 1024;
        else if (name == "VmHWM")
            m.peak = kib / 1024;
    }
    return m;
}

std::size_t FileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<std::size_t>(in.tellg()) : 0;
}

Requests CountRequests(const std::string& log, std::size_t from, std::size_t to)
{
    std::ifstream in(log, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    // An empty or reversed range leaves the text empty and every count 0.
    std::string text(to > from ? to - from : 0, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    Requests r;
    // A list is told twice, as it begins and as it ends: its end is counted.
    static const std::regex exchange(R"(client: \[\d+\] process command (list returned|"))");
    // Has no client prefix, so commands run inside a list count too. A lone command counts as both
    // an exchange and a command; a list's end counts as an exchange only.
    static const std::regex command(R"(process command ")");
    static const std::regex opened(R"(client: \[\d+\] opened)");
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        r.exchanges += std::regex_search(line, exchange) ? 1 : 0;
        r.commands += std::regex_search(line, command) ? 1 : 0;
        r.connections += std::regex_search(line, opened) ? 1 : 0;
        start = end + 1;
    }
    return r;
}

// ---- Load

int CpuLoad::Processors()
{
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// Stops any earlier load first, so calling twice doesn't double it. The death signal is tied to
// the calling thread, which must outlive the load.
void CpuLoad::Start()
{
    Stop();
    for (int k = 0; k < Processors(); ++k) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Spins until killed, or until the benchmark ends however it ends; nothing here may
            // allocate or lock after a fork.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Volatile keeps the compiler from dropping the loop's work.
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        if (pid > 0)
            pids_.push_back(pid);
    }
}

// Kills all before waiting for any, so they end together. Clearing the list makes a second call
// harmless and keeps a reused pid from being killed.
void CpuLoad::Stop()
{
    for (pid_t pid : pids_)
        ::kill(pid, SIGKILL);
    for (pid_t pid : pids_)
        ::waitpid(pid, nullptr, 0);
    pids_.clear();
}

bool Mpc(const std::vector<std::string>& args)
{
    // Looked up on the first call only.
    static const std::string mpc = FindOnPath("mpc");
    std::vector<std::string> argv{mpc, "-q"};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::RunProgram(argv, 10);
}

} // namespace tessaril::bench
