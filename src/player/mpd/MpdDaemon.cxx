/*
 * Finds the MPD process behind a configuration file or a socket, and tells later whether it is
 * still that process. A process is known by its pid together with its start time from /proc,
 * because the kernel hands pids out again. DaemonOfConfig and PeerOf both finish in
 * IdentifyProcess, and the value they return is what StateOf and DaemonVersion check anew. Nothing
 * is kept between calls, and a failed lookup gives an empty result.
 */
#include "player/mpd/MpdDaemon.hxx"

#include "player/mpd/MpdConfig.hxx"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tessaril
{

namespace
{

// "" when it cannot be read. A /proc file of a process that ends while it is read fails with
// ESRCH, which the standard library throws as an exception from within the read.
std::string ReadSmallFile(const std::string& path)
{
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return {};
        // Read to the end of the stream, not by size: files in /proc report a size of zero.
        return {std::istreambuf_iterator<char>(in), {}};
    } catch (...) {
        return {};
    }
}

std::string ProcPath(pid_t pid, const char* entry)
{
    return "/proc/" + std::to_string(pid) + "/" + entry;
}

struct StatLine {
    char state = '?';
    unsigned long long start_ticks = 0;
};

// /proc/PID/stat: "pid (comm) state ppid ...", the command name possibly holding blanks and
// parentheses, so the fields are counted from the last ')'. The start time is field 22.
std::optional<StatLine> ReadStat(pid_t pid)
{
    const std::string text = ReadSmallFile(ProcPath(pid, "stat"));
    const auto paren = text.rfind(')');
    // The state letter stands two places after the last ')'. In "42 (a) b) S 1" that parenthesis
    // is at 8 and the state at 10, so the text must reach past paren + 2.
    if (paren == std::string::npos || paren + 2 >= text.size())
        return std::nullopt;
    StatLine line;
    line.state = text[paren + 2];
    std::size_t at = paren + 2;
    // Starts on field 3 and moves one field on per turn, so the 19 turns from 3 to 21 leave at on
    // the first digit of field 22.
    for (int field = 3; field < 22; ++field) {
        at = text.find(' ', at);
        if (at == std::string::npos)
            return std::nullopt;
        ++at;
    }
    line.start_ticks = std::strtoull(text.c_str() + at, nullptr, 10);
    return line;
}

bool SameFile(const std::string& a, const struct stat& b)
{
    struct stat info {
    };
    // Device and inode decide, so a link or another spelling of the path still counts as the same
    // file.
    return ::stat(a.c_str(), &info) == 0 && info.st_dev == b.st_dev && info.st_ino == b.st_ino;
}

} // namespace

std::optional<ProcessId> IdentifyProcess(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const auto stat = ReadStat(pid);
    // A zombie keeps its /proc entry until its parent collects it, though it no longer runs
    // anything, so it is treated as ended.
    if (!stat || stat->state == 'Z' || stat->state == 'X')
        return std::nullopt;
    return ProcessId{pid, stat->start_ticks};
}

ProcessState StateOf(const ProcessId& process)
{
    // Signal 0 delivers nothing and only tests that the pid exists. EPERM means that it does,
    // under another user.
    if (process.pid <= 0 || (::kill(process.pid, 0) != 0 && errno != EPERM))
        return ProcessState::Gone;
    const auto stat = ReadStat(process.pid);
    // Another start time means that the number now belongs to a different process.
    if (!stat || stat->start_ticks != process.start_ticks || stat->state == 'Z' ||
        stat->state == 'X')
        return ProcessState::Gone;
    return stat->state == 'T' || stat->state == 't' ? ProcessState::Stopped : ProcessState::Running;
}

std::string CommandName(pid_t pid)
{
    std::string name = ReadSmallFile(ProcPath(pid, "comm"));
    // The kernel ends the name in comm with a newline, which is not part of it.
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0'))
        name.pop_back();
    return name;
}

bool RunsOnConfig(pid_t pid, const std::string& config_path)
{
    struct stat config {
    };
    if (config_path.empty() || ::stat(config_path.c_str(), &config) != 0)
        return false;
    const std::string cmdline = ReadSmallFile(ProcPath(pid, "cmdline"));
    std::vector<std::string> args;
    // Arguments are each ended by a NUL: "mpd\0a.conf\0" gives "mpd" and "a.conf". Empty arguments
    // are kept here and passed over below.
    for (std::size_t start = 0; start < cmdline.size();) {
        auto end = cmdline.find('\0', start);
        if (end == std::string::npos)
            end = cmdline.size();
        args.push_back(cmdline.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty() || arg[0] == '-')
            continue;
        // A relative argument is resolved through the cwd link of that process, since our own
        // working directory may be another.
        const std::string path = arg[0] == '/' ? arg : ProcPath(pid, "cwd") + "/" + arg;
        if (SameFile(path, config))
            return true;
    }
    return false;
}

