#include "platform/posix/PosixSystem.hxx"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tessaril
{

namespace
{

// systemctl only queues the power-off and returns; a reply slower than this is not waited for.
constexpr auto kShutdownReplyBound = std::chrono::seconds(5);

constexpr const char* kSystemctlPaths[] = {"/usr/bin/systemctl", "/bin/systemctl"};

struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    bool attr_ok = false;
    bool actions_ok = false;
    SpawnSetup()
    {
        attr_ok = posix_spawnattr_init(&attr) == 0;
        actions_ok = posix_spawn_file_actions_init(&actions) == 0;
    }
    ~SpawnSetup()
    {
        if (attr_ok)
            posix_spawnattr_destroy(&attr);
        if (actions_ok)
            posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void Reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Runs the command without a shell and waits, within the bound, for its exit status.
bool RunAndWait(const std::vector<std::string>& command)
{
    if (command.empty() || command.front().empty())
        return false;
    SpawnSetup setup;
    if (!setup.attr_ok || !setup.actions_ok)
        return false;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) !=
            0 ||
        posix_spawnattr_setsigmask(&setup.attr, &none) != 0 ||
        posix_spawnattr_setsigdefault(&setup.attr, &all) != 0)
        return false;
    // No terminal to ask a password on: a request that needs one is refused, not hung.
    if (posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0) != 0 ||
        posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0) != 0 ||
        posix_spawn_file_actions_adddup2(&setup.actions, 1, 2) != 0)
        return false;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    if (posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3) != 0)
        return false;
#endif

    std::vector<char*> argv;
    for (const auto& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ) != 0)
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
    try {
        std::thread(Reap, pid).detach();
    } catch (...) {
    }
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
