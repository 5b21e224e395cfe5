// tessaril-crash-harness [--kills N] [--seed S] [--only OPERATION] [--driver PATH]
//                        [--keep-failures]
//
// Kills the program with SIGKILL at random moments while it deletes jobs, imports a job file,
// loads a list file, saves a list file or trims the log, N times in all (the five in turn), each
// time on a fresh copy of the same station; after each kill a fresh start must find the store
// whole (SQLite's integrity check), the job table dense and complete, each list's count matching
// its items, the list files and the log old or new (see CrashWorld.hxx). The moment of each kill
// is drawn evenly over the operation's own length, measured by one run without a kill first.
// --only kills only in that operation (delete, import, load, save or trim).
//
// Prints one line per fault and a summary; exit 0 when every run was sound, 1 when one was not,
// 2 when the harness could not run. Every wait on the driver is bounded.
#include "CrashWorld.hxx"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

namespace fs = std::filesystem;
using namespace tessaril::crash;
using Clock = std::chrono::steady_clock;

constexpr auto kReadyBound = std::chrono::seconds(30);
constexpr auto kRunBound = std::chrono::seconds(120);

// One driver process, its standard output read through a pipe.
class Driver
{
public:
    Driver(const std::string& program, const fs::path& folder, Operation operation)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        const std::string dir = folder.string();
        const std::string op(Name(operation));
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(dir.c_str()),
                        const_cast<char*>(op.c_str()), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Driver()
    {
        Kill();
        if (out_ >= 0)
            ::close(out_);
    }

    bool Started() const { return pid_ > 0 && out_ >= 0; }

    // Reads the output until it holds the word or ends, at most until the deadline.
    bool WaitFor(const std::string& word, Clock::time_point deadline)
    {
        while (output_.find(word + "\n") == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[256];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            output_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    // What the driver printed, once it has ended: everything it wrote.
    bool Said(const std::string& word)
    {
        char buffer[256];
        ssize_t n;
        while ((n = ::read(out_, buffer, sizeof buffer)) > 0)
            output_.append(buffer, static_cast<std::size_t>(n));
        return output_.find(word + "\n") != std::string::npos;
    }

    void Kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        pid_ = -1;
    }

    // Waits for the end; false when it outlived the deadline (it is then killed).
    bool Wait(Clock::time_point deadline)
    {
        while (Clock::now() < deadline) {
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Kill();
        return false;
    }
    int Status() const { return status_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = 0;
    std::string output_;
};

std::string DriverNextToUs(const char* argv0)
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const fs::path dir = error ? fs::path(argv0).parent_path() : self.parent_path();
    return (dir / "tessaril-crash-driver").string();
}

bool Copy(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::remove_all(to, error);
    fs::copy(from, to, fs::copy_options::recursive, error);
    return !error;
}

int Usage()
{
    std::cerr << "usage: tessaril-crash-harness [--kills N] [--seed S] [--only OPERATION] "
                 "[--driver PATH] [--keep-failures]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int kills = 40;
    unsigned seed = std::random_device{}();
    std::string driver = DriverNextToUs(argv[0]);
    bool keep_failures = false;
    std::vector<Operation> operations(std::begin(kOperations), std::end(kOperations));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--kills" && i + 1 < argc)
            kills = std::atoi(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--driver" && i + 1 < argc)
            driver = argv[++i];
        else if (arg == "--keep-failures")
            keep_failures = true;
        else if (Operation only{}; arg == "--only" && i + 1 < argc && FromName(argv[++i], only))
            operations = {only};
        else
            return Usage();
    }
    if (kills < 0)
        return Usage();

    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "tessaril-crash-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "cannot make a work folder\n";
        return 2;
    }
    const fs::path work = pattern;
    const fs::path station = work / "template";
    fs::create_directories(station);
    if (const std::string why = MakeTemplate(station); !why.empty()) {
        std::cerr << "cannot build the station: " << why << "\n";
        return 2;
    }

    // How long each operation takes, from "ready" to "done", in a run that is not killed; and
    // the run itself must come out sound.
    std::map<Operation, double> length_ms;
    int faults = 0;
    for (Operation operation : operations) {
        const fs::path folder = work / "calibrate";
        if (!Copy(station, folder)) {
            std::cerr << "cannot copy the station\n";
            return 2;
        }
        Driver run(driver, folder, operation);
        const auto ready_by = Clock::now() + kReadyBound;
        if (!run.Started() || !run.WaitFor("ready", ready_by)) {
            std::cerr << "the driver " << driver << " does not start\n";
            return 2;
        }
        const auto began = Clock::now();
        if (!run.WaitFor("done", began + kRunBound) || !run.Wait(Clock::now() + kReadyBound) ||
            run.Status() != 0) {
            std::cerr << Name(operation) << ": the driver did not finish\n";
            return 2;
        }
        length_ms[operation] =
            std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        if (const std::string found = Check(station, folder, operation, true); !found.empty()) {
            std::cout << Name(operation) << " without a kill:\n" << found;
            ++faults;
        }
    }

    std::mt19937 random(seed);
    std::map<Operation, int> tried;
    std::map<Operation, int> inside;
    int leftovers = 0;
    for (int k = 0; k < kills; ++k) {
        const Operation operation = operations[static_cast<std::size_t>(k) % operations.size()];
        const fs::path folder = work / ("run-" + std::to_string(k));
        if (!Copy(station, folder)) {
            std::cerr << "cannot copy the station\n";
            return 2;
        }
        Driver run(driver, folder, operation);
        if (!run.Started() || !run.WaitFor("ready", Clock::now() + kReadyBound)) {
            std::cerr << "the driver does not start\n";
            return 2;
        }
        // Evenly over the operation, and a little past its end.
        std::uniform_real_distribution<double> moment(0, 1.1 * length_ms[operation]);
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(moment(random)));
        run.Kill();
        const bool done = run.Said("done");
        ++tried[operation];
        if (!done)
            ++inside[operation];
        leftovers += LeftoverFiles(folder);

        const std::string found = Check(station, folder, operation, done);
        if (!found.empty()) {
            ++faults;
            std::cout << "kill " << k + 1 << " (" << Name(operation) << ", seed " << seed << "):\n"
                      << found;
        }
        if (found.empty() || !keep_failures)
            fs::remove_all(folder, error);
    }

    std::cout << "crash harness: " << kills << " kills, seed " << seed << "\n";
    for (Operation operation : operations)
        std::cout << "  " << Name(operation) << ": " << tried[operation] << " kills, "
                  << inside[operation] << " inside the operation (it takes about "
                  << static_cast<long>(length_ms[operation]) << " ms)\n";
    std::cout << "  temporary files left beside replaced files: " << leftovers << "\n";
    std::cout << "  faults: " << faults << "\n";
    if (faults == 0 || !keep_failures)
        fs::remove_all(work, error);
    else
        std::cout << "  the failed runs are kept in " << work.string() << "\n";
    return faults == 0 ? 0 : 1;
}
