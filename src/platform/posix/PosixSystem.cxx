#include "platform/posix/PosixSystem.hxx"

#include "platform/posix/Spawn.hxx"

#include <cerrno>
#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessaril
{

namespace
{

// systemctl only queues the power-off and returns; a reply slower than this is not waited for.
constexpr auto kShutdownReplyBound = std::chrono::seconds(5);

constexpr const char* kSystemctlPaths[] = {"/usr/bin/systemctl", "/bin/systemctl"};

// Runs the command without a shell and waits, within the bound, for its exit status.
bool RunAndWait(const std::vector<std::string>& command)
{
    // No terminal to ask a password on: a request that needs one is refused, not hung.
    const pid_t pid = SpawnQuiet(command, {});
    if (pid < 0)
        return false;

    const auto give_up = std::chrono::steady_clock::now() + kShutdownReplyBound;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= give_up)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running: let it finish on its own and reap it then.
    ReapInBackground(pid);
    return false;
}

} // namespace

std::vector<std::string> PosixSystem::ShutdownCommand()
{
    for (const char* path : kSystemctlPaths) {
        if (::access(path, X_OK) == 0)
            // -i: ignore inhibitor locks (applications are not asked). --force would skip
            // stopping the services in order and needs root; not what is wanted here.
            return {path, "poweroff", "-i", "--no-ask-password"};
    }
    return {};
}

bool PosixSystem::ShutdownComputer()
{
    try {
        return RunAndWait(substitute_ ? *substitute_ : ShutdownCommand());
    } catch (...) {
        return false;
    }
}

} // namespace tessaril
