// The real windowed program as a station runs it, for the end-to-end benchmarks: the
// benchmarks' build of tessaril2 (the program itself, with the two measuring switches of
// main.cxx) as a process of its own under the offscreen platform, in a home of its own
// (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR in a temporary folder), beside a real
// MPD of its own (MpdServer) that its store names. The store is prepared through SqliteStore
// before each start and left alone while the program runs.
#pragma once

#include "MpdServer.hxx"

#include "store/SqliteStore.hxx"

#include <atomic>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessaril::bench
{

class RealProgram
{
public:
    // extra_conf: lines added to MPD's configuration before it starts.
    explicit RealProgram(testing::MpdServer::Output output = testing::MpdServer::Output::Null,
                         const std::string& extra_conf = "");
    ~RealProgram();
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    // MPD answers, sox is there, and the store could be made.
    bool Ready() const { return ready_; }
    testing::MpdServer& Server() { return server_; }
    // A tone in MPD's music folder, scanned; its absolute path.
    std::string MakeTone(const std::string& name, double seconds);

    // Changes the store while the program is not running (one transaction).
    bool PrepareStore(const std::function<void(SqliteStore&)>& change);

    // Starts the program with these extra environment entries ("NAME=value") and waits, at
    // most bound seconds, until its startup is logged. False, with its output on stderr, when
    // it did not start.
    bool Start(const std::vector<std::string>& env = {}, double bound_seconds = 60);
    // Ends it as a stop signal does (killed when it does not end within ten seconds).
    void Stop();
    pid_t Pid() const { return pid_; }
    // SQLite lock calls the program has made on its store since its start (its counting VFS).
    long long StoreLockCalls() const { return locks_ ? locks_->load() : -1; }
    std::string Output() const;

private:
    testing::MpdServer server_;
    std::string home_;
    std::string store_path_;
    std::string counter_path_;
    std::atomic<long long>* locks_ = nullptr;
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace tessaril::bench
