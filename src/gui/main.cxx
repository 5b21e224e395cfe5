// tessaril2 on Linux: the settings store at its default path (an SQLite file), MPD as the
// player (started when none answers), the system clock, the POSIX launcher and system
// services, and the Qt windows (WindowedProgram). It runs until the user quits or closes a main
// window, or until SIGTERM or SIGINT, which end it as closing the Jobs window does (a second
// one ends it at once); the player goes on playing.
//
// One program per store and per player. A second start for the same store asks the running
// one to bring its window to the front and ends without opening the store or asking the
// player anything; where the running one cannot be reached it says that Tessaril is already
// running. A start for another store that names the same MPD is refused.
//
// Without a display it says so in one line and points to the headless program. A store that
// exists but cannot be opened is reported and left as it is.
#include "app/posix/InstanceClaims.hxx"
#include "gui/ProgramStart.hxx"
#include "gui/WindowedProgram.hxx"
#include "platform/posix/PosixLauncher.hxx"
#include "platform/posix/PosixSystem.hxx"
#include "platform/posix/SystemClock.hxx"
#include "player/mpd/MpdPlayer.hxx"
#include "store/SqliteStore.hxx"
#include "store/posix/WriteBehindStore.hxx"
#include "store/StoreLocation.hxx"
#ifdef TESSARIL_BENCHMARK_BUILD
#include "CountingVfs.hxx"
#include "engine/SchedulerTick.hxx"
#endif

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace
{

using namespace tessaril;

// Makes the player's folder when it is missing, each new level for its owner alone, as the
// player's own setup makes it: the event log lives there, and a first start that fails before
// the player is launched would otherwise lose its failure line.
bool MakePlayerFolder(const std::string& folder)
{
    const QString path = QDir::cleanPath(QString::fromStdString(folder));
    QStringList missing;
    for (QString at = path; !at.isEmpty() && !QDir(at).exists();) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    const auto owner_only = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString& level : missing)
        if (!QDir().mkdir(level, owner_only) && !QDir(level).exists())
            return false;
    return QDir(path).exists();
}

// SIGTERM and SIGINT reach the Qt loop through a pipe; the first of them ends the program as
// closing the Jobs window does, and puts the signal's default back, so a second one ends it at
// once.
int g_signal_pipe[2] = {-1, -1};

extern "C" void OnStopSignal(int signal_number)
{
    std::signal(signal_number, SIG_DFL);
    const char byte = 1;
    const ssize_t written = ::write(g_signal_pipe[1], &byte, 1);
    (void)written;
}

void EndOnStopSignals(gui::WindowedProgram& program, QObject* owner)
{
    if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [&program, notifier] {
        char byte = 0;
        while (::read(g_signal_pipe[0], &byte, 1) > 0) {
        }
        notifier->setEnabled(false);
        program.Close();
    });
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto status = gui::ReadCommandLine(argc, argv, std::cout, std::cerr))
        return *status;
    const std::unique_ptr<QApplication> qt = gui::OpenDisplay(argc, argv);
#ifdef TESSARIL_BENCHMARK_BUILD
    // The benchmarks' own build of this program (bench/), never tessaril2 itself: SQLite's
    // lock calls on the store are counted where the benchmark reads them.
    if (const char* counter_file = std::getenv("TESSARIL_BENCH_STORE_LOCKS"))
        if (auto* counter = bench::SharedCounter(counter_file))
            bench::InstallCountingVfs(*counter);
#endif

    const std::string store_path = DefaultStorePath();
    const InstanceClaim store_claim = ClaimStore(store_path);
    const QString meeting_point = QString::fromStdString(store_claim.place);
    if (store_claim.taken_elsewhere)
        return gui::EndSecondStart(meeting_point, store_path);
    if (!store_claim.lock) {
        // Without the lock a second start could not see this one: two schedulers on one store.
        const std::string message = NoLockMessage(store_claim.error);
        std::cerr << "tessaril2: " << message << std::endl;
        gui::ProgramBox(QMessageBox::Critical, QString::fromStdString(message));
        return 1;
    }

    OpenedStore opened = SqliteStore::Open(store_path);
    if (!opened) {
        // Never replaced or repaired here: the file may hold a station's whole setup.
        std::cerr << "tessaril2: cannot open the settings store: " << opened.error << std::endl;
        gui::ProgramBox(QMessageBox::Critical,
                        QStringLiteral("Tessaril cannot open its settings store.\n\n%1")
                            .arg(QString::fromStdString(opened.error)));
        return 1;
    }
    // A write that meets the store locked by another program is kept and written later, so
    // that the windows and the scheduler never wait on it.
    WriteBehindStore store(*opened.store);

    const InstanceClaim player_claim = ClaimPlayer(store);
    if (player_claim.taken_elsewhere) {
        const std::string message = PlayerTakenMessage(player_claim.place);
        std::cerr << "tessaril2: " << message << std::endl;
        gui::ProgramBox(QMessageBox::Critical, QString::fromStdString(message));
        return 1;
    }
    if (!player_claim.lock) {
        const std::string message = NoLockMessage(player_claim.error);
        std::cerr << "tessaril2: " << message << std::endl;
        gui::ProgramBox(QMessageBox::Critical, QString::fromStdString(message));
        return 1;
    }

    SystemClock clock;
    PosixLauncher launcher;
    MpdPlayer player(store, launcher);
    PosixSystem system;
    gui::WindowedProgram program(gui::PlatformParts{
        store, clock, player, system, launcher,
        [&store] { return rehearse::MpdPlayerSource(store); }});

#ifdef TESSARIL_BENCHMARK_BUILD
    // And the tick may run free of the wall clock's grid, to measure what the grid is worth.
    if (const char* tick = std::getenv("TESSARIL_BENCH_TICK");
        tick != nullptr && std::string_view(tick) == "free")
        program.App().Tick().SetFreeRunningTick(true);
#endif

    std::string why;
    if (!program.ListenForSecondStarts(meeting_point, why))
        std::cerr << "tessaril2: warning: a second start cannot reach this one: " << why
                  << std::endl;

    const std::string player_folder = player.PlayerFolder();
    if (!MakePlayerFolder(player_folder))
        std::cerr << "tessaril2: cannot create the player folder " << player_folder << std::endl;

    EndOnStopSignals(program, qt.get());
    const int status = program.Run();
    if (const std::string unwritten = store.WriteKeptChangesAtExit(); !unwritten.empty())
        std::cerr << "tessaril2: " << unwritten << std::endl;
    return status;
}
