// What the program costs while nothing is due: MPD plays a long song, no job, jingle or insert
// comes, and the scheduler ticks ten times a second. Over stretches of the same length it
// measures MPD alone (no client at all), then MPD with the whole program running beside it:
//
// - the program's calls to its store and the SQLite lock calls they cost (every xLock,
//   xUnlock and xShmLock of the store's files, counted by a VFS wrapped round SQLite's own);
// - MPD's processor time (all its threads, from the scheduler's count) against MPD alone;
// - in a third stretch, MPD started again with log_level "verbose" (which costs MPD time of
//   its own, so not in the stretches above), what the program asks of MPD as MPD's log counts
//   it: exchanges (a command or a command list), the commands in them, connections opened.
//
//   bench_mpd_idle [SECONDS] [sound]      (default 60 seconds for each of the three stretches)
//
// Goal: no store access, at most 2 requests a second, MPD's processor time within 10 % of MPD
// alone.
#include "ProgramWithMpd.hxx"

#include "store/RootKeys.hxx"

#include <mpd/client.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

using namespace tessaril;
using testing::ProgramWithMpd;

// ---- Lock calls of SQLite, counted by a VFS that passes everything on to the default one.

std::atomic<long long> g_lock_calls{0};
sqlite3_vfs* g_real_vfs = nullptr;

