// The MPD process itself, as opposed to its socket: a daemon whose socket has vanished or who
// stopped answering is still there, and a second one started on its configuration would take
// its socket and pid file from under it. A process is known by its id and the moment it
// started, so an id the system has since given to another program is never taken for it.
// Linux (/proc); elsewhere every process reads as unknown.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace tessaril
{

struct ProcessId {
    pid_t pid = 0;
    unsigned long long start_ticks = 0; // since boot, as /proc/PID/stat counts it
    friend bool operator==(const ProcessId&, const ProcessId&) = default;
};

enum class ProcessState {
    Gone,    // ended (or a zombie), or the id now names another process
    Running, // alive, whether or not it answers
    Stopped, // alive but stopped by a signal (SIGSTOP, a debugger): it cannot answer
};

// The process that has this id now, if one does and it has not ended.
std::optional<ProcessId> IdentifyProcess(pid_t pid);
ProcessState StateOf(const ProcessId& process);

// The process's command name (/proc/PID/comm), "" when unknown.
std::string CommandName(pid_t pid);

// Whether one of the process's arguments names this configuration file (the same file, however
// the path was written, relative paths taken from the process's own folder).
bool RunsOnConfig(pid_t pid, const std::string& config_path);

// The pid_file an MPD configuration names, "" when it names none.
std::string PidFileOfConfig(const std::string& config_path);

// The live MPD of this configuration: the process its pid file names, if that process runs on
// the configuration, else any process started with it.
std::optional<ProcessId> DaemonOfConfig(const std::string& config_path);

// The process at the other end of a connected local socket.
std::optional<ProcessId> PeerOf(int fd);

// The version MPD's program prints for itself ("0.23.12" of "Music Player Daemon 0.23.12"),
// asked of the program file only when the daemon runs from that very file: a program is never
// run because a peer runs it. "" when it is another file, or the program does not say within
// the bound.
std::string DaemonVersion(const ProcessId& daemon, const std::string& program,
                          unsigned timeout_ms);

} // namespace tessaril
