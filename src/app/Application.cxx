/*
 * Wires the whole program together and takes the events of its windows. The constructor builds the
 * parts on the given ports, in an order where each part finds the ones it refers to, and joins the
 * rest through callbacks and hooks. Events arrive by window and control name: a window model
 * handles its own, while the other windows go through a table of routes that BuildRoutes starts
 * filling. In both cases the answer is a RouteResult. The window states in windows_ are shared by
 * nearly all parts, and their shown observers pass showing and hiding on to the front end. Start
 * comes after construction, and EndProgram acts once.
 */
#include "app/Application.hxx"

#include "app/Routes.hxx"

#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "engine/JobCalendar.hxx"
#include "engine/Monitor.hxx"
#include "engine/SchedulerTick.hxx"
#include "engine/Watchdogs.hxx"
#include "jobs/JobExecution.hxx"
#include "jobs/JobFiles.hxx"
#include "jobs/LiveFeed.hxx"
#include "jobs/Switches.hxx"
#include "log/EventLog.hxx"
#include "rotation/InsertPlayback.hxx"
#include "rotation/ListFiles.hxx"
#include "rotation/NextItem.hxx"
#include "rotation/RotationDisplay.hxx"
#include "rotation/RotationOptions.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"
#include "windows/EditFileWindow.hxx"
#include "windows/JobsWindowModels.hxx"
#include "windows/LogViewer.hxx"
#include "windows/MainNavigation.hxx"
#include "windows/MediaDialogs.hxx"
#include "windows/QuickListsWindow.hxx"
#include "windows/RehearseWindow.hxx"
#include "windows/RotationCommands.hxx"

#include <utility>

