/*
 * Takes the player through startup in a fixed order: settings corrected, window found or launched,
 * version judged, with progress lines along the way. The settings come first, so a player stopped
 * for the correction is missed by the search that follows and launched again on the corrected
 * file. Exits that must end the program show a critical box and then return through Abort, which
 * logs the failed start. A silent player is logged as a good start, while Ready returns without a
 * log line.
 */
#include "player/PlayerSetup.hxx"

#include "base/Text.hxx"
#include "platform/FileSystem.hxx"
#include "store/RootKeys.hxx"

#include <string>

namespace tessaril
{

namespace
{

constexpr std::string_view kStartupEvent = "Tessaril Startup";

// Read anew at each call; lower case lets a stored "No" count as "no", and "yes" is the default.
std::string LogEvents(Store& store)
{
    return Lower(
        store.ReadValue(Root::LocalMachine, keys::kTessaril, keys::root::kLogevents, "yes"));
}

// Failures are logged unless the setting is "no", so an odd value such as "1" still logs them,
// whereas a silent start is logged on "yes" alone. An empty log_event skips the line, not the
// abort.
PlayerSetupResult Abort(Store& store, const LogEventFunction& log_event)
{
    if (LogEvents(store) != "no" && log_event)
        log_event(kStartupEvent, false);
    return PlayerSetupResult::Abort;
}

void CriticalBox(Dialogs& dialogs, const std::string& text, const std::string& title)
{
    dialogs.MessageBox(text, title, BoxIcon::Critical, BoxButtons::Ok);
}

void CorrectSettings(Player& player, EventLoop& loop, StartupProgress& progress)
{
    if (!player.SettingsNeedCorrecting())
        return;
    progress.AddLine("Found bad settings !");
    player.StopForCorrecting();
    progress.AddLine("Correcting...");
    player.CorrectSettings();
    progress.AddLine("Done !");
    loop.Pause(600);
}

} // namespace

PlayerSetupResult PreparePlayer(Store& store, Player& player, EventLoop& loop, Dialogs& dialogs,
                                StartupProgress& progress, const LogEventFunction& log_event)
{
    const PlayerNames names = player.Names();
    const std::string name(names.name);
    progress.AddLine("Checking for " + name + " settings...");
    CorrectSettings(player, loop, progress);

    progress.AddLine("Searching for " + name + "...");
    progress.AdvanceProgress(15);
    progress.Repaint();
    loop.Pause(50);

    if (!player.PlayerRunning()) {
        progress.AddLine("Attempting to launch " + name + "...");
        if (!FileExists(player.ProgramFile())) {
            progress.AddLine(std::string(names.program_file) + " not found !");
            progress.AdvanceProgress(100);
            CriticalBox(dialogs,
                        "Could not find executable " + std::string(names.program_file) +
                            ". Make sure you have " + std::string(names.product) + " installed.",
                        "Error !");
            return Abort(store, log_event);
        }
        loop.Pause(500);
        progress.AdvanceProgress(40);
        const bool launched = player.LaunchPlayer();
        // The count is both timer and bar percentage: 40 + 17 * 3 = 91 is the first value above
        // 88, so the wait gives up after 17 rounds, about 4.25 s. It runs even when the launch
        // failed; launched only picks the message afterwards.
        int counter = kLaunchWaitStart;
        while (!player.PlayerRunning()) {
            counter += kLaunchWaitStep;
            loop.Pause(kLaunchWaitRoundMs);
            progress.AdvanceProgress(static_cast<std::int16_t>(counter));
            if (counter > kLaunchWaitLimit)
                break;
        }
        // Asked again because the break comes right after a pause, and the window may have
        // appeared during that last round.
        if (!player.PlayerRunning()) {
            progress.AddLine("Could not launch " + name + " !");
            progress.AdvanceProgress(100);
            if (!launched)
                CriticalBox(dialogs,
                            "Could not launch or connect to " + name +
                                ". Make sure it is properly installed and under version 3.",
                            "Error !");
            else
                CriticalBox(dialogs,
                            "Could not launch or connect to " + name + ". Perhaps " + name +
                                " takes too long to load. Try again when " + name + " is loaded.",
                            "Unknown error !");
            return Abort(store, log_event);
        }
        progress.AdvanceProgress(90);
    }

    const std::string version = player.PlayerVersion();
    progress.AddLine("Found " + name + " version " + player.ShownVersion());
    const double v = LeadingNumber(version);
    // "1.55" is refused and "2.05" passes; 0 is excluded here because it means no version was
    // given, which does not stop the startup.
    if (v < 2 && v != 0) {
        progress.AddLine("ERROR ! " + name + " version too old !");
        progress.AddLine("Aborting Tessaril startup.");
        progress.AdvanceProgress(100);
        CriticalBox(dialogs,
                    "The version of " + name + " you're running is too old. Tessaril requires at " +
                        "least " + name + " version 2.0 to run.",
                    "Error !");
        return Abort(store, log_event);
    }
    if (v == 0) {
        progress.AddLine("ERROR ! Could Not Start " + name + " !");
        progress.AddLine("Starting Tessaril Anyway...");
        progress.AdvanceProgress(100);
        if (LogEvents(store) == "yes" && log_event)
            log_event(kStartupEvent, true);
        return PlayerSetupResult::Silent;
    }
    return PlayerSetupResult::Ready;
}

} // namespace tessaril
