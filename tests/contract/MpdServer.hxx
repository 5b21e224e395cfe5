// A real MPD for tests and the benchmark: its own temporary folder, socket and database, a null
// audio output, started in a process group of its own and killed with it, so no MPD outlives
// the test. Every wait is bounded.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tessaril::testing
{

class MpdServer
{
public:
    // The mpd and sox programs, or "" when the machine has none.
    static std::string MpdProgram();
    static std::string SoxProgram();

    // Makes the temporary folder with music/ and player/ and writes player/mpd.conf.
    MpdServer();
    ~MpdServer();
    MpdServer(const MpdServer&) = delete;
    MpdServer& operator=(const MpdServer&) = delete;

    // Starts mpd and waits (at most bound seconds) until it answers on its socket.
    bool Start(double bound_seconds = 10);
    // Kills the process group and reaps it.
    void Stop();
    void Freeze();
    void Thaw();
    pid_t Pid() const { return pid_; }

    // Scans one file (relative to the music folder) or everything (""), waiting for the scan.
    bool Update(const std::string& relative, double bound_seconds = 10);

    // A short sine tone made by sox, tagged when artist or title is given. Folder: music/ unless
    // an absolute path is given.
    std::string MakeTone(const std::string& name, double seconds, const std::string& artist,
                         const std::string& title);

    const std::string& Root() const { return root_; }
    std::string MusicFolder() const { return root_ + "/music"; }
    std::string PlayerFolder() const { return root_ + "/player/"; }
    std::string Socket() const { return root_ + "/player/socket"; }

private:
    std::string root_;
    pid_t pid_ = -1;
    bool frozen_ = false;
};

// Runs a program without a shell and waits for it, at most bound seconds. True when it ran and
// exited with 0.
bool RunProgram(const std::vector<std::string>& argv, double bound_seconds);

} // namespace tessaril::testing
