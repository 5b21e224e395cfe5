// tessaril2 put together from what its platform gives (store, clock, player, system services,
// launcher) and the Qt parts it shares on every platform: the event loop, the screen, the views
// with their hooks, the message boxes and file dialogs, and the meeting point at which a
// second start asks it for its window. The platform's main() builds this and runs it.
//
// The event log's lines are also printed on standard output. GUI thread only; a QApplication
// must exist for its whole life.
#pragma once

#include "app/Application.hxx"
#include "rehearse/LiveRehearsal.hxx"

#include <functional>
#include <memory>
#include <string>

class QString;

namespace tessaril::gui
{

struct PlatformParts {
    Store& store;
    Clock& clock;
    Player& player;
    System& system;
    Launcher& launcher;
    // How "Rehearse today" reads the player's playlist as it stands (on the worker, through a
    // connection of its own); empty: the rehearsal starts from an empty player.
    std::function<rehearse::PlayerSource()> rehearsal_player = {};
};

class WindowedProgram
{
public:
    explicit WindowedProgram(PlatformParts parts);
    ~WindowedProgram();
    WindowedProgram(const WindowedProgram&) = delete;
    WindowedProgram& operator=(const WindowedProgram&) = delete;

    // Listens at name for a second start of the same store, which brings the window in use to
    // the front. False, with why, when it cannot; the program then runs without.
    bool ListenForSecondStarts(const QString& name, std::string& why);

    // Ends the program as closing the Jobs window ends it: for a stop signal. Asked for while
    // the startup runs, it is done as soon as the startup has finished.
    void Close();

    // The startup sequence inside the Qt loop, then the loop until the program has ended. The
    // exit status: 1 when the startup was aborted, else 0.
    int Run();

    Application& App();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace tessaril::gui
