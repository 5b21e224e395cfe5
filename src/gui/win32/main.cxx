// tessaril2 on Windows: the registry as the settings store (the user's tree, an older install's
// machine tree copied into it once), Winamp 2.x as the player through its window messages and
// found through its registration, the Win32 launcher and system services, the Windows clock,
// and the Qt windows (WindowedProgram), as on Linux.
//
// One program per store: a second start asks the running one, over a named pipe, to bring its
// window to the front and ends without opening the store or asking the player anything; where
// the running one cannot be reached it says that Tessaril is already running. The store is
// the user's one tree, and Winamp one window of the session, so the store's lock also keeps a
// second scheduler away from the player.
#include "gui/ProgramStart.hxx"
#include "gui/WindowedProgram.hxx"
#include "platform/win32/Win32Clock.hxx"
#include "platform/win32/Win32InstanceLock.hxx"
#include "platform/win32/Win32Launcher.hxx"
#include "platform/win32/Win32System.hxx"
#include "player/WinampPlayer.hxx"
#include "player/win32/Win32WindowMessages.hxx"
#include "store/PlayerFolder.hxx"
#include "store/RootKeys.hxx"
#include "store/win32/RegistryStore.hxx"

#include <QApplication>

#include <iostream>
#include <string>

using namespace tessaril;

int main(int argc, char** argv)
{
    if (const auto status = gui::ReadCommandLine(argc, argv, std::cout, std::cerr))
        return *status;
    const std::unique_ptr<QApplication> qt = gui::OpenDisplay(argc, argv);

    const std::string tree = "HKEY_CURRENT_USER\\" + std::string(keys::kTessaril);
    const std::string what = "store " + tree;
    const Win32InstanceLock::Result lock = Win32InstanceLock::Acquire(what);
    const QString meeting_point = QString::fromStdString(Win32InstanceLock::MeetingPoint(what));
    if (lock.taken_elsewhere)
        return gui::EndSecondStart(meeting_point, tree);

    RegistryStore store;
    Win32Clock clock;
    Win32Launcher launcher;
    Win32WindowMessages messages;
    WinampPlayer player(messages, launcher, [&store] { return PlayerFolder(store); });
    Win32System system;
    gui::WindowedProgram program(gui::PlatformParts{store, clock, player, system, launcher});

    std::string why;
    if (lock.lock && !program.ListenForSecondStarts(meeting_point, why))
        std::cerr << "tessaril2: a second start cannot reach this one: " << why << std::endl;
    return program.Run();
}