namespace tessaril
{

namespace
{

constexpr Root kLm = Root::LocalMachine;

// The notification menu is also known by the name of its menu, mnutray.
std::string_view WindowName(std::string_view window)
{
    return EqualsIgnoreCase(window, "mnutray") ? std::string_view("tray") : window;
}

} // namespace

namespace
{

// Looks up an action in two passes: first by the name the entry was registered under, then by the
// control itself. The second pass lets an event that uses a caption reach an action registered
// under a control name, or the other way round. The result points into the given entries, so it
// holds only while that vector is unchanged; null means no action.
const std::function<void()>* FindAction(const std::vector<RouteEntry>& entries, WindowState& state,
                                        std::string_view control)
{
    for (const auto& e : entries)
        if (EqualsIgnoreCase(e.control, control))
            return &e.action;
    // By caption: the control the caption names, under its registered name.
    const Control* target = state.Find(control);
    if (target == nullptr)
        return nullptr;
    // Compares control objects, not texts: both names are resolved in the same window state, and a
    // match means they name one control.
    for (const auto& e : entries)
        if (state.Find(e.control) == target)
            return &e.action;
    return nullptr;
}

} // namespace

// Many callbacks below capture this and reach for members that are made further down, such as
// startup_ and navigation_. They look the member up when called, so none of them may run before
// the constructor has finished. References passed straight to a constructor are different: those
// members must already exist at that point.
Application::Application(Ports ports, FrontEnd front_end)
    : ports_(ports), front_end_(std::move(front_end))
{
    Store& store = ports_.store;
    Clock& clock = ports_.clock;
    EventLoop& loop = ports_.loop;
    Dialogs& dialogs = ports_.dialogs;
    Player& player = ports_.player;
    // Passed on as a question, not as a text, so the player is asked for its folder when a part
    // needs it.
    auto player_folder = [&player] { return player.PlayerFolder(); };

    RandomNumbers* random = ports_.random;
    // A generator is made here only when the caller brings none; own_random_ then owns it for as
    // long as the application lives.
    if (random == nullptr) {
        own_random_ = std::make_unique<RandomNumbers>();
        random = own_random_.get();
    }
    // Made first because the switches, list files, inserts, job execution, scheduler, startup and
    // rotation commands are all handed a reference to it.
    next_item_ = std::make_unique<NextItem>(store, clock, windows_, *random);
    log_ = std::make_unique<EventLog>(
        store, clock, [this] { return LogPath(); }, [this] { LogWritten(); });
    calendar_ = std::make_unique<JobCalendar>(store, clock, windows_, ports_.screen);
    switches_ = std::make_unique<Switches>(store, windows_, *next_item_, dialogs);
    live_feed_ =
        std::make_unique<LiveFeed>(store, windows_, *switches_, player, loop, player_folder);
    list_files_ = std::make_unique<ListFiles>(store, dialogs, windows_, *next_item_);
    inserts_ = std::make_unique<InsertPlayback>(store, loop, player, dialogs, windows_, *next_item_,
                                                player_folder);
    // The callback uses startup_, which is made much later. It logs the exit before ending the
    // program, since EndProgram itself writes no log line.
    watchdogs_ = std::make_unique<Watchdogs>(store, loop, player, windows_, ports_.system, [this] {
        // A shutdown job ends the program in order.
        startup_->LogExit();
        EndProgram();
    });
    // Takes the shutdown timer from the watchdogs, so they have to be built before it.
    job_execution_ = std::make_unique<JobExecution>(store, clock, loop, player, windows_, dialogs,
                                                    *switches_, *live_feed_, *next_item_,
                                                    *list_files_, watchdogs_->tmrshutdown());
    job_execution_->SetEventLog(*log_);
    job_files_ = std::make_unique<JobFiles>(store, clock, dialogs, windows_);
    monitor_ = std::make_unique<Monitor>(clock, player, windows_, *live_feed_, *log_, *watchdogs_);

    // The scheduler reaches the watchdogs, the monitor and the job execution through these hooks,
    // and gets RunJob as a function of its own.
    SchedulerHooks hooks;
    hooks.shutdown_running = [this] { return watchdogs_->ShutdownCountdownRunning(); };
    hooks.clock_and_date = [this] { monitor_->ClockAndDate(); };
    hooks.monitor = [this] { monitor_->NowPlayingMonitor(); };
    hooks.job_failure = [this] { return job_execution_->Failure(); };
    scheduler_ = std::make_unique<Scheduler>(
        store, clock, loop, player, windows_, *calendar_, *next_item_, *inserts_, *log_,
        [this](int n, bool file_task_done) { return job_execution_->RunJob(n, file_task_done); },
        std::move(hooks));

    // Set afterwards because the watchdogs are older than the scheduler: they are built first and
    // cannot take it in their constructor.
    watchdogs_->SetSchedulerWaiting([this] { return scheduler_->InPass(); });
    live_feed_->SetEvents(&events_);
    watchdogs_->SetEvents(&events_);
    job_execution_->SetEvents(&events_);
    monitor_->SetEvents(&events_);
    scheduler_->SetEvents(&events_);

    // Ties the timer controls of the Jobs window to the real timers that the scheduler and the
    // watchdogs own. The destructor undoes these four bindings, so a timer bound here must also be
    // added there.
    windows_.jobs.Timer1.Bind(&scheduler_->Timer1());
    windows_.jobs.timersilen.Bind(&watchdogs_->timersilen());
    windows_.jobs.timerstartwinamp.Bind(&watchdogs_->timerstartwinamp());
    windows_.jobs.tmrshutdown.Bind(&watchdogs_->tmrshutdown());

    // Startup drives the windows and the end of the program through these hooks alone. They go
    // through ShowWindow and EndProgram, so showing, hiding and ending follow the same rules as
    // everywhere else in this class.
    StartupHooks startup_hooks;
    startup_hooks.own_folder = front_end_.own_folder;
    startup_hooks.load_main_windows = [this] { LoadMainWindows(); };
    startup_hooks.set_low_cpu = [this](bool low_cpu) { scheduler_->SetLowCpu(low_cpu); };
    startup_hooks.show_window = [this](std::string_view w) { ShowWindow(w, true); };
    startup_hooks.hide_window = [this](std::string_view w) { ShowWindow(w, false); };
    startup_hooks.repaint_splash = front_end_.repaint_splash;
    startup_hooks.add_tray_icon = [this] { navigation_->StartInTray(); };
    startup_hooks.remove_tray_icon = [this] { windows_.tray.SetShown(false); };
    startup_hooks.end_program = [this] { EndProgram(); };
    startup_ = std::make_unique<Startup>(store, loop, dialogs, player, windows_, *log_, *next_item_,
                                         *live_feed_, std::move(startup_hooks));

    // Shared by the file editor, the rotation commands and the QuickLists window, so it is made
    // before all three.
    media_dialogs_ = std::make_unique<MediaDialogs>(dialogs, &player);
    edit_file_ = std::make_unique<EditFileWindow>(store, dialogs, windows_);
    edit_file_->UseMediaDialogs(*media_dialogs_);
    rotation_commands_ =
        std::make_unique<RotationCommands>(store, dialogs, windows_, *next_item_, *edit_file_);
    rotation_commands_->UseMediaDialogs(*media_dialogs_);
    NavigationHooks navigation_hooks;
    navigation_hooks.tray_available = front_end_.tray_available;
    navigation_hooks.minimize_window = front_end_.minimize_window;
    navigation_hooks.popup_tray_menu = front_end_.popup_tray_menu;
    navigation_ = std::make_unique<MainNavigation>(store, windows_, std::move(navigation_hooks));
    quicklists_ = std::make_unique<QuickListsWindow>(store, dialogs, player, loop, windows_);
    quicklists_->UseMediaDialogs(*media_dialogs_);
    log_viewer_ = std::make_unique<LogViewer>(
        store, dialogs, ports_.system, windows_, player.Names(), [this] { return LogPath(); },
        player_folder);
    for (WindowModel* model : std::initializer_list<WindowModel*>{
             edit_file_.get(), quicklists_.get(), log_viewer_.get()})
        RegisterModel(*model);

    // These are plain window states, not models, so RegisterModel does not cover them. The tray is
    // left out because its observer calls the icon hooks instead of the show and hide hooks.
    for (WindowState* w : std::initializer_list<WindowState*>{&windows_.jobs, &windows_.jingles,
                                                               &windows_.hvr, &windows_.splash})
        FollowShown(*w);
    BuildJobsWindowModels();
    windows_.tray.SetShownObserver([this](WindowState& tray) {
        const auto& hook = tray.Shown() ? front_end_.add_tray_icon : front_end_.remove_tray_icon;
        if (hook)
            hook();
    });

    BuildRoutes();
    BuildRehearseWindow();

    // Writes the store's kept changes at a steady interval from here on, whether or not Start has
    // been called.
    kept_changes_timer_ = loop.CreateTimer([this] { ports_.store.WriteKeptChanges(); });
    kept_changes_timer_->SetInterval(1000);
    kept_changes_timer_->Start();
}

Application::~Application()
{
    // The window states outlive the timers they mirror.
    for (TimerControl* timer : {&windows_.jobs.Timer1, &windows_.jobs.timersilen,
                                &windows_.jobs.timerstartwinamp, &windows_.jobs.tmrshutdown})
        timer->Bind(nullptr);
}

// started_ stays false while startup is still running, and also when it ends with any other
// result. BringToFront depends on that to tell the splash from the main windows.
StartupResult Application::Start()
{
    const StartupResult result = startup_->Run();
    started_ = result == StartupResult::Started;
    return result;
}

void Application::BringToFront()
{
    if (ended_ || !front_end_.show_window)
        return;
    // Before startup is through, the splash is the one window that may come forward, and only if
    // it is showing. Otherwise the request is dropped.
    if (!started_) {
        if (windows_.splash.Shown())
            front_end_.show_window(windows_.splash.Name());
        return;
    }
    // The navigation chooses which main window comes forward; when it gives none, the front end is
    // not called.
    if (MainWindowState* window = navigation_->BringForward())
        front_end_.show_window(window->Name());
}

// Worked out anew at each call from the player's current folder. The name is appended without a
// separator, so PlayerFolder has to end with one: "/music/" gives "/music/tessaril.log".
std::string Application::LogPath()
{
    return ports_.player.PlayerFolder() + "tessaril.log";
}

// Searches the window states before the window models and gives null when neither knows the name.
// This is also where "mnutray" is turned into "tray" for callers that have not done so.
WindowState* Application::FindWindow(std::string_view window)
{
    window = WindowName(window);
    if (WindowState* state = windows_.Find(window))
        return state;
    return FindModel(window);
}

// Keeps a pointer without owning the model, so the model must live as long as this object uses it.
// A model that is not registered cannot be reached by Click, Select, Type and the other events,
// and its showing is not passed to the front end.
void Application::RegisterModel(WindowModel& model)
{
    models_.push_back(&model);
    FollowShown(model);
}

WindowModel* Application::FindModel(std::string_view window)
{
    for (WindowModel* model : models_)
        if (EqualsIgnoreCase(model->Name(), window))
            return model;
    return nullptr;
}

// The hook is chosen when the window changes, by its state at that moment. A front end may leave
// either hook empty, and the change then stays in the window state alone.
void Application::FollowShown(WindowState& window)
{
    window.SetShownObserver([this](WindowState& w) {
        const auto& hook = w.Shown() ? front_end_.show_window : front_end_.hide_window;
        if (hook)
            hook(w.Name());
    });
}

// Used by startup to show and hide windows by name. A name without a state or model is passed
// straight to the front end instead of being refused.
void Application::ShowWindow(std::string_view window, bool shown)
{
    // Showing the QuickLists window opens it: placed, sized and its list read.
    if (shown && EqualsIgnoreCase(window, quicklists_->Name())) {
        quicklists_->Show();
        return;
    }
    // Returns without calling a hook itself, because the observer set on the state tells the front
    // end. Calling the hook here as well would report the change twice.
    if (WindowState* state = FindWindow(window)) {
        state->SetShown(shown);
        return;
    }
    // A window the core has no state for yet is still the front end's to show.
    const auto& hook = shown ? front_end_.show_window : front_end_.hide_window;
    if (hook)
        hook(window);
}

// Can be reached from startup, from a shutdown job's countdown and from a front end that calls
// back. The flag is set before anything else, so a second call, even one made from inside
// end_program, does nothing. The front end is told last, when the timers and the rehearsal have
// been stopped.
void Application::EndProgram()
{
    if (ended_)
        return;
    ended_ = true;
    // No pass or watchdog may act between the end and the front end letting go of us.
    scheduler_->Timer1().Stop();
    watchdogs_->timersilen().Stop();
    watchdogs_->timerstartwinamp().Stop();
    watchdogs_->tmrshutdown().Stop();
    rehearse_->Cancel();
    if (front_end_.end_program)
        front_end_.end_program();
}

// The event log calls this after writing. The log command is enabled on all main windows first,
// even when the front end does not listen for log lines.
void Application::LogWritten()
{
    for (MainWindowState* w : windows_.Main())
        w->mnuviewlog.SetEnabled(true);
    if (!front_end_.log_written)
        return;
    // The lines themselves, not the file's last line: that may be an older one when the newest
    // could not be written, or miss one written just before it.
    const std::vector<std::string>& lines = log_->LastWritten();
    // With no lines to pass on, the front end still hears of the write once, through an empty
    // text.
    if (lines.empty())
        front_end_.log_written("");
    for (const std::string& line : lines)
        front_end_.log_written(line);
}

void Application::LoadMainWindows()
{
    calendar_->LoadJobCalendar();
    LoadRotationWindow(RotationKind::Jingles);
    LoadRotationWindow(RotationKind::Songs);
}

// Gives the window its fixed size and the position kept in the store, or the centre of the screen.
// A minimized window keeps its whole geometry, size included.
void Application::PlaceRotationWindow(RotationWindowState& window)
{
    WindowGeometry& g = window.geometry;
    if (g.minimized)
        return;
    g.width = kMainWindowWidth;
    g.height = kMainWindowHeight;
    const ScreenSize screen = ports_.screen.SizeTwips();
    // The centre serves twice: as the default when no position is stored and as the fallback when
    // the stored one lies off the screen.
    const double centre_top = (screen.height - g.height) / 2;
    const double centre_left = (screen.width - g.width) / 2;
    double top = LeadingNumber(ports_.store.ReadValue(
        kLm, keys::kWindowPosition, keys::window_position::kTop, NumberText(centre_top)));
    double left = LeadingNumber(ports_.store.ReadValue(
        kLm, keys::kWindowPosition, keys::window_position::kLeft, NumberText(centre_left)));
    // Top and left are checked separately, so one can be kept while the other is centred. On a
    // screen 15360 wide, a stored left of 16000 or -1 goes to the centre, while 15360 itself still
    // counts as on the screen.
    if (top > screen.height || top < 0)
        top = centre_top;
    if (left > screen.width || left < 0)
        left = centre_left;
    g.top = top;
    g.left = left;
}

// Brings one rotation window in line with the store: its place, its switch, its list and the
// number of its next item.
void Application::LoadRotationWindow(RotationKind kind)
{
    RotationWindowState& window = windows_.Rotation(kind);
    const bool jingles = kind == RotationKind::Jingles;
    PlaceRotationWindow(window);

    const std::string enabled =
        ports_.store.ReadValue(kLm, ListOf(kind).key, keys::rotation::kEnabled, "yes");
    // The stored text goes in first, so a value other than "yes" or "no" stays in the field as it
    // is and leaves the button captions alone. For the two known values it is replaced: "yes"
    // becomes an empty field and "no" becomes "stop".
    window.switch_field.SetText(enabled);
    // A pointer to a member, so SetOnAll can change the same button on every main window: Command4
    // for jingles, Command5 for songs.
    Button MainWindowState::*button =
        jingles ? &MainWindowState::Command4 : &MainWindowState::Command5;
    const std::string_view name = jingles ? "Jingles" : "HVR";
    if (enabled == "yes") {
        window.switch_field.SetText("");
        windows_.SetOnAll(button, std::string(name) + " : ON");
    } else if (enabled == "no") {
        window.switch_field.SetText("stop");
        windows_.SetOnAll(button, std::string(name) + " : OFF");
    }
    calendar_->UpdateStatusLine();

    if (jingles)
        RefreshJingleList(ports_.store, windows_);
    else
        RefreshSongList(ports_.store, windows_);
    // Goes by the number of lines in List1, so it has to come after the list has been refreshed.
    window.next_field.SetText(std::to_string(next_item_->RandomItemNumber(window.List1.Count())));
}

// Entries are keyed by a control name, by a menu caption such as "&Quit", or by a window event
// such as "close"; FindAction matches all of them without regard to case. The actions capture this
// and pointers to the window states, so those states must stay where they are.
void Application::BuildRoutes()
{
    routes_ = std::make_unique<Routes>();

    // What the three main windows share.
    auto add_main = [this](Routes::Window& w, MainWindowState& state) {
        // The actions copy this pointer because they run long after the lambda's state parameter
        // is gone.
        MainWindowState* s = &state;
        w.clicks.push_back(
            {"Command3", [this, s] { switches_->SwitchButtonClick(*s, SchedulerSwitch::Jobs); }});
        w.clicks.push_back({"Command4", [this, s] {
                                switches_->SwitchButtonClick(*s, SchedulerSwitch::Jingles);
                            }});
        w.clicks.push_back(
            {"Command5", [this, s] { switches_->SwitchButtonClick(*s, SchedulerSwitch::Songs); }});
        w.clicks.push_back({"Command12", [this] { live_feed_->StopLiveFeedCommand(); }});
        w.clicks.push_back({"cancelshutdown", [this] { watchdogs_->Cancel(); }});
        w.clicks.push_back({"&Quit", [this] { startup_->QuitCommand(); }});
    };

    Routes::Window& main = routes_->Add("main");
    add_main(main, windows_.jobs);
    // Goes through the scheduler's RunAsPass, unlike the other commands here, which are called
    // directly.
    main.clicks.push_back({"Command6", [this] {
                               scheduler_->RunAsPass([this] { job_execution_->RunJobCommand(); });
                           }});
    main.clicks.push_back({"close", [this] { startup_->CloseJobsWindow(); }});
    main.clicks.push_back(
        {"E&xport selected job(s) to file", [this] { job_files_->ExportCommand(); }});
    main.clicks.push_back({"Import job(s) from file", [this] { job_files_->ImportCommand(); }});
    main.clicks.push_back({"Refresh", [this] { calendar_->RequestReload(); }});
    main.list_clicks.push_back(
        {"List1", [this] { calendar_->JobListClick(windows_.jobs.List1.Current()); }});

    // One loop fills both rotation windows. The actions capture kind, jingles and s by value,
    // because these belong to a single turn of the loop.
    for (RotationKind kind : {RotationKind::Jingles, RotationKind::Songs}) {
        const bool jingles = kind == RotationKind::Jingles;
        RotationWindowState& state = windows_.Rotation(kind);
        RotationWindowState* s = &state;
        Routes::Window& w = routes_->Add(state.Name());
        add_main(w, state);
        if (jingles)
            w.clicks.push_back({"Command6", [this] { inserts_->RunJingle(); }});
        else
            w.clicks.push_back({"Command6", [this] { inserts_->RunSong(); }});
        w.clicks.push_back({"close", [this, kind] { startup_->CloseRotationWindow(kind); }});
        // Click flips a check box by itself only in window models. Here the action has to do it,
        // and it does so before ShuffleBoxChanged is given the window, so that the new state is
        // the one seen.
        w.clicks.push_back({"Check1", [this, s] {
                                s->Check1.SetChecked(!s->Check1.Checked());
                                ShuffleBoxChanged(ports_.store, *s);
                            }});
        w.clicks.push_back({"Check2", [this, s] {
                                s->Check2.SetChecked(!s->Check2.Checked());
                                CueBoxChanged(ports_.store, *s);
                            }});
        w.clicks.push_back({"butrandomize", [this, jingles] {
                                if (jingles)
                                    next_item_->ChooseNextJingle();
                                else
                                    next_item_->ChooseNextSong();
                            }});
        const std::string word = jingles ? "jingle" : "song";
        w.clicks.push_back(
            {"&Load " + word + " list", [this, kind] { list_files_->ChooseAndLoadList(kind); }});
        // Written out in full for both kinds, because the "&" stands before the word that differs;
        // the load and save captions can be put together from that word.
        w.clicks.push_back({jingles ? "Add &jingle list" : "Add &song list",
                            [this, kind] { list_files_->ChooseAndAddList(kind); }});
        w.clicks.push_back(
            {"&Save " + word + " list", [this, kind] { list_files_->ChooseAndSaveList(kind); }});
        w.clicks.push_back({"Refresh", [this, jingles] {
                                if (jingles)
                                    RefreshJingleList(ports_.store, windows_);
                                else
                                    RefreshSongList(ports_.store, windows_);
                            }});
    }

    Routes::Window& tray = routes_->Add("tray");
    tray.clicks.push_back({"mnudis", [this] { switches_->DisableSchedulerCommand(); }});
    tray.clicks.push_back({"mnuext", [this] { startup_->QuitCommand(); }});
    tray.clicks.push_back({"mnuexit", [this] { startup_->QuitCommand(); }});

    routes_->Add("splash");
    AddJobsWindowRoutes();
    BuildRotationRoutes();
    BuildTrayRoutes();
}

namespace
{

// What a window model's handler answered, as the routing reports it.
RouteResult Handled(bool handled)
{
    return handled ? RouteResult::Done : RouteResult::NotHandled;
}

// A control that takes no event now: disabled or hidden, as on the screen.
bool Inert(const Control& control)
{
    return !control.Enabled() || !control.Visible();
}

// The same for a control of a window model, which is on the screen only while it is open.
bool Inert(const WindowModel& model, const Control& control)
{
    return !model.Shown() || Inert(control);
}

} // namespace

// Window models are tried first, and a name found there never reaches the routes. Done means the
// click was dealt with, which includes a click on a disabled or hidden control that rightly did
// nothing.
RouteResult Application::Click(std::string_view window, std::string_view control)
{
    window = WindowName(window);
    if (WindowModel* model = FindModel(window)) {
        // Handled before the control lookup, since "close" is an event of the window and need not
        // be a control. Closing a model that is not shown counts as done, without calling Close.
        if (EqualsIgnoreCase(control, "close"))
            return model->Shown() ? Handled(model->Close()) : RouteResult::Done;
        if (EqualsIgnoreCase(control, "maximize") || EqualsIgnoreCase(control, "restore"))
            return Handled(model->Maximize(EqualsIgnoreCase(control, "maximize")));
        Control* target = model->Find(control);
        if (target == nullptr)
            return RouteResult::UnknownControl;
        if (Inert(*model, *target))
            return RouteResult::Done;
        // The box changes before the model hears of the click, so its handler sees the new state.
        // A check box flips, while an option button is only ever set: clicking one that is already
        // set leaves it set.
        if (target->Kind() == ControlKind::CheckBox) {
            auto& box = static_cast<Toggle&>(*target);
            box.SetChecked(!box.Checked());
        } else if (target->Kind() == ControlKind::OptionButton) {
            static_cast<Toggle&>(*target).SetChecked(true);
        }
        return Handled(model->Click(*target));
    }
    const auto [routes, state] = routes_->FindTarget(window, windows_);
    if (state == nullptr)
        return RouteResult::UnknownWindow;
    // A disabled or hidden control takes no click, as on the screen: "Stop live feed" outside
    // live feed, or "Cancel" with no countdown, must not run their commands.
    const Control* target = state->Find(control);
    if (target != nullptr && Inert(*target))
        return RouteResult::Done;
    if (const auto* action = FindAction(routes->clicks, *state, control)) {
        (*action)();
        return RouteResult::Done;
    }
    // Separates a known window event that has no action here from a name that means nothing. An
    // unrouted "maximize" gives NotHandled, while a misspelt control gives UnknownControl. The
    // double and right click count for the tray alone.
    const bool window_event =
        EqualsIgnoreCase(control, "close") || EqualsIgnoreCase(control, "minimize") ||
        EqualsIgnoreCase(control, "maximize") || EqualsIgnoreCase(control, "restore") ||
        (EqualsIgnoreCase(window, "tray") &&
         (EqualsIgnoreCase(control, "dblclick") || EqualsIgnoreCase(control, "rclick")));
    return target == nullptr && !window_event ? RouteResult::UnknownControl
                                              : RouteResult::NotHandled;
}

// Replaces the list's selection with the given lines and then reports it as a click. An empty set
// of lines clears the selection.
RouteResult Application::Select(std::string_view window, std::string_view control,
                                const std::vector<int>& lines)
{
    window = WindowName(window);
    WindowModel* model = FindModel(window);
    // Aim resolves the control for models and routed windows alike. Its failed field is Done when
    // that worked; any other value is the answer to return, and the control must not be used then.
    const auto aim = routes_->Aim(model, window, control, windows_);
    if (aim.failed != RouteResult::Done)
        return aim.failed;
    if (aim.control->Kind() != ControlKind::List)
        return RouteResult::NotHandled;
    auto& list = static_cast<ListBox&>(*aim.control);
    for (int line : lines)
        if (line < 0 || line >= list.Count())
            return RouteResult::BadValue;
    if (model != nullptr && Inert(*model, list))
        return RouteResult::Done;
    list.ClearSelection();
    for (int line : lines)
        list.SetSelected(line, true);
    // The last line given becomes the current one, and -1 stands for none.
    list.SetCurrent(lines.empty() ? -1 : lines.back());
    if (model != nullptr) {
        model->SelectionChanged(list);
        return RouteResult::Done;
    }
    // A routed window's action does not run for an empty selection, whereas a model is told of
    // every change, an emptied list included.
    if (!lines.empty())
        if (const auto* action = FindAction(aim.routes->list_clicks, *aim.state, control))
            (*action)();
    return RouteResult::Done;
}

// The line matters for lists, where it must exist; for other controls it is not checked. A model
// receives the line and deals with it itself.
RouteResult Application::DoubleClick(std::string_view window, std::string_view control, int line)
{
    window = WindowName(window);
    WindowModel* model = FindModel(window);
    const auto aim = routes_->Aim(model, window, control, windows_);
    if (aim.failed != RouteResult::Done)
        return aim.failed;
    if (aim.control->Kind() == ControlKind::List &&
        (line < 0 || line >= static_cast<ListBox&>(*aim.control).Count()))
        return RouteResult::BadValue;
    if (model != nullptr)
        return Inert(*model, *aim.control) ? RouteResult::Done
                                           : Handled(model->DoubleClick(*aim.control, line));
    const auto* action = FindAction(aim.routes->double_clicks, *aim.state, control);
    if (action == nullptr)
        return RouteResult::NotHandled;
    // The line double-clicked is the current one, as the first click of the two made it.
    if (aim.control->Kind() == ControlKind::List)
        static_cast<ListBox&>(*aim.control).SetCurrent(line);
    (*action)();
    return RouteResult::Done;
}

// Replaces the whole text of the box; nothing is appended to what it held.
RouteResult Application::Type(std::string_view window, std::string_view control,
                              std::string_view text)
{
    window = WindowName(window);
    WindowModel* model = FindModel(window);
    const auto aim = routes_->Aim(model, window, control, windows_);
    if (aim.failed != RouteResult::Done)
        return aim.failed;
    if (aim.control->Kind() != ControlKind::EntryBox)
        return RouteResult::NotHandled;
    if (model != nullptr && Inert(*model, *aim.control))
        return RouteResult::Done;
    auto& box = static_cast<EntryBox&>(*aim.control);
    // As on the screen: a read-only box takes no typing, and a box takes no more characters
    // than it holds.
    if (box.ReadOnly())
        return RouteResult::Done;
    // Lengths are in characters, not bytes, and a MaxLength of 0 sets no limit. With a limit of 5,
    // "abcdefg" is stored as "abcde" and the call still answers Done.
    if (box.MaxLength() > 0 && CharCount(text) > box.MaxLength())
        box.SetText(FirstChars(text, box.MaxLength()));
    else
        box.SetText(text);
    if (model != nullptr)
        model->TextChanged(box);
    return RouteResult::Done;
}

RouteResult Application::Pick(std::string_view window, std::string_view control,
                              std::string_view value)
{
    window = WindowName(window);
    WindowModel* model = FindModel(window);
    const auto aim = routes_->Aim(model, window, control, windows_);
    if (aim.failed != RouteResult::Done)
        return aim.failed;
    // The pickers live in window models (the schedule dialog).
    if (model == nullptr)
        return RouteResult::NotHandled;
    // The model judges the value and its RouteResult is returned unchanged, not mapped from a yes
    // or no as in Click.
    return Inert(*model, *aim.control) ? RouteResult::Done : model->Pick(*aim.control, value);
}

RouteResult Application::Place(std::string_view window, double left, double top, double width,
                               double height)
{
    // The geometry is stored before Placed is called, so the model can lay itself out from the new
    // values.
    if (WindowModel* model = FindModel(window)) {
        model->geometry.left = left;
        model->geometry.top = top;
        model->geometry.width = width;
        model->geometry.height = height;
        return Handled(model->Placed());
    }
    for (MainWindowState* w : windows_.Main()) {
        if (EqualsIgnoreCase(w->Name(), window)) {
            // The main windows have a fixed size; only their place changes.
            w->geometry.left = left;
            w->geometry.top = top;
            return RouteResult::Done;
        }
    }
    // Reached by windows that exist but cannot be placed, such as the splash, and by unknown
    // names. FindWindow tells the two apart.
    return FindWindow(window) != nullptr ? RouteResult::NotHandled : RouteResult::UnknownWindow;
}

// Gives a pointer to the live geometry, so writing through it changes the window's state directly,
// without the Placed call that Place makes for a model. Null means the name is not that of a
// model, a main window or the splash.
WindowGeometry* Application::FindGeometry(std::string_view window)
{
    if (WindowModel* model = FindModel(window))
        return &model->geometry;
    for (MainWindowState* w : windows_.Main())
        if (EqualsIgnoreCase(w->Name(), window))
            return &w->geometry;
    if (EqualsIgnoreCase(window, windows_.splash.Name()))
        return &windows_.splash.geometry;
    return nullptr;
}

} // namespace tessaril
