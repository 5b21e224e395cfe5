// tessaril, the program without windows: the default settings store, MPD as the player (started
// when none answers), the system clock and a live event loop. Message boxes are written to
// standard error and answered at once (OK, or No to a question), so nothing waits for a user who
// is not there. It runs until the program ends itself or until SIGINT or SIGTERM, which end it
// as closing the Jobs window does (the player's playlist given back when an insert is under
// way, "Tessaril Exit" logged); a second signal ends it at once. It prints what it does.
//
// One program per store and per player: a start that finds either taken says so and ends
// without touching the store or the player.
#include "app/Application.hxx"
#include "app/posix/InstanceClaims.hxx"
#include "base/CommandLine.hxx"
#include "platform/Screen.hxx"
#include "platform/posix/PosixEventLoop.hxx"
#include "platform/posix/PosixLauncher.hxx"
#include "platform/posix/PosixSystem.hxx"
#include "platform/posix/SystemClock.hxx"
#include "player/mpd/MpdPlayer.hxx"
#include "store/SqliteStore.hxx"
#include "store/posix/WriteBehindStore.hxx"
#include "store/StoreLocation.hxx"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace tessaril;

PosixEventLoop* g_loop = nullptr;

constexpr CommandLineText kCommandLine{"tessaril", "usage: tessaril [--help | --version]\n",
                                       R"(
Runs Tessaril's scheduler without windows, for a machine without a display: it opens the
settings store ($XDG_CONFIG_HOME/tessaril/store.db), finds or starts its own MPD, runs the
schedule and prints the event log's lines and a status line a second. SIGINT or SIGTERM
(Ctrl+C) ends it as closing the Jobs window does; the player goes on playing. Only one
Tessaril runs for a store, and one for a player.
)"};

extern "C" void OnStopSignal(int signal_number)
{
    // A second signal of this kind ends the program the default way.
    std::signal(signal_number, SIG_DFL);
    if (g_loop != nullptr)
        g_loop->Stop();
}

// Boxes go to standard error; nobody is there to click, so the safe answer is given: OK, or
// No to a question (which never quits, deletes or overwrites anything).
class ConsoleDialogs final : public Dialogs
{
public:
    BoxAnswer MessageBox(const std::string& text, const std::string& title, BoxIcon icon,
                         BoxButtons buttons) override
    {
        const bool question = buttons == BoxButtons::YesNo;
        const BoxAnswer answer = question ? BoxAnswer::No : BoxAnswer::Ok;
        std::cerr << "box \"" << title << "\" \"" << text << "\" " << BoxIconName(icon) << ' '
                  << BoxButtonsName(buttons) << " -> " << BoxAnswerName(answer) << std::endl;
        return answer;
    }

    std::string ChooseFile(const std::string&, FileMode, const std::string& title,
                           const std::string&, const FileFilter&, const std::string&,
                           const std::string&) override
    {
        std::cerr << "dialog \"" << title << "\" -> \"\" (no user to choose)" << std::endl;
        return "";
    }
};

std::string OwnFolder()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !exe.has_parent_path())
        return std::filesystem::current_path(error).string();
    return exe.parent_path().string();
}

// The lines of the Jobs window worth watching, one text.
std::string StatusText(MainWindows& windows)
{
    const JobsWindowState& jobs = windows.jobs;
    std::string text = jobs.lbltime.Text() + " | " + jobs.lblplay.Text() + " | " +
                       jobs.lblpos.Text() + " | " + jobs.lbljobstatus.Text();
    if (!jobs.lblcountdown.Text().empty())
        text += " | " + jobs.lblcountdown.Text();
    if (!jobs.lblothertimers.Text().empty())
        text += " | " + jobs.lblothertimers.Text();
    if (jobs.lbltimer.Visible() && !jobs.lbltimer.Text().empty())
        text += " | " + jobs.lbltimer.Text();
    return text;
}

