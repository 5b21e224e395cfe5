// Runs a piece of a test as a user who is held to the file modes: in a child process that, when
// the test runs as root (who may write anywhere), first becomes the unprivileged user 65534.
// What the body returns is the child's exit status. The child is waited for at most
// bound_seconds and killed after that, so a fault fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessaril::testing
{

// The child's exit status, or -1 when it could not run or did not end in time.
inline int RunUnprivileged(const std::function<int()>& body, double bound_seconds = 30)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(125);
        int status = 126;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long long>(bound_seconds * 1000));
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace tessaril::testing
