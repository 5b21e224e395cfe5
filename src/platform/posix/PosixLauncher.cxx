#include "platform/posix/PosixLauncher.hxx"

#include <cerrno>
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

// Frees the spawn attributes and file actions however Launch leaves.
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

} // namespace

bool PosixLauncher::Launch(const std::string& program, const std::vector<std::string>& args,
                           bool /*minimized*/)
{
    try {
        if (program.empty())
            return false;
        SpawnSetup setup;
        if (!setup.attr_ok || !setup.actions_ok)
            return false;

        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
        flags |= POSIX_SPAWN_SETSID;
#else
        flags |= POSIX_SPAWN_SETPGROUP;
#endif
        if (posix_spawnattr_setflags(&setup.attr, flags) != 0 ||
            posix_spawnattr_setsigmask(&setup.attr, &none) != 0 ||
            posix_spawnattr_setsigdefault(&setup.attr, &all) != 0)
            return false;

        if (posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0) != 0 ||
            posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0) != 0 ||
            posix_spawn_file_actions_adddup2(&setup.actions, 1, 2) != 0)
            return false;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        // Descriptors we opened without close-on-exec (a store, a socket) stay ours.
        if (posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3) != 0)
            return false;
#endif

        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        pid_t pid = 0;
        // A bare name is looked up on PATH; a path is run as it stands.
        const bool bare = program.find('/') == std::string::npos;
        int error = bare ? posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr,
                                        argv.data(), environ)
                         : posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr,
                                       argv.data(), environ);
        if (error != 0)
            return false;
        try {
            std::thread(Reap, pid).detach();
        } catch (...) {
            // The program runs; without a thread to wait for it, it only leaves a zombie.
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace tessaril