// Makes the player's folder (mode 0700, as the player's own setup does) when it is missing.
// The event log lives there; on a fresh machine it appears only when the player is first
// launched, so a start that fails before that would lose its failure line.
bool MakeFolder(const std::string& folder)
{
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {
    };
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (const auto status = StandardOption(argv[i], kCommandLine, std::cout))
            return *status;
        return RefuseArgument(argv[i], kCommandLine, std::cerr);
    }

    const std::string store_path = DefaultStorePath();
    const InstanceClaim store_claim = ClaimStore(store_path);
    if (store_claim.taken_elsewhere) {
        // It has no window to bring forward: the one already running goes on alone.
        std::cerr << "tessaril: " << kAlreadyRunning << " Another instance runs for the store "
                  << store_path << "; this one ends here." << std::endl;
        return 1;
    }
    if (!store_claim.lock) {
        // Without the lock a second start could not see this one: two schedulers on one store.
        std::cerr << "tessaril: " << NoLockMessage(store_claim.error) << std::endl;
        return 1;
    }
    OpenedStore opened = SqliteStore::Open(store_path);
    if (!opened) {
        // Never replaced or repaired here: the file may hold a station's whole setup.
        std::cerr << "tessaril: cannot open the settings store: " << opened.error << std::endl;
        return 1;
    }
    // A write that meets the store locked by another program is kept and written later, so
    // that the scheduler never waits on it.
    WriteBehindStore store(*opened.store);
    const InstanceClaim player_claim = ClaimPlayer(store);
    if (player_claim.taken_elsewhere) {
        std::cerr << "tessaril: " << PlayerTakenMessage(player_claim.place) << std::endl;
        return 1;
    }
    if (!player_claim.lock) {
        std::cerr << "tessaril: " << NoLockMessage(player_claim.error) << std::endl;
        return 1;
    }
    std::cout << "store " << store_path << std::endl;

    SystemClock clock;
    PosixEventLoop loop;
    PosixLauncher launcher;
    MpdPlayer player(store, launcher);
    ConsoleDialogs dialogs;
    PosixSystem system;
    FixedScreen screen;

    const bool terminal = isatty(STDOUT_FILENO) == 1;
    bool ended = false;
    Application* application = nullptr;
    // The startup list's new lines, printed as they come.
    std::size_t splash_lines_shown = 0;
    auto show_splash_lines = [&] {
        if (application == nullptr)
            return;
        const auto& lines = application->Windows().splash.List1.Lines();
        for (; splash_lines_shown < lines.size(); ++splash_lines_shown)
            std::cout << "splash " << lines[splash_lines_shown] << std::endl;
    };

    FrontEnd front;
    front.own_folder = OwnFolder;
    front.show_window = [](std::string_view w) { std::cout << "show " << w << std::endl; };
    front.hide_window = [](std::string_view w) { std::cout << "hide " << w << std::endl; };
    front.repaint_splash = show_splash_lines;
    front.add_tray_icon = [] { std::cout << "tray icon added" << std::endl; };
    front.remove_tray_icon = [] { std::cout << "tray icon removed" << std::endl; };
    front.end_program = [&] {
        ended = true;
        std::cout << "exit" << std::endl;
        loop.Stop();
    };
    // An empty last line: the log file could not be written.
    front.log_written = [](const std::string& line) {
        if (!line.empty())
            std::cout << "log " << line << std::endl;
    };

    Application app(Ports{store, clock, loop, dialogs, player, system, launcher, screen},
                    std::move(front));

    g_loop = &loop;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    const std::string player_folder = player.PlayerFolder();
    std::cout << "player folder " << player_folder << std::endl;
    if (!MakeFolder(player_folder))
        std::cerr << "tessaril: cannot create the player folder " << player_folder << ": "
                  << std::strerror(errno) << std::endl;
    application = &app;
    const StartupResult started = app.Start();
    show_splash_lines();
    // Changes kept for a busy store are written before the end, or the end says so.
    auto write_kept_changes = [&store] {
        if (const std::string unwritten = store.WriteKeptChangesAtExit(); !unwritten.empty())
            std::cerr << "tessaril: " << unwritten << std::endl;
    };
    if (started == StartupResult::Aborted) {
        g_loop = nullptr;
        write_kept_changes();
        return 1;
    }

    // Once a second: the status lines, each second on a terminal, else only when they change.
    std::string last_status;
    auto status_timer = loop.CreateTimer([&] {
        const std::string status = StatusText(app.Windows());
        if (terminal || status != last_status)
            std::cout << "status " << status << std::endl;
        last_status = status;
    });
    status_timer->SetInterval(1000);
    status_timer->Start();

    if (!ended)
        loop.Run();
    status_timer->Stop();
    if (!ended) {
        // Stopped by a signal: ended as the Jobs window's close control ends it, so that an
        // insert under way gives the player its playlist back. Its pauses still run timers.
        std::cout << "stopped by signal; the player goes on playing" << std::endl;
        app.Click("main", "close");
    }
    g_loop = nullptr;
    write_kept_changes();
    return 0;
}
