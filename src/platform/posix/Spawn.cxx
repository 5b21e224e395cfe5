/*
 * Prepares the signal state and descriptors that posix_spawn sets up in the child, starts the
 * program and hands back its id without waiting. The caller then owes that id exactly one reaping,
 * by its own waitpid or through ReapInBackground, because a reaped id may be given to an unrelated
 * process. Failures, exceptions included, come back as -1.
 */
#include "platform/posix/Spawn.hxx"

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

// Frees the spawn attributes and file actions however SpawnQuiet leaves.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    // Destroying an object whose init failed is undefined, so each flag records whether its member
    // may be destroyed.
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
    // A signal may interrupt the wait with EINTR; any other error, such as ECHILD, ends it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

pid_t SpawnQuiet(const std::vector<std::string>& argv_strings, SpawnOptions options)
{
    try {
        if (argv_strings.empty() || argv_strings.front().empty())
            return -1;
        SpawnSetup setup;
        if (!setup.attr_ok || !setup.actions_ok)
            return -1;

        // Blocked and ignored signals survive an exec, so without these two sets the child would
        // inherit ours.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (options.own_session) {
#ifdef POSIX_SPAWN_SETSID
            flags |= POSIX_SPAWN_SETSID;
#else
            flags |= POSIX_SPAWN_SETPGROUP;
#endif
        }
        if (posix_spawnattr_setflags(&setup.attr, flags) != 0 ||
            posix_spawnattr_setsigmask(&setup.attr, &none) != 0 ||
            posix_spawnattr_setsigdefault(&setup.attr, &all) != 0)
            return -1;

        // File actions run in the order added: 1 must be on /dev/null before 2 is copied from it.
        if (posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0) != 0 ||
            posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0) != 0 ||
            posix_spawn_file_actions_adddup2(&setup.actions, 1, 2) != 0)
            return -1;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        // Descriptors we opened without close-on-exec (a store, a socket) stay ours.
        if (posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3) != 0)
            return -1;
#endif

        // These pointers borrow from argv_strings, and the closing null marks the end of the list
        // for posix_spawn.
        std::vector<char*> argv;
        argv.reserve(argv_strings.size() + 1);
        for (const auto& arg : argv_strings)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        pid_t pid = 0;
        // With search_path, "mpd" is looked up on PATH, while "./mpd" is run as a path.
        const bool bare = argv_strings.front().find('/') == std::string::npos;
        const int error =
            options.search_path && bare
                ? posix_spawnp(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ)
                : posix_spawn(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ);
        return error == 0 ? pid : -1;
    } catch (...) {
        return -1;
    }
}

void ReapInBackground(pid_t pid)
{
    try {
        std::thread(Reap, pid).detach();
    } catch (...) {
    }
}

} // namespace tessaril