std::string PidFileOfConfig(const std::string& config_path)
{
    return MpdConfigValue(config_path, "pid_file");
}

std::optional<ProcessId> DaemonOfConfig(const std::string& config_path)
{
    const std::string pid_file = PidFileOfConfig(config_path);
    if (!pid_file.empty()) {
        // An empty or unreadable pid file gives 0 here, which leads on to the search through
        // /proc.
        const long pid = std::atol(ReadSmallFile(pid_file).c_str());
        if (pid > 0 && RunsOnConfig(static_cast<pid_t>(pid), config_path))
            if (auto process = IdentifyProcess(static_cast<pid_t>(pid)))
                return process;
    }
    // The pid file can be missing or stale (a second daemon once overwrote it, and removed it
    // when it ended): every process is asked.
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return std::nullopt;
    std::optional<ProcessId> found;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names that are digits throughout are processes; "self" and "meminfo" stop the parse
        // early and are passed over.
        if (pid <= 0 || end == entry->d_name || *end != '\0')
            continue;
        if (RunsOnConfig(static_cast<pid_t>(pid), config_path)) {
            found = IdentifyProcess(static_cast<pid_t>(pid));
            // A process that ended between the two checks gives nothing, and the search goes on.
            if (found)
                break;
        }
    }
    ::closedir(proc);
    return found;
}

std::optional<ProcessId> PeerOf(int fd)
{
#ifdef SO_PEERCRED
    struct ucred peer {
    };
    socklen_t size = sizeof peer;
    // The kernel fills in the pid of the other end of a local socket; one of zero or less names no
    // process that could be looked up.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0)
        return std::nullopt;
    return IdentifyProcess(peer.pid);
#else
    (void)fd;
    return std::nullopt;
#endif
}

namespace
{

// What the program writes on its standard output before it ends, or within the bound (then it
// is killed). Its input and error stream are /dev/null, and nothing else of ours is open in it.
std::string OutputOf(const std::vector<std::string>& argv, unsigned timeout_ms)
{
    int pipe_fds[2];
    // Both ends close on exec, so the child keeps only the copy made as its descriptor 1.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which must stay unchanged until the spawn
    // returns.
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const bool started =
        ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    // Our write end is closed right after this, otherwise the read below would never see the end
    // of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    std::string out;
    if (started) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            // The time left is worked out anew each turn, so timeout_ms bounds the whole reading
            // and not each wait.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now())
                                  .count();
            pollfd watched{pipe_fds[0], POLLIN, 0};
            if (left <= 0 || ::poll(&watched, 1, static_cast<int>(left)) == 0)
                break;
            char buffer[512];
            const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(got));
            // Checked after the append, so the output holds at most 16384 + 512 bytes, however
            // much the program writes.
            if (out.size() > 16384)
                break;
        }
        ::kill(pid, SIGKILL); // ended already, or past its bound
        int status = 0;
        // Collects the child so that no zombie is left; a wait interrupted by a signal is
        // repeated.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(pipe_fds[0]);
    return out;
}

} // namespace

std::string DaemonVersion(const ProcessId& daemon, const std::string& program,
                          unsigned timeout_ms)
{
    struct stat running {
    };
    // The program is run only when it is the very file the daemon executes, as its exe link shows.
    // Otherwise the answer could describe another installed MPD, for instance after the file was
    // replaced while the daemon kept running.
    if (program.empty() || program[0] != '/' || StateOf(daemon) == ProcessState::Gone ||
        ::stat(ProcPath(daemon.pid, "exe").c_str(), &running) != 0 || !SameFile(program, running))
        return {};
    const std::string out = OutputOf({program, "--version"}, timeout_ms);
    constexpr std::string_view kName = "Music Player Daemon ";
    // Output shorter than the prefix, including none at all after a failed start, compares unequal
    // too.
    if (out.compare(0, kName.size(), kName) != 0)
        return {};
    const auto end = out.find_first_of(" \t\r\n", kName.size());
    std::string version = out.substr(kName.size(), end == std::string::npos ? std::string::npos
                                                                             : end - kName.size());
    // Only digits and dots pass, 32 characters at most; a version with a letter in it gives "".
    if (version.empty() || version.size() > 32 ||
        version.find_first_not_of("0123456789.") != std::string::npos)
        return {};
    return version;
}

} // namespace tessaril
