// tessaril2, the program with its windows: the settings store at its default path, MPD as the
// player (started when none answers), the system clock, and the Qt event loop, dialogs, screen
// and views. It runs until the user quits or closes a main window; the player goes on playing.
//
// Without a display it says so in one line and points to the headless program. A store that
// exists but cannot be opened is reported and left as it is.
#include "app/Application.hxx"
#include "gui/ProgramIcon.hxx"
#include "gui/QtDialogs.hxx"
#include "gui/QtEventLoop.hxx"
#include "gui/QtFrontEnd.hxx"
#include "gui/QtScreen.hxx"
#include "gui/RehearsalThread.hxx"
#include "platform/posix/PosixLauncher.hxx"
#include "platform/posix/PosixSystem.hxx"
#include "platform/posix/SystemClock.hxx"
#include "player/mpd/MpdPlayer.hxx"
#include "store/SqliteStore.hxx"
#include "store/StoreLocation.hxx"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <iostream>
#include <string>

namespace
{

using namespace tessaril;

// Whether Qt said it could not reach the display, before it gave up.
bool g_display_unreachable = false;

// Until the display is open, Qt's complaints about it are kept back, and its fatal one (no
// display could be opened) becomes one line that says what to do instead.
void EarlyMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QStringLiteral("could not connect to display")))
        g_display_unreachable = true;
    if (type != QtFatalMsg)
        return;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool none =
        (display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0');
    std::string why;
    if (none)
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    else if (g_display_unreachable)
        why = std::string("the display ") + (display != nullptr && *display ? display : wayland) +
              " cannot be reached";
    else
        why = message.section(u'.', 0, 0).toStdString();
    std::cerr << "tessaril2: no display can be opened (" << why
              << "); on a machine without one, run the headless program tessaril instead"
              << std::endl;
    std::_Exit(1);
}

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

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(EarlyMessages);
    QApplication qt(argc, argv);
    qInstallMessageHandler(nullptr);
    QApplication::setApplicationName(QStringLiteral("Tessaril"));
    QApplication::setApplicationVersion(QStringLiteral(TESSARIL_VERSION));
    QApplication::setWindowIcon(gui::ProgramIcon());
    // The windows hide into the notification area, and a box may be the only window left
    // open: only the program's own quit and close end it.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::string store_path = DefaultStorePath();
    OpenedStore opened = SqliteStore::Open(store_path);
    if (!opened) {
        // Never replaced or repaired here: the file may hold a station's whole setup.
        std::cerr << "tessaril2: cannot open the settings store: " << opened.error << std::endl;
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Tessaril"),
                        QStringLiteral("Tessaril cannot open its settings store.\n\n%1")
                            .arg(QString::fromStdString(opened.error)),
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    SqliteStore& store = *opened.store;

    SystemClock clock;
    QtEventLoop loop;
    PosixLauncher launcher;
    MpdPlayer player(store, launcher);
    PosixSystem system;
    QtScreen screen;

    gui::QtFrontEnd::Options options;
    options.on_end = [] { QCoreApplication::exit(0); };
    options.on_log = [](const std::string& line) {
        if (!line.empty())
            std::cout << "log " << line << std::endl;
    };
    options.own_folder = [] { return QCoreApplication::applicationDirPath().toStdString(); };
    gui::QtFrontEnd front(std::move(options));
    QtDialogs dialogs([&front](std::string_view window) { return front.WindowWidget(window); });

    // "Rehearse today" runs on a worker thread, reading MPD through a connection of its own;
    // it outlives the program, which cancels what still runs as it goes.
    gui::RehearsalThread rehearsals(
        {store, clock, [&store] { return rehearse::MpdPlayerSource(store); }});

    Application app(
        Ports{store, clock, loop, dialogs, player, system, launcher, screen, nullptr, &rehearsals},
        front.Hooks());
    front.Attach(app, &loop);

    const std::string player_folder = player.PlayerFolder();
    if (!MakePlayerFolder(player_folder))
        std::cerr << "tessaril2: cannot create the player folder " << player_folder << std::endl;

    // The startup sequence runs inside the Qt loop, so that its waits are the loop's.
    bool aborted = false;
    QTimer::singleShot(0, &qt, [&] {
        if (app.Start() == StartupResult::Aborted)
            aborted = true;
    });
    const int status = QApplication::exec();
    front.Detach();
    return aborted ? 1 : status;
}
