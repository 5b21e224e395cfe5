/*
 * Runs a real MPD for tests in a temporary folder of its own, with silent output or, on request, a
 * PulseAudio server that plays into a null sink. Construction creates the folders and writes the
 * configuration; Start then launches MPD and returns once its local socket answers, and updating
 * the database or playing a song needs that first. Freezing and thawing stop and resume the
 * running process. Tones come from sox, run as a short-lived child. Waiting for a child or for a
 * database update is done by polling up to a deadline, and the destructor ends both servers before
 * it deletes the folder.
 */
#include "MpdServer.hxx"

#include "player/mpd/MpdSettings.hxx"

#include <mpd/client.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace tessaril::testing
{

namespace
{

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time can't stretch or cut a wait. 0.5 becomes
// 500 ms, and fractions of a millisecond are dropped.
Clock::time_point Deadline(double seconds)
{
    return Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// Starts a helper with its input and output on /dev/null and returns its pid, or -1. argv[0] has
// to be a path, as PATH isn't searched, and the caller must wait for the child.
pid_t Spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Comes after descriptor 1 is opened, so that errors go to /dev/null as well.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // A failed spawn leaves pid unspecified, hence the reset to -1.
    if (posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
}

// MPD itself (and its sound server): a child in a process group of its own that the kernel
// kills should this test process die before it could stop it (a crash, an assertion, a closed
// pipe). env: settings added to the environment.
pid_t SpawnGuarded(const std::vector<std::string>& argv, const std::vector<std::string>& env = {})
{
    // Both pointer arrays are built before the fork: in a program with threads the child may call
    // only async-signal-safe functions until it executes, and allocating memory isn't one.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The added settings come first because getenv takes the first match, so a HOME given here
    // wins over the inherited one.
    std::vector<std::string> environment(env);
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    // Filled only once the list of strings is complete, as a growing vector would move them and
    // leave these pointers dangling.
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Taken before the fork, so the child can tell whether its parent is still the same process.
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    // The parent returns here, also with -1 when the fork failed; what follows runs in the child.
    if (pid != 0)
        return pid;
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The kernel's death signal covers only deaths after it was requested. A parent that died just
    // before has been replaced by another process, so the child leaves by itself. The signal is
    // tied to the thread that forked, which therefore has to outlive the server.
    if (::getppid() != parent)
        ::_exit(127);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
}

// Signals the whole group and reaps the child, so no zombie stays. The guard matters, as negating
// 0 or -1 would address the test's own group or process 1. Setting pid to -1 makes a second call
// do nothing.
void KillGroup(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(-pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

// Nothing is escaped, so the path must hold no quote or backslash.
std::string Quote(const std::string& path)
{
    return "\"" + path + "\"";
}

} // namespace

std::string MpdServer::MpdProgram()
{
    return FindOnPath("mpd");
}

std::string MpdServer::SoxProgram()
{
    return FindOnPath("sox");
}

std::string MpdServer::PulseProgram()
{
    return FindOnPath("pulseaudio");
}

// True only when the program exits with status 0 before the bound; a failed start, a signal and a
// timeout all give false.
bool RunProgram(const std::vector<std::string>& argv, double bound_seconds)
{
    pid_t pid = Spawn(argv);
    if (pid < 0)
        return false;
    auto deadline = Deadline(bound_seconds);
    int status = 0;
    while (true) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // Checked after waitpid, so a program that has just finished still counts. Past the
        // deadline it is killed and then reaped with a blocking wait.
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

MpdServer::MpdServer(Output output)
{
    // Short: a local socket path has room for about a hundred characters.
    char pattern[] = "/tmp/tessaril-mpd-XXXXXX";
    if (char* made = ::mkdtemp(pattern))
        root_ = made;
    std::filesystem::create_directories(MusicFolder());
    std::filesystem::create_directories(PlayerFolder());
    // Started before the configuration is written, because the outcome decides which output goes
    // into it. If PulseAudio can't be started, the silent output is used instead.
    const bool sound_server = output == Output::SoundServer && StartSoundServer();
    // The names are joined straight onto PlayerFolder(), so it has to end in a slash. The stream
    // closes at the end of the constructor, so the text is on disk before Start hands the file to
    // MPD.
    std::ofstream conf(PlayerFolder() + "mpd.conf");
    conf << "music_directory " << Quote(MusicFolder()) << "\n"
         << "playlist_directory " << Quote(PlayerFolder()) << "\n"
         << "db_file " << Quote(PlayerFolder() + "database") << "\n"
         << "log_file " << Quote(PlayerFolder() + "mpd.log") << "\n"
         << "pid_file " << Quote(PlayerFolder() + "pid") << "\n"
         << "bind_to_address " << Quote(Socket()) << "\n"
         << "zeroconf_enabled \"no\"\n";
    if (sound_server)
        conf << "audio_output {\n  type \"pulse\"\n  name \"sound server\"\n  server "
             << Quote("unix:" + root_ + "/pulse") << "\n  mixer_type \"none\"\n}\n";
    else
        conf << "audio_output {\n  type \"null\"\n  name \"silence\"\n}\n";
}

MpdServer::~MpdServer()
{
    // Both servers keep files in the folder, so they end before it is removed, MPD ahead of the
    // sound server it plays to.
    Stop();
    KillGroup(pulse_pid_);
    std::error_code ignored;
    if (!root_.empty())
        std::filesystem::remove_all(root_, ignored);
}

// When this returns false, no child is left running: it never started, has already been reaped or
// is killed after ten seconds.
bool MpdServer::StartSoundServer()
{
    const std::string pulse = PulseProgram();
    if (pulse.empty())
        return false;
    const std::string socket = root_ + "/pulse";
    // A home of its own keeps the server away from the user's PulseAudio settings.
    std::filesystem::create_directories(root_ + "/pulse-home");
    pulse_pid_ =
        SpawnGuarded({pulse, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                      "--disable-shm=yes", "--log-target=file:" + root_ + "/pulse.log", "-L",
                      "module-null-sink sink_name=station", "-L",
                      "module-native-protocol-unix auth-anonymous=1 socket=" + socket},
                     {"HOME=" + root_ + "/pulse-home", "XDG_RUNTIME_DIR=" + root_ + "/pulse-home",
                      "XDG_CONFIG_HOME=" + root_ + "/pulse-home"});
    if (pulse_pid_ < 0)
        return false;
    const auto deadline = Deadline(10);
    while (Clock::now() < deadline) {
        // The socket file appearing is the sign that clients can connect.
        if (std::filesystem::exists(socket))
            return true;
        int status = 0;
        if (::waitpid(pulse_pid_, &status, WNOHANG) == pulse_pid_) {
            // The child has been reaped and the kernel may reuse its number, so a later KillGroup
            // mustn't signal it.
            pulse_pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    KillGroup(pulse_pid_);
    return false;
}

// Restarts a server that is already running. An MPD that exits early, for instance over its
// configuration, ends the wait at once.
bool MpdServer::Start(double bound_seconds)
{
    Stop();
    std::string mpd = MpdProgram();
    if (mpd.empty())
        return false;
    pid_ = SpawnGuarded({mpd, "--no-daemon", PlayerFolder() + "mpd.conf"});
    if (pid_ < 0)
        return false;
    auto deadline = Deadline(bound_seconds);
    while (Clock::now() < deadline) {
        // A failed connection still yields an object, which carries the error and has to be freed;
        // null means out of memory. Success includes MPD's greeting, so the server is really
        // answering.
        if (mpd_connection* c = mpd_connection_new(Socket().c_str(), 0, 1000)) {
            bool ok = mpd_connection_get_error(c) == MPD_ERROR_SUCCESS;
            mpd_connection_free(c);
            if (ok)
                return true;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1; // it could not start
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After a timeout the process keeps running and pid_ stays set, so Stop or the destructor can
    // end it.
    return false;
}

void MpdServer::Stop()
{
    if (pid_ <= 0)
        return;
    if (frozen_)
        ::kill(-pid_, SIGCONT);
    frozen_ = false;
    KillGroup(pid_);
}

void MpdServer::Freeze()
{
    // SIGSTOP can't be caught or ignored, and it goes to the MPD process alone, not to its group.
    if (pid_ <= 0 || ::kill(pid_, SIGSTOP) != 0)
        return;
    frozen_ = true;
    // The signal takes effect when the process is next scheduled: wait (boundedly) until it
    // has, so that the freeze is there when this returns.
    const auto deadline = Deadline(2);
    while (Clock::now() < deadline) {
        // The line reads "123 (mpd) T ...", with the state two characters after the closing
        // parenthesis. The name may contain parentheses itself, so the last one is searched for.
        // An unreadable or short line ends the wait as well.
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const auto paren = text.rfind(')');
        if (paren == std::string::npos || paren + 2 >= text.size() || text[paren + 2] == 'T')
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void MpdServer::Thaw()
{
    if (pid_ > 0)
        ::kill(pid_, SIGCONT);
    frozen_ = false;
}

bool MpdServer::Update(const std::string& relative, double bound_seconds)
{
    mpd_connection* c = mpd_connection_new(Socket().c_str(), 0, 2000);
    if (!c)
        return false;
    bool ok = false;
    // An empty path is passed as null, which updates the whole music folder; job 0 means the
    // request failed.
    unsigned job = mpd_run_update(c, relative.empty() ? nullptr : relative.c_str());
    if (job != 0) {
        auto deadline = Deadline(bound_seconds);
        while (Clock::now() < deadline) {
            mpd_status* status = mpd_run_status(c);
            if (!status)
                break;
            unsigned running = mpd_status_get_update_id(status);
            mpd_status_free(status);
            // The status shows the job now running, or 0 for none. Having asked for job 3, a 3
            // means wait, while 0 or 4 means it is over.
            if (running == 0 || running > job) {
                ok = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    mpd_connection_free(c);
    return ok;
}

bool MpdServer::PlayAlone(const std::string& song)
{
    mpd_connection* c = mpd_connection_new(Socket().c_str(), 0, 5000);
    // Each step runs only if the one before it succeeded. Clearing first makes the song the only
    // one in the queue.
    const bool ok = c != nullptr && mpd_connection_get_error(c) == MPD_ERROR_SUCCESS &&
                    mpd_run_clear(c) && mpd_run_add(c, song.c_str()) && mpd_run_play(c);
    if (c != nullptr)
        mpd_connection_free(c);
    return ok;
}

// Writes paths and settings without contacting the server, so it works before Start too.
void MpdServer::PointStoreAtIt(Store& store, int timeout_seconds) const
{
    auto set = [&](std::string_view name, const std::string& value) {
        store.WriteValue(Root::LocalMachine, keys::kPlayer, name, value);
    };
    set(keys::player::kFolder, PlayerFolder());
    set(keys::player::kSocket, Socket());
    set(keys::player::kMusicdir, MusicFolder());
    set(keys::player::kProgram, MpdProgram());
    set(keys::player::kTimeout, std::to_string(timeout_seconds));
}

// Returns the path of the new file, or an empty text when sox fails. A name starting with "/" is
// used as it stands, others go below the music folder, where MPD lists them only after an update.
std::string MpdServer::MakeTone(const std::string& name, double seconds, const std::string& artist,
                                const std::string& title)
{
    std::string path = name[0] == '/' ? name : MusicFolder() + "/" + name;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // CD format: with low sample rates MPD's null output makes a change of song take seconds.
    std::vector<std::string> argv{SoxProgram(), "-n", "-r", "44100", "-c", "2"};
    if (!artist.empty())
        argv.insert(argv.end(), {"--comment", "ARTIST=" + artist});
    if (!title.empty())
        argv.insert(argv.end(), {"--comment", "TITLE=" + title});
    // Order matters to sox: format and comment options before the path describe the output file,
    // and the effect follows it.
    argv.insert(argv.end(), {path, "synth", std::to_string(seconds), "sine", "440"});
    if (!RunProgram(argv, 10))
        return "";
    return path;
}

} // namespace tessaril::testing
