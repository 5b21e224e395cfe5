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
// xdg-open hands the file to the editor and returns within a fraction of a second, or fails as
// fast when no editor is to be had; one still running after this runs the editor itself and
// waits for it, which the user's window must not do.
constexpr auto kOpenerReplyBound = std::chrono::seconds(1);

constexpr const char* kSystemctlPaths[] = {"/usr/bin/systemctl", "/bin/systemctl"};
constexpr const char* kXdgOpenPaths[] = {"/usr/bin/xdg-open", "/bin/xdg-open",
                                         "/usr/local/bin/xdg-open"};

enum class Outcome { Succeeded, Failed, StillRunning };

// Runs the command without a shell and waits, within the bound, for its exit status.
Outcome RunAndWait(const std::vector<std::string>& command, std::chrono::seconds bound,
                   SpawnOptions options)
{
    // No terminal to ask a password on: a request that needs one is refused, not hung.
    const pid_t pid = SpawnQuiet(command, options);
    if (pid < 0)
        return Outcome::Failed;

    const auto give_up = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Succeeded
                                                                 : Outcome::Failed;
        if (done < 0 && errno != EINTR)
            return Outcome::Failed;
        if (std::chrono::steady_clock::now() >= give_up)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running: let it finish on its own and reap it then.
    ReapInBackground(pid);
    return Outcome::StillRunning;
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
        return RunAndWait(substitute_ ? *substitute_ : ShutdownCommand(), kShutdownReplyBound,
                          {}) == Outcome::Succeeded;
    } catch (...) {
        return false;
    }
}

std::string PosixSystem::TextEditorOpener()
{
    for (const char* path : kXdgOpenPaths)
        if (::access(path, X_OK) == 0)
            return path;
    return {};
}

bool PosixSystem::OpenInTextEditor(const std::string& path)
{
    try {
        std::vector<std::string> command;
        if (editor_substitute_)
            command = *editor_substitute_;
        else if (std::string opener = TextEditorOpener(); !opener.empty())
            command.push_back(std::move(opener));
        if (command.empty() || path.empty())
            return false;
        command.push_back(path);
        // A session of its own: the editor stays open when we end.
        return RunAndWait(command, kOpenerReplyBound, {.own_session = true}) != Outcome::Failed;
    } catch (...) {
        return false;
    }
}

} // namespace tessaril
