/*
 * Takes the program from the startup window to its first main window, and later through each way
 * of ending. Run prepares the player, gives back a playlist that an earlier run left saved, loads
 * the main windows, applies the stored options and then shows one window or only the tray icon.
 * Quitting and closing a main window go different ways but meet in EndProgram, which logs the
 * exit, settles the saved playlist record and calls the front end's end hook. That record in the
 * store links the two halves: what one run leaves there, the next start picks up.
 */
#include "app/Startup.hxx"

#include "base/Text.hxx"
#include "jobs/LiveFeed.hxx"
#include "platform/FileSystem.hxx"
#include "rotation/NextItem.hxx"
#include "rotation/RotationOptions.hxx"
#include "rotation/SavedPlaylist.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tessaril
{

namespace
{

constexpr Root kLm = Root::LocalMachine;

// Every this many twips of growth the slow bar lets 2 ms pass, so the eye can follow it.
constexpr int kStepsPerPause = 70;
constexpr double kStepPauseMs = 2;

} // namespace

Startup::Startup(Store& store, EventLoop& loop, Dialogs& dialogs, Player& player,
                 MainWindows& windows, EventLog& log, NextItem& next_item, LiveFeed& live_feed,
                 StartupHooks hooks)
    : store_(store), loop_(loop), dialogs_(dialogs), player_(player), windows_(windows), log_(log),
      next_item_(next_item), live_feed_(live_feed), hooks_(std::move(hooks))
{
}

// Hooks may be left empty, and calling an empty std::function throws, so hooks without a result go
// through these two helpers or are tested at the call.
void Startup::Call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

void Startup::Call(const std::function<void(std::string_view)>& hook, std::string_view window)
{
    if (hook)
        hook(window);
}

// --- The startup window.

void Startup::AddLine(std::string_view line)
{
    windows_.splash.List1.AddLine(line);
}

void Startup::Repaint()
{
    Call(hooks_.repaint_splash);
}

// Grows the bar one twip at a time up to the share of its full width that percent stands for,
// repainting at each step. The bar never shrinks: a percent below what is already reached does
// nothing, and one outside 0 to 100 is ignored.
void Startup::AdvanceProgress(std::int16_t percent)
{
    if (percent < 0 || percent > 100)
        return;
    const int target = static_cast<int>(std::lround(percent / 100.0 * SplashState::kBarFullWidth));
    ProgressBar& bar = windows_.splash.picfill;
    int steps = 0;
    while (bar.Width() < target) {
        bar.SetWidth(bar.Width() + 1);
        Repaint();
        // The count starts anew with each call. Growth of 150 twips pauses at steps 70 and 140, 4
        // ms in all; with quickstart there is no pause.
        if (!quickstart_ && ++steps % kStepsPerPause == 0)
            loop_.Pause(kStepPauseMs);
    }
}

// --- The sequence.

void Startup::RegisterProgramFolder()
{
    // A folder already in the store wins. Only when there is none is the front end's folder, or
    // failing that the current one, taken and written back.
    std::string folder = store_.ReadValue(kLm, keys::kInstallerFolders, keys::kTessarilEntry, "");
    if (folder.empty()) {
        folder = hooks_.own_folder ? hooks_.own_folder() : std::string();
        if (folder.empty())
            folder = CurrentFolder();
        store_.WriteValue(kLm, keys::kInstallerFolders, keys::kTessarilEntry, folder);
    }
    // The separator is added after the store was written, so the stored value stays as the hook
    // gave it while program_folder_ always ends with a separator.
    if (folder.empty() || folder.back() != kPathSeparator)
        folder += kPathSeparator;
    program_folder_ = folder;
}

StartupResult Startup::Run()
{
    SplashState& splash = windows_.splash;
    splash.version.SetText(kProgramVersion);
    splash.labelreldate.SetText("Released : " + std::string(kReleaseDate));

    RegisterProgramFolder();

    Call(hooks_.show_window, "splash");
    // Read before the first progress step, which depends on it. Any value other than "no", in
    // whatever case, switches the pauses off.
    quickstart_ =
        Lower(store_.ReadValue(kLm, keys::kTessaril, keys::root::kQuickstart, "no")) != "no";
    splash.picfill.SetWidth(0);
    splash.labelver.SetText("Version : " + splash.version.Text());

    const PlayerSetupResult prepared =
        PreparePlayer(store_, player_, loop_, dialogs_, *this,
                      [this](std::string_view text, bool ok) { log_.LogEvent(text, ok); });
    // Calls the hook directly instead of EndProgram, so no exit line is logged and a saved
    // playlist record stays in the store for the next start.
    if (prepared == PlayerSetupResult::Abort) {
        Call(hooks_.end_program);
        return StartupResult::Aborted;
    }
    // Before the scheduler runs, so that no insert saves the lone item over the entries.
    GiveBackInterruptedPlaylist();

    AddLine("Setting preferences...");
    AdvanceProgress(98);

    Call(hooks_.hide_window, "splash");
    Call(hooks_.load_main_windows);
    windows_.tray.mnurest.SetText("Maximized");
    Call(hooks_.show_window, "splash");
    // All three start hidden, which leaves it to ShowFirstWindow to decide which one appears.
    for (std::string_view name : {"main", "jingles", "hvr"})
        Call(hooks_.hide_window, name);

    next_item_.ApplyStartIntervals();
    UpdateStatusLine(windows_);
    next_item_.ChooseNextSong();
    next_item_.ChooseNextJingle();

    ApplyStoredOptions();
    RestoreRotationBoxes();

    windows_.jobs.autostart.SetText(
        store_.ReadValue(kLm, keys::kTessaril, keys::root::kAutostart, "no"));
    windows_.jobs.silencedet.SetText(
        store_.ReadValue(kLm, keys::kTessaril, keys::root::kSilencedet, "0"));

    for (MainWindowState* w : windows_.Main())
        w->mnuviewlog.SetEnabled(false);

    if (LogStartOrExit())
        log_.LogEvent("Tessaril Startup", true);

    AddLine("Done. Happy Broadcasting !");
    AdvanceProgress(100);
    loop_.Pause(500);

    if (Lower(store_.ReadValue(kLm, keys::kTessaril, keys::root::kQlist, "no")) == "yes")
        Call(hooks_.show_window, "qlist");

    ShowFirstWindow();
    Call(hooks_.hide_window, "splash");
    return StartupResult::Started;
}

// Autoplay leaves the player alone when its state is already 1. Low CPU is only ever switched on
// here; a stored "no" calls nothing. The logsongs text becomes "yes" or "no" whatever was stored,
// so a stored "1" shows as "no".
void Startup::ApplyStoredOptions()
{
    const std::string logsongs =
        Lower(store_.ReadValue(kLm, keys::kTessaril, keys::root::kLogsongs, "no"));
    const std::string autoplay =
        Lower(store_.ReadValue(kLm, keys::kTessaril, keys::root::kAutoplay, "no"));
    const std::string lowcpu =
        Lower(store_.ReadValue(kLm, keys::kTessaril, keys::root::kLowcpu, "no"));
    if (autoplay == "yes" && player_.PlayState() != 1)
        player_.StartPlay();
    if (lowcpu == "yes" && hooks_.set_low_cpu)
        hooks_.set_low_cpu(true);
    windows_.jobs.logsongs.SetText(logsongs == "yes" ? "yes" : "no");
}

void Startup::RestoreRotationBoxes()
{
    // The stored options are read before the boxes are cleared: clearing a ticked box runs its
    // handling, which would store "no" over the very value about to be read.
    struct Boxes {
        RotationWindowState& window;
        bool shuffle;
        bool cue;
    };
    // The comparison minds case, so a stored "Yes" leaves the box clear. With nothing stored,
    // shuffle is off and cue is on.
    const auto read = [this](std::string_view key, std::string_view name,
                             std::string_view fallback) {
        return store_.ReadValue(kLm, key, name, fallback) == "yes";
    };
    Boxes boxes[] = {
        {windows_.jingles, read(keys::kJingles, keys::rotation::kShuffle, "no"),
         read(keys::kJingles, keys::rotation::kCue, "yes")},
        {windows_.hvr, read(keys::kHVRSongs, keys::rotation::kShuffle, "no"),
         read(keys::kHVRSongs, keys::rotation::kCue, "yes")},
    };
    for (Boxes& b : boxes) {
        SetShuffleBox(store_, b.window, false);
        SetCueBox(store_, b.window, false);
    }
    // Every box is clear by now, so only those read as "yes" need their handling run again.
    for (Boxes& b : boxes) {
        if (b.shuffle)
            SetShuffleBox(store_, b.window, true);
        if (b.cue)
            SetCueBox(store_, b.window, true);
    }
}

void Startup::ShowFirstWindow()
{
    // Only the switches are read without regard to case; the window's name is taken as
    // written, as a restore from the notification area takes it.
    const std::string lastopen =
        store_.ReadValue(kLm, keys::kWindowPosition, keys::window_position::kLastopen, "");
    const std::string to_tray = Lower(store_.ReadValue(
        kLm, keys::kWindowPosition, keys::window_position::kMinimizedtotray, "no"));
    // No main window is shown in this case. The menu item's text names the window to bring back,
    // and any unknown or differently cased name falls to the Jobs window, just as it does below.
    if (to_tray == "yes") {
        if (lastopen == "jingles")
            windows_.tray.mnurest.SetText("&Restore Jingle Window");
        else if (lastopen == "hvr")
            windows_.tray.mnurest.SetText("&Restore Heavy Rotation Window");
        else
            windows_.tray.mnurest.SetText("&Restore Job Window");
        Call(hooks_.add_tray_icon);
        return;
    }
    if (lastopen == "jingles")
        Call(hooks_.show_window, "jingles");
    else if (lastopen == "hvr")
        Call(hooks_.show_window, "hvr");
    else
        Call(hooks_.show_window, "main");
}

// Runs at startup when an earlier run ended with the player's entries still saved. The list is put
// back first, since next_entry is a position in it.
void Startup::GiveBackInterruptedPlaylist()
{
    const std::optional<SavedPlaylist> saved = ReadSavedPlaylist(store_);
    if (!saved)
        return;
    const std::string file =
        saved->playlist_file.empty() ? SavedPlaylistFile(player_) : saved->playlist_file;
    // Without the file there is nothing to give back, and clearing would lose the one item
    // still on air. Only a file that is there to read counts: a damaged record must not empty
    // the player's list for a path that names nothing.
    std::error_code error;
    // Building the path from a u8string makes the library read the bytes as UTF-8 rather than in
    // the system's own encoding. The error_code overload reports failure as false instead of
    // throwing, so an unreadable path counts as no file.
    const bool ok =
        std::filesystem::is_regular_file(std::u8string(file.begin(), file.end()), error);
    if (ok) {
        RestorePlayerPlaylist(player_, loop_, file);
        GoOnWith(player_, saved->next_entry);
    }
    if (Lower(store_.ReadValue(kLm, keys::kTessaril, keys::root::kLogevents, "yes")) == "yes")
        log_.LogEvent("Saved playlist given back: " + saved->underway + " was cut short", ok);
    // The record goes even when the file was not there, so that the same failed attempt is not
    // repeated at each start.
    ForgetSavedPlaylist(store_);
}

// Either switch is enough, and one that was never stored counts as "yes". Both must be stored as
// something else to keep the start and exit lines out of the log.
bool Startup::LogStartOrExit()
{
    const auto yes = [this](std::string_view name) {
        return Lower(store_.ReadValue(kLm, keys::kTessaril, name, "yes")) == "yes";
    };
    return yes(keys::root::kLogevents) || yes(keys::root::kLogsongs);
}

// --- Ending.

void Startup::EndLiveFeedIfOn()
{
    if (live_feed_.IsLiveFeedOn()) {
        live_feed_.EndLiveFeed();
        loop_.Pause(100);
    }
}

// Keeps only the position, not the size. The main windows write to the same two values, so the
// last one closed decides what is stored.
void Startup::WriteWindowPlace(const WindowGeometry& geometry)
{
    store_.WriteValue(kLm, keys::kWindowPosition, keys::window_position::kTop,
                      NumberText(geometry.top));
    store_.WriteValue(kLm, keys::kWindowPosition, keys::window_position::kLeft,
                      NumberText(geometry.left));
}

// Returns false, with nothing changed, unless the user answers Yes. The live feed is ended before
// the playlist is given back, and EndProgram comes last.
bool Startup::QuitCommand()
{
    if (dialogs_.MessageBox("Quit Tessaril ?", "Tessaril", BoxIcon::Question, BoxButtons::YesNo) !=
        BoxAnswer::Yes)
        return false;
    EndLiveFeedIfOn();
    if (windows_.jingles.Label3.Visible() || windows_.hvr.Label3.Visible())
        GiveBackOnClosing();
    Call(hooks_.remove_tray_icon);
    EndProgram();
    return true;
}

// Asks no question. Unlike QuitCommand it looks at all three main windows, counts a Label3 only
// when it is visible and has text, and stores the window's place.
void Startup::CloseJobsWindow()
{
    EndLiveFeedIfOn();
    bool under_way = false;
    for (MainWindowState* w : windows_.Main())
        under_way = under_way || (w->Label3.Visible() && !w->Label3.Text().empty());
    if (under_way)
        GiveBackOnClosing();
    WriteWindowPlace(windows_.jobs.geometry);
    Call(hooks_.remove_tray_icon);
    EndProgram();
}

void Startup::CloseRotationWindow(RotationKind kind)
{
    // The two windows were written apart and do these two steps in opposite orders.
    if (kind == RotationKind::Jingles) {
        WriteWindowPlace(windows_.jingles.geometry);
        Call(hooks_.remove_tray_icon);
    } else {
        Call(hooks_.remove_tray_icon);
        WriteWindowPlace(windows_.hvr.geometry);
    }
    EndProgram();
}

// The flag is set before the switches are looked at, so the first call settles the matter and
// later ones write nothing, even if logging has been switched on in between.
void Startup::LogExit()
{
    if (exit_logged_)
        return;
    exit_logged_ = true;
    if (LogStartOrExit())
        log_.LogEvent("Tessaril Exit", true);
}

// Takes the position from the record before the list is refilled, and passes -1 when there is no
// record. The record itself is left for EndProgram to drop.
void Startup::GiveBackOnClosing()
{
    const std::optional<SavedPlaylist> saved = ReadSavedPlaylist(store_);
    RestorePlayerPlaylist(player_, loop_);
    GoOnWith(player_, saved ? saved->next_entry : -1);
}

// The hook comes last because the front end may destroy this object once the current event has
// returned.
void Startup::EndProgram()
{
    LogExit();
    // With the player gone the entries are not back: the next start gives them back.
    if (ReadSavedPlaylist(store_) && player_.PlayerRunning())
        ForgetSavedPlaylist(store_);
    Call(hooks_.end_program);
}

void RestorePlayerPlaylist(Player& player, EventLoop& loop)
{
    RestorePlayerPlaylist(player, loop, SavedPlaylistFile(player));
}

// Clears until the player reports an empty list, checking again after 10 ms each time, so the
// file's entries are not added behind old ones. Whether the file exists is not checked here.
void RestorePlayerPlaylist(Player& player, EventLoop& loop, const std::string& playlist_file)
{
    while (player.PlaylistLength() > 0) {
        player.ClearPlaylist();
        loop.Pause(10);
    }
    loop.Pause(100);
    player.AddFile(playlist_file);
}

} // namespace tessaril
