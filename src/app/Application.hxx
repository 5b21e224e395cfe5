// The composition root: the one place that says who owns what. Given the ports of a platform
// (store, clock, event loop, dialogs, player, system, launcher, screen) it builds every module
// of the program and wires them together: the window states, the job calendar, the switches,
// the live feed, the event log, the rotation's next items, list files and inserts, job
// execution and job files, the scheduler tick with its hooks, the now-playing monitor, the
// watchdogs and their timers, and the startup sequence.
//
// The front end (the Qt views, the headless program, tessaril-sim) owns the ports and this
// object, and forwards the user's events through the routing below (Click, Select, ...), so
// that every front end reaches the same handlers by the same window and control names.
//
// Modules are members, built in the order they are declared and destroyed in reverse, so every
// reference a module holds outlives it. User-interface thread only.
#pragma once

#include "app/Startup.hxx"
#include "events/ProgramEvents.hxx"
#include "platform/Clock.hxx"
#include "platform/Dialogs.hxx"
#include "platform/EventLoop.hxx"
#include "platform/Launcher.hxx"
#include "platform/Screen.hxx"
#include "platform/System.hxx"
#include "player/Player.hxx"
#include "store/Store.hxx"
#include "windows/WindowModel.hxx"
#include "windowstate/MainWindows.hxx"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

class EditFileWindow;
class EventLog;
class InsertPlayback;
class JobCalendar;
class JobExecution;
class JobFiles;
class JobsWindowModels;
class ListFiles;
class LiveFeed;
class LogViewer;
class MainNavigation;
class MediaDialogs;
class Monitor;
class NextItem;
class QuickListsWindow;
class RandomNumbers;
class RehearsalRunner;
class RehearseWindow;
class RotationCommands;
class Scheduler;
class Switches;
class Watchdogs;

// What the platform gives the program. All must outlive the Application.
struct Ports {
    Store& store;
    Clock& clock;
    EventLoop& loop;
    Dialogs& dialogs;
    Player& player;
    System& system;
    Launcher& launcher;
    Screen& screen;
    // Draws the rotation lists' random choices; nullptr: a source seeded from the system.
    RandomNumbers* random = nullptr;
    // Rehearses the rest of today for the "Rehearse today" window, off the scheduler's way;
    // nullptr: this program cannot (the window says so).
    RehearsalRunner* rehearsals = nullptr;
};

// What the front end does on the program's behalf. Any hook may be left empty.
struct FrontEnd {
    // The folder the program file lies in, without a trailing separator.
    std::function<std::string()> own_folder;
    // Shows or hides a window by its name ("splash", "main", "jingles", "hvr", "qlist"). A
    // window is shown as its geometry says: minimized to the task bar, maximized or normal.
    std::function<void(std::string_view window)> show_window;
    std::function<void(std::string_view window)> hide_window;
    // Minimizes a shown window to the task bar; its geometry already says so.
    std::function<void(std::string_view window)> minimize_window;
    std::function<void()> repaint_splash;
    std::function<void()> add_tray_icon;
    std::function<void()> remove_tray_icon;
    // Pops the notification menu ("tray") up at the icon, as its right click asks.
    std::function<void()> popup_tray_menu;
    // Whether the desktop has a notification area; empty: it has. Without one, minimizing to
    // the tray minimizes to the task bar instead.
    std::function<bool()> tray_available;
    // The program ends: called once; the front end destroys the Application after the event
    // being handled has returned, and no timer of it fires any more.
    std::function<void()> end_program;
    // Every line the event log has just written, as it stands in the file, once each; "" once
    // when an event's line could not be written (it is kept and comes later).
    std::function<void(const std::string& line)> log_written;
};

class Application
{
public:
    Application(Ports ports, FrontEnd front_end);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The startup sequence, from the startup window to the first main window shown.
    StartupResult Start();
    // True once end_program has been called.
    bool Ended() const { return ended_; }

    // Another start of the program, for the same store, asks for this one's window: the main
    // window in use comes to the front (the front end's show_window), brought back from the
    // notification area or the task bar first. While the startup runs, the startup window
    // comes to the front instead; after the end, nothing happens.
    void BringToFront();

    // A window's state by its name: "main", "jingles", "hvr", "tray", "splash" or one of the
    // window models; nullptr for any other name.
    WindowState* FindWindow(std::string_view window);

    // --- The user's events, routed to the handlers by window and control name (or caption).