struct CountedFile {
    sqlite3_file base;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

CountedFile* Counted(sqlite3_file* f)
{
    return reinterpret_cast<CountedFile*>(f);
}

int Close(sqlite3_file* f)
{
    return Counted(f)->real()->pMethods->xClose(Counted(f)->real());
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return Counted(f)->real()->pMethods->xRead(Counted(f)->real(), b, n, o);
}
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    return Counted(f)->real()->pMethods->xWrite(Counted(f)->real(), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size)
{
    return Counted(f)->real()->pMethods->xTruncate(Counted(f)->real(), size);
}
int Sync(sqlite3_file* f, int flags)
{
    return Counted(f)->real()->pMethods->xSync(Counted(f)->real(), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return Counted(f)->real()->pMethods->xFileSize(Counted(f)->real(), size);
}
int Lock(sqlite3_file* f, int level)
{
    ++g_lock_calls;
    return Counted(f)->real()->pMethods->xLock(Counted(f)->real(), level);
}
int Unlock(sqlite3_file* f, int level)
{
    ++g_lock_calls;
    return Counted(f)->real()->pMethods->xUnlock(Counted(f)->real(), level);
}
int CheckReservedLock(sqlite3_file* f, int* out)
{
    return Counted(f)->real()->pMethods->xCheckReservedLock(Counted(f)->real(), out);
}
int FileControl(sqlite3_file* f, int op, void* arg)
{
    return Counted(f)->real()->pMethods->xFileControl(Counted(f)->real(), op, arg);
}
int SectorSize(sqlite3_file* f)
{
    return Counted(f)->real()->pMethods->xSectorSize(Counted(f)->real());
}
int DeviceCharacteristics(sqlite3_file* f)
{
    return Counted(f)->real()->pMethods->xDeviceCharacteristics(Counted(f)->real());
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return Counted(f)->real()->pMethods->xShmMap(Counted(f)->real(), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    ++g_lock_calls;
    return Counted(f)->real()->pMethods->xShmLock(Counted(f)->real(), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f)
{
    Counted(f)->real()->pMethods->xShmBarrier(Counted(f)->real());
}
int ShmUnmap(sqlite3_file* f, int remove)
{
    return Counted(f)->real()->pMethods->xShmUnmap(Counted(f)->real(), remove);
}
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out)
{
    return Counted(f)->real()->pMethods->xFetch(Counted(f)->real(), o, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return Counted(f)->real()->pMethods->xUnfetch(Counted(f)->real(), o, p);
}

const sqlite3_io_methods kCountedMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags)
{
    CountedFile* counted = Counted(file);
    counted->base.pMethods = nullptr;
    const int rc = g_real_vfs->xOpen(g_real_vfs, name, counted->real(), flags, out_flags);
    if (rc == SQLITE_OK && counted->real()->pMethods != nullptr)
        counted->base.pMethods = &kCountedMethods;
    return rc;
}

sqlite3_vfs g_counting_vfs{};

void InstallCountingVfs()
{
    g_real_vfs = sqlite3_vfs_find(nullptr);
    g_counting_vfs = *g_real_vfs;
    g_counting_vfs.zName = "tessaril-counting";
    g_counting_vfs.szOsFile = static_cast<int>(sizeof(CountedFile)) + g_real_vfs->szOsFile;
    g_counting_vfs.xOpen = Open;
    g_counting_vfs.pAppData = nullptr;
    sqlite3_vfs_register(&g_counting_vfs, 1);
}

// ---- MPD's processor time

// Time on the processor of all the process's threads, from the scheduler's own nanosecond
// count (/proc/PID/task/TID/schedstat); threads that ended are in the process's stat times.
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
        std::ifstream in(base + "/" + entry->d_name + "/schedstat");
        double ns = 0;
        if (in >> ns)
            total += ns / 1e9;
    }
    ::closedir(tasks);
    return total;
}

// What MPD's log holds from byte `from` on: exchanges begun by a client (a command, or a
// command list), commands (those inside lists too), connections opened.
struct Requests {
    long long exchanges = 0;
    long long commands = 0;
    long long connections = 0;
};

std::size_t LogSize(const std::string& log)
{
    std::ifstream in(log, std::ios::binary | std::ios::ate);
    return in ? static_cast<std::size_t>(in.tellg()) : 0;
}

Requests CountRequests(const std::string& log, std::size_t from, std::size_t to)
{
    std::ifstream in(log, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::string text(to > from ? to - from : 0, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    Requests r;
    // A list is told twice, as it begins and as it ends: its end is counted.
    static const std::regex exchange(R"(client: \[\d+\] process command (list returned|"))");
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

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(5.0, std::atof(argv[1])) : 60;
    const bool sound = argc > 2 && std::string(argv[2]) == "sound";
    InstallCountingVfs();
    ProgramWithMpd station(sound ? testing::MpdServer::Output::SoundServer
                                 : testing::MpdServer::Output::Null);
    if (!station.Ready() || (sound && !station.Server().HasSoundServer())) {
        std::fprintf(stderr, "bench_mpd_idle: no MPD (or sox, or sound server) to measure\n");
        return 1;
    }
    // Nothing else of the program's own runs on a counting pass: no jingles, no songs, no log.
    station.SetRoot(keys::root::kLogevents, "no");
    const std::string song =
        station.MakeTone("long.flac", 2 * seconds + 120); // outlasts both stretches
    const pid_t mpd = station.Server().Pid();
    std::printf("bench_mpd_idle: %.0f s of MPD alone, then %.0f s with the program, MPD playing "
                "to %s\n",
                seconds, seconds, sound ? "a sound server" : "its null output");
    std::fflush(stdout);

    if (!station.Server().PlayAlone(song)) {
        std::fprintf(stderr, "bench_mpd_idle: MPD would not play\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2)); // past the start of the song
    double cpu_before = ProcessSeconds(mpd);
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    const double alone = ProcessSeconds(mpd) - cpu_before;

    if (!station.StartProgram()) {
        std::fprintf(stderr, "bench_mpd_idle: the program did not start\n");
        return 1;
    }
    station.RunFor(std::chrono::seconds(3)); // the startup's own reads and the first passes
    const long long calls_before = station.Counted().Calls();
    const long long locks_before = g_lock_calls;
    cpu_before = ProcessSeconds(mpd);
    station.RunFor(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    const double with_program = ProcessSeconds(mpd) - cpu_before;
    const double store_calls = static_cast<double>(station.Counted().Calls() - calls_before);
    const double locks = static_cast<double>(g_lock_calls - locks_before);

    // The same again with MPD telling every request in its log. The program finds the new
    // MPD as it would after a restart.
    const std::string log = station.Server().PlayerFolder() + "mpd.log";
    std::ofstream(station.Server().PlayerFolder() + "mpd.conf", std::ios::app)
        << "log_level \"verbose\"\n";
    if (!station.Server().Start() || !station.Server().PlayAlone(song)) {
        std::fprintf(stderr, "bench_mpd_idle: MPD did not come back\n");
        return 1;
    }
    station.RunFor(std::chrono::seconds(5)); // found again, and the start's notices taken in
    const std::size_t log_before = LogSize(log);
    station.RunFor(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    const Requests asked = CountRequests(log, log_before, LogSize(log));

    auto per_second = [&](double n) { return n / seconds; };
    std::printf("%-44s %10s %10s\n", "while nothing is due, per second", "", "goal");
    std::printf("%-44s %10.2f %10s\n", "store calls", per_second(store_calls), "0");
    std::printf("%-44s %10.2f %10s\n", "SQLite lock calls", per_second(locks), "0");
    std::printf("%-44s %10.2f %10s\n", "MPD requests (a command or a command list)",
                per_second(static_cast<double>(asked.exchanges)), "<= 2");
    std::printf("%-44s %10.2f\n", "MPD commands in them",
                per_second(static_cast<double>(asked.commands)));
    std::printf("%-44s %10.2f\n", "MPD connections opened",
                per_second(static_cast<double>(asked.connections)));
    std::printf("%-44s %9.3f%% %10s\n", "MPD processor time, alone", 100 * alone / seconds, "");
    std::printf("%-44s %9.3f%% %10s\n", "MPD processor time, with the program",
                100 * with_program / seconds, "");
    std::printf("%-44s %+9.1f%% %10s\n", "MPD's time with the program against alone",
                alone > 0 ? 100 * (with_program - alone) / alone : 0.0, "<= +10%");
    return 0;
}
