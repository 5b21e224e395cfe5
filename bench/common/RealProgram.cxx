/*
 * Drives the benchmarked program as a child process next to its own MPD. The constructor starts
 * MPD, makes the folders and the shared counter and writes the first settings; Start uses the
 * counter unchecked, so it needs an object that is Ready. Start hands the counter's path over in
 * the environment and polls the child's output for the startup line. A positive pid_ marks a child
 * not yet reaped, and Stop and PrepareStore go by it.
 */
#include "RealProgram.hxx"

#include "CountingVfs.hxx"

#include "store/RootKeys.hxx"
#include "support/Processes.hxx"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/wait.h>
#include <thread>

namespace tessaril::bench
{

namespace fs = std::filesystem;

RealProgram::RealProgram(testing::MpdServer::Output output, const std::string& extra_conf)
    : server_(output)
{
    if (testing::MpdServer::MpdProgram().empty() || testing::MpdServer::SoxProgram().empty())
        return;
    // MPD reads its configuration at startup, so the lines go in before the server is started.
    if (!extra_conf.empty())
        std::ofstream(server_.PlayerFolder() + "mpd.conf", std::ios::app) << extra_conf;
    if (!server_.Start())
        return;
    home_ = server_.Root() + "/program";
    std::error_code failed;
    for (const char* folder : {"home", "config/tessaril", "data", "run"})
        fs::create_directories(home_ + "/" + folder, failed);
    fs::permissions(home_ + "/run", fs::perms::owner_all, fs::perm_options::replace, failed);
    store_path_ = home_ + "/config/tessaril/store.db";
    counter_path_ = home_ + "/store-locks";
    locks_ = SharedCounter(counter_path_);
    ready_ = !failed && locks_ != nullptr && PrepareStore([&](SqliteStore& store) {
        server_.PointStoreAtIt(store, 2);
        store.WriteValue(Root::LocalMachine, keys::kTessaril, keys::root::kQuickstart, "yes");
    });
}

RealProgram::~RealProgram()
{
    // Runs before the members are destroyed, so the program ends while its MPD object still
    // exists.
    Stop();
}

std::string RealProgram::MakeTone(const std::string& name, double seconds)
{
    std::string path = server_.MakeTone(name, seconds, "Station", name);
    server_.Update(name);
    return path;
}

bool RealProgram::PrepareStore(const std::function<void(SqliteStore&)>& change)
{
    if (pid_ > 0)
        return false;
    OpenedStore opened = SqliteStore::Open(store_path_);
    if (!opened) {
        std::cerr << "bench: " << opened.error << std::endl;
        return false;
    }
    // Declared after opened and so destroyed first, while the store is still open.
    Transaction t(*opened.store);
    change(*opened.store);
    t.Commit();
    return true;
}

std::string RealProgram::Output() const
{
    return testing::ReadAll(home_ + "/tessaril2.out");
}

bool RealProgram::Start(const std::vector<std::string>& extra_env, double bound_seconds)
{
    Stop();
    std::vector<std::string> env{"HOME=" + home_ + "/home",
                                 "XDG_CONFIG_HOME=" + home_ + "/config",
                                 "XDG_DATA_HOME=" + home_ + "/data",
                                 "XDG_RUNTIME_DIR=" + home_ + "/run",
                                 "QT_QPA_PLATFORM=offscreen",
                                 "QT_QPA_OFFSCREEN_NO_GLX=1",
                                 "TESSARIL_BENCH_STORE_LOCKS=" + counter_path_};
    for (const char* name : {"PATH", "TZ", "LANG"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    // Zeroed before the spawn, so that the lock calls of the child's own startup count.
    locks_->store(0);
    pid_ = testing::SpawnProcess(TESSARIL2_BENCH, {}, env, home_ + "/tessaril2.out",
                                 home_ + "/tessaril2.err");
    if (pid_ <= 0)
        return false;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<long long>(bound_seconds * 1000));
    // The line break is part of the search, so a half-written line does not pass as a start.
    while (Output().find("| OK Tessaril Startup\n") == std::string::npos) {
        int status = 0;
        if (std::chrono::steady_clock::now() > until || ::waitpid(pid_, &status, WNOHANG) == pid_) {
            std::cerr << "bench: tessaril2 did not start\n"
                      << Output() << testing::ReadAll(home_ + "/tessaril2.err") << std::endl;
            // A child that ended by itself was reaped by the waitpid above, and this one returns
            // -1; after a timeout that call was skipped, 0 comes back for a child still running,
            // and Stop ends it.
            if (::waitpid(pid_, &status, WNOHANG) == 0)
                Stop();
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void RealProgram::Stop()
{
    // kill with 0 or -1 would signal a process group or every process it may reach.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A reaped number can be given to another process, so a second Stop must not signal it.
    pid_ = -1;
}

} // namespace tessaril::bench