    // A click on a button, check box (which it toggles first), option button or menu item.
    // control "close" is the window's close box, "minimize" and "maximize" its other boxes,
    // "restore" its coming back from the task bar or from maximized; on "tray", "dblclick" and
    // "rclick" are the icon's events.
    RouteResult Click(std::string_view window, std::string_view control);
    // Selects those lines of a list (none when empty); the last one becomes the current line.
    RouteResult Select(std::string_view window, std::string_view control,
                       const std::vector<int>& lines);
    RouteResult DoubleClick(std::string_view window, std::string_view control, int line);
    // Replaces the text of an entry box, with its change handling.
    RouteResult Type(std::string_view window, std::string_view control, std::string_view text);
    // Sets a date picker ("05 March 2010") or a time picker ("08:00:00").
    RouteResult Pick(std::string_view window, std::string_view control, std::string_view value);
    // The user moved or resized a window (twips): the window keeps what its rules allow (a
    // main window its fixed size, a resizable one its smallest size).
    RouteResult Place(std::string_view window, double left, double top, double width,
                      double height);

    // Where a window stands and how big it is; nullptr for a window without a place.
    WindowGeometry* FindGeometry(std::string_view window);

    // --- The modules, for front ends and tests.
    MainWindows& Windows() { return windows_; }
    EventLog& Log() { return *log_; }
    JobCalendar& Calendar() { return *calendar_; }
    Scheduler& Tick() { return *scheduler_; }
    LiveFeed& Feed() { return *live_feed_; }
    NextItem& Next() { return *next_item_; }
    InsertPlayback& Inserts() { return *inserts_; }
    JobExecution& Jobs() { return *job_execution_; }
    Startup& StartupSequence() { return *startup_; }
    Watchdogs& Watch() { return *watchdogs_; }
    Monitor& NowPlaying() { return *monitor_; }
    // What the program does, told as it happens (see ProgramEvents.hxx).
    ProgramEvents& Events() { return events_; }

    // The event log file: tessaril.log in the player's folder.
    std::string LogPath();

private:
    struct Routes;

    // A window model takes the user's events by its name, and the front end follows its
    // shown state.
    void RegisterModel(WindowModel& model);
    WindowModel* FindModel(std::string_view window);
    // The front end shows or hides a window as its state says.
    void FollowShown(WindowState& window);
    void ShowWindow(std::string_view window, bool shown);
    void LoadMainWindows();
    void LoadRotationWindow(RotationKind kind);
    void PlaceRotationWindow(RotationWindowState& window);
    void EndProgram();
    void LogWritten();
    void BuildRoutes();
    // The Jobs window's job commands and the windows they open (JobsWindowRoutes.cxx).
    void BuildJobsWindowModels();
    void AddJobsWindowRoutes();
    // The rotation windows' item commands, and the navigation, tray and window-menu commands
    // of the three main windows, each group from a file of its own.
    void BuildRotationRoutes();
    void BuildTrayRoutes();
    // The "Rehearse today" window and the Jobs window's item that opens it.
    void BuildRehearseWindow();

    Ports ports_;
    FrontEnd front_end_;
    bool ended_ = false;
    bool started_ = false;

    // The window states come first: every module writes them.
    MainWindows windows_;
    // Before the modules that tell it, so that it outlives them.
    ProgramEvents events_;
    std::unique_ptr<RandomNumbers> own_random_;
    std::unique_ptr<NextItem> next_item_;
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<JobCalendar> calendar_;
    std::unique_ptr<Switches> switches_;
    std::unique_ptr<LiveFeed> live_feed_;
    std::unique_ptr<ListFiles> list_files_;
    std::unique_ptr<InsertPlayback> inserts_;
    // Owns timersilen, timerstartwinamp and tmrshutdown; job execution starts the last.
    std::unique_ptr<Watchdogs> watchdogs_;
    std::unique_ptr<JobExecution> job_execution_;
    std::unique_ptr<JobFiles> job_files_;
    std::unique_ptr<Monitor> monitor_;
    // Owns Timer1; its pass calls the monitor and the watchdogs through hooks.
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<Startup> startup_;
    std::unique_ptr<JobsWindowModels> job_windows_;
    // The rotation windows' commands with their edit-file window, navigation and the tray, the
    // QuickLists window and the log viewer.
    // The song and playlist dialogs every window shares.
    std::unique_ptr<MediaDialogs> media_dialogs_;
    std::unique_ptr<EditFileWindow> edit_file_;
    std::unique_ptr<RotationCommands> rotation_commands_;
    std::unique_ptr<MainNavigation> navigation_;
    std::unique_ptr<QuickListsWindow> quicklists_;
    std::unique_ptr<LogViewer> log_viewer_;
    std::unique_ptr<RehearseWindow> rehearse_;
    std::unique_ptr<Routes> routes_;
    std::vector<WindowModel*> models_;
    // Writes the changes the store kept because another program held it, once a second.
    std::unique_ptr<Timer> kept_changes_timer_;
};

} // namespace tessaril
