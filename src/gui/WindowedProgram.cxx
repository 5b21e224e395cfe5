/*
 * Joins the platform's parts, the Qt event loop, the screen front end and the application into one
 * program and runs it. Run starts the application from inside Qt's loop and turns an aborted
 * startup into exit status 1. Close and a second start both act through the front end, and a close
 * asked for during startup is held back until startup is over.
 */
#include "gui/WindowedProgram.hxx"

#include "gui/InstanceMeeting.hxx"
#include "gui/QtDialogs.hxx"
#include "gui/QtEventLoop.hxx"
#include "gui/QtFrontEnd.hxx"
#include "gui/QtScreen.hxx"
#include "gui/RehearsalThread.hxx"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <iostream>

namespace tessaril::gui
{

namespace
{

QtFrontEnd::Options FrontEndOptions()
{
    QtFrontEnd::Options options;
    // Ends a running loop only, which is one more reason why Run calls Start from inside exec.
    options.on_end = [] { QCoreApplication::exit(0); };
    options.on_log = [](const std::string& line) {
        if (!line.empty())
            std::cout << "log " << line << std::endl;
    };
    // In the platform's own spelling: the folder goes into the start-with-the-system entry.
    options.own_folder = [] {
        return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString();
    };
    return options;
}

} // namespace

// The order of the members matters: they are built from top to bottom, and app is handed the loop,
// screen, dialogs and rehearsals above it. They go in reverse, so app is destroyed before what it
// was given.
struct WindowedProgram::Parts {
    explicit Parts(PlatformParts p)
        : front(FrontEndOptions()),
          dialogs([this](std::string_view window) { return front.WindowWidget(window); }),
          rehearsals({p.store, p.clock, p.rehearsal_player}),
          app(Ports{p.store, p.clock, loop, dialogs, p.player, p.system, p.launcher, screen,
                    nullptr, &rehearsals},
              front.Hooks()),
          meeting([this] { SecondStart(); })
    {
        front.Attach(app, &loop);
    }
    // Runs before any member is destroyed, so the front end lets go of app while app still exists.
    ~Parts() { front.Detach(); }

    void SecondStart()
    {
        std::cout << "second start: the window is brought to the front" << std::endl;
        front.BringToFront();
    }

    QtEventLoop loop;
    QtScreen screen;
    QtFrontEnd front;
    QtDialogs dialogs;
    // Outlives the program, which cancels what still runs as it ends.
    RehearsalThread rehearsals;
    Application app;
    InstanceMeeting meeting;
    bool starting = false;
    bool close_asked = false;
};

WindowedProgram::WindowedProgram(PlatformParts parts) : parts_(std::make_unique<Parts>(parts)) {}

// Defined here, where Parts is complete, as unique_ptr needs it to be for deleting.
WindowedProgram::~WindowedProgram() = default;

Application& WindowedProgram::App()
{
    return parts_->app;
}

bool WindowedProgram::ListenForSecondStarts(const QString& name, std::string& why)
{
    if (parts_->meeting.Listen(name))
        return true;
    why = parts_->meeting.ErrorText().toStdString();
    return false;
}

// Can be called while Start is still waiting in the loop. The request is then only noted, and
// several of them count as one; otherwise it takes the same route as the main window's close box.
void WindowedProgram::Close()
{
    if (parts_->starting) {
        parts_->close_asked = true;
        return;
    }
    parts_->front.Click("main", "close");
}

int WindowedProgram::Run()
{
    // The startup sequence runs inside the Qt loop, so that its waits are the loop's.
    bool aborted = false;
    // Capturing the local by reference works because Run stays in exec while the startup runs.
    QTimer::singleShot(0, qApp, [this, &aborted] {
        parts_->starting = true;
        aborted = parts_->app.Start() == StartupResult::Aborted;
        // Cleared before the check below, or Close would merely note the request again and the
        // program would stay open.
        parts_->starting = false;
        if (parts_->close_asked && !aborted)
            Close();
    });
    const int status = QApplication::exec();
    return aborted ? 1 : status;
}

} // namespace tessaril::gui
