// A real MPD for tests and the benchmark: its own temporary folder, socket and database, a null
// audio output, started in a process group of its own and killed with it, so no MPD outlives
// the test. Every wait is bounded.
#pragma once

#include "store/Store.hxx"

#include <string>
#include <sys/types.h>
#include <vector>

namespace tessaril::testing
{

class MpdServer
{
public:
    // Where MPD plays to: its null output, which plays in real time and holds nothing back,
    // or a sound server of its own (PulseAudio with a null sink), which, like a desktop's,
    // holds a while of audio that MPD waits for at the end of its queue.
    enum class Output { Null, SoundServer };

    // The mpd, sox and pulseaudio programs, or "" when the machine has none.
    static std::string MpdProgram();
    static std::string SoxProgram();
    static std::string PulseProgram();

    // Makes the temporary folder with music/ and player/ and writes player/mpd.conf. With a
    // sound server that cannot be had, MPD plays to its null output (see HasSoundServer).
    explicit MpdServer(Output output = Output::Null);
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
    bool HasSoundServer() const { return pulse_pid_ > 0; }

    // Scans one file (relative to the music folder) or everything (""), waiting for the scan.
    bool Update(const std::string& relative, double bound_seconds = 10);
    // Plays that song alone, from a connection of its own that then goes away.
    bool PlayAlone(const std::string& song);
    // Writes the player settings that make MpdPlayer (and the program) use this MPD.
    void PointStoreAtIt(Store& store, int timeout_seconds) const;

    // A short sine tone made by sox, tagged when artist or title is given. Folder: music/ unless
    // an absolute path is given.
    std::string MakeTone(const std::string& name, double seconds, const std::string& artist,
                         const std::string& title);

    const std::string& Root() const { return root_; }
    std::string MusicFolder() const { return root_ + "/music"; }
    std::string PlayerFolder() const { return root_ + "/player/"; }
    std::string Socket() const { return root_ + "/player/socket"; }

private:
    bool StartSoundServer();

    std::string root_;
    pid_t pid_ = -1;
    pid_t pulse_pid_ = -1;
    bool frozen_ = false;
};

// Runs a program without a shell and waits for it, at most bound seconds. True when it ran and
// exited with 0.
bool RunProgram(const std::vector<std::string>& argv, double bound_seconds);

} // namespace tessaril::testing
