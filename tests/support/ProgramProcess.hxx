// A real program started as a process for a test, in a home folder of the test's own, with its
// standard output and error in two files there. Every wait is bounded, and a process still
// running when the object goes is killed.
#pragma once

#include "support/Processes.hxx"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace tessaril::testing
{

// Polls until the condition holds, at most bound; true when it did.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Stops the process whose pid the file holds (a player a program started and left running):
// SIGTERM, and SIGKILL when it has not gone within ten seconds. Nothing without a pid.
inline void StopProcessInPidFile(const std::filesystem::path& pid_file)
{
    const std::string text = ReadAll(pid_file);
    const pid_t pid = static_cast<pid_t>(std::atol(text.c_str()));
    if (pid <= 1)
        return;
    ::kill(pid, SIGTERM);
    if (!WaitFor([pid] { return ProcessGone(pid); }, std::chrono::seconds(10)))
        ::kill(pid, SIGKILL);
}

class ProgramProcess
{
public:
    // extra_env: more "NAME=value" entries for the program's environment.
    ProgramProcess(std::string program, std::filesystem::path home,
                   std::vector<std::string> extra_env = {})
        : program_(std::move(program)), home_(std::move(home)), extra_env_(std::move(extra_env))
    {
    }
    ~ProgramProcess() { Kill(); }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    std::filesystem::path Out() const { return home_ / "out.txt"; }
    std::filesystem::path Err() const { return home_ / "err.txt"; }
    std::string Output() const { return ReadAll(Out()) + ReadAll(Err()); }

    // Starts the program with only HOME, PATH and the extra entries set, the output files
    // emptied. False when it could not be started.
    bool Start()
    {
        Kill();
        std::vector<std::string> env{"HOME=" + home_.string(),
                                     "XDG_CONFIG_HOME=", "XDG_DATA_HOME="};
        if (const char* path = std::getenv("PATH"))
            env.push_back(std::string("PATH=") + path);
        env.insert(env.end(), extra_env_.begin(), extra_env_.end());
        pid_ = SpawnProcess(program_, {}, std::move(env), Out(), Err());
        return pid_ > 0;
    }

    bool Running()
    {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = status;
            return false;
        }
        return true;
    }

    // True once the standard output holds that line (or has held it when the program ended).
    bool WaitForLine(const std::string& line, std::chrono::milliseconds bound)
    {
        const std::string wanted = line + "\n";
        WaitFor([&] { return !Running() || ReadAll(Out()).find(wanted) != std::string::npos; },
                bound);
        return ReadAll(Out()).find(wanted) != std::string::npos;
    }

    // The exit status (128 + the signal for a killed program), or -1 when it did not end
    // within the bound; it is then killed.
    int WaitForExit(std::chrono::milliseconds bound)
    {
        if (!WaitFor([&] { return !Running(); }, bound)) {
            Kill();
            return -1;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }

    // Sends the signal and waits for the end; false when the program outlived the bound (it is
    // then killed).
    bool Stop(int signal_number, std::chrono::milliseconds bound)
    {
        if (!Running())
            return true;
        ::kill(pid_, signal_number);
        if (WaitFor([&] { return !Running(); }, bound))
            return true;
        Kill();
        return false;
    }

    void Kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        pid_ = -1;
    }

    // The wait status of the last process that ended.
    int Status() const { return status_; }

private:
    std::string program_;
    std::filesystem::path home_;
    std::vector<std::string> extra_env_;
    pid_t pid_ = -1;
    int status_ = 0;
};

} // namespace tessaril::testing
