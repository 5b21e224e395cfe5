// Starting and ending the program: the startup sequence run by the startup window ("splash"),
// the quit command, closing a main window, and giving the player back its saved playlist.
//
// What the composition root owns and this sequence only asks for (loading the three main
// windows, the tick period, showing and hiding windows, the notification-area icon, ending the
// process) comes in as hooks; a hook left empty does nothing. User-interface thread only; the
// pauses process events, so scheduler passes run inside them once the Jobs window is loaded.
#pragma once

#include "base/CommandLine.hxx"
#include "log/EventLog.hxx"
#include "platform/Dialogs.hxx"
#include "platform/EventLoop.hxx"
#include "player/Player.hxx"
#include "player/PlayerSetup.hxx"
#include "store/Store.hxx"
#include "windowstate/MainWindows.hxx"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tessaril
{

class LiveFeed;
class NextItem;

inline constexpr std::string_view kProgramVersion = kVersion;
inline constexpr std::string_view kReleaseDate = "May 16-th, 2010";

struct StartupHooks {
    // The folder the program file lies in, without a trailing separator.
    std::function<std::string()> own_folder;
    // Loads the Jobs, Jingles and Heavy Rotation windows, in this order, each by its own load
    // (placement, switches, lists, today's job plan). Loading the Jobs window starts Timer1.
    std::function<void()> load_main_windows;
    // The scheduler tick's low-CPU period (500 ms) on or off.
    std::function<void(bool low_cpu)> set_low_cpu;
    // Shows or hides a window by its name: "splash", "main", "jingles", "hvr", "qlist".
    std::function<void(std::string_view window)> show_window;
    std::function<void(std::string_view window)> hide_window;
    // Redraws the startup window now (each step of the bar, and where the sequence asks).
    std::function<void()> repaint_splash;
    // The notification-area icon.
    std::function<void()> add_tray_icon;
    std::function<void()> remove_tray_icon;
    // Ends the program at once: no window's closing handling runs after this.
    std::function<void()> end_program;
};

enum class StartupResult {
    // The sequence ran to its end; the scheduler runs.
    Started,
    // The player could not be prepared: the message was shown, the failure logged, and
    // end_program called. Nothing else was loaded.
    Aborted,
};

class Startup final : public StartupProgress
{
public:
    Startup(Store& store, EventLoop& loop, Dialogs& dialogs, Player& player, MainWindows& windows,
            EventLog& log, NextItem& next_item, LiveFeed& live_feed, StartupHooks hooks);
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // The whole startup sequence, from the version labels to closing the startup window.
    StartupResult Run();

    // The program's registered folder, with a trailing separator (after Run).
    const std::string& ProgramFolder() const { return program_folder_; }

    // StartupProgress, on the startup window's list and bar. The bar grows one twip at a time,
    // pausing 2 ms after every 70 twips unless quickstart is on.
    void AddLine(std::string_view line) override;
    void AdvanceProgress(std::int16_t percent) override;
    void Repaint() override;

    // The "&Quit" items of the three main windows and "E&xit" of the notification menu: asks,
    // and on Yes ends live feed, gives the player its playlist back when an insert is under way,
    // removes the icon, logs the exit and ends the program. False when the user said No.
    bool QuitCommand();

    // The Jobs window's close control: the quit steps without the question, plus the window's
    // place stored.
    void CloseJobsWindow();

    // The Jingles or Heavy Rotation window's close control: place stored, icon removed, the
    // exit logged, the program ended; no question, no playlist.
    void CloseRotationWindow(RotationKind kind);

    // "Tessaril Exit" with OK, when logevents or logsongs asks for it, once in a run: every end
    // the program makes itself logs it, so a log whose last run has no exit line tells of a
    // crash or a kill.
    void LogExit();

private:
    void RegisterProgramFolder();
    // A run that ended in the middle of an insert or a cue wait left the player on the item
    // alone: its saved playlist is given back, and the event log says so.
    void GiveBackInterruptedPlaylist();
    // The program ends in order: what it does with an insert under way is its own choice, and
    // nothing is left for the next start to give back.
    void EndProgram();
    // Closing with an insert under way: the saved playlist goes back, and play goes on where
    // the insert would have let it.
    void GiveBackOnClosing();
    void ApplyStoredOptions();
    void RestoreRotationBoxes();
    void ShowFirstWindow();
    void WriteWindowPlace(const WindowGeometry& geometry);
    void EndLiveFeedIfOn();
    bool LogStartOrExit();
    void Call(const std::function<void()>& hook);
    void Call(const std::function<void(std::string_view)>& hook, std::string_view window);

    Store& store_;
    EventLoop& loop_;
    Dialogs& dialogs_;
    Player& player_;
    MainWindows& windows_;
    EventLog& log_;
    NextItem& next_item_;
    LiveFeed& live_feed_;
    StartupHooks hooks_;
    std::string program_folder_;
    bool quickstart_ = false;
    bool exit_logged_ = false;
};

// While the player reports entries: clear, 10 ms; then 100 ms and the saved winamp.m3u added
// back. A player that cannot tell its length (-1) or has none is not waited on.
void RestorePlayerPlaylist(Player& player, EventLoop& loop);
// The same with the saved entries in another playlist file.
void RestorePlayerPlaylist(Player& player, EventLoop& loop, const std::string& playlist_file);

} // namespace tessaril
