#include "windows/ConfigWindow.hxx"

#include "base/Text.hxx"
#include "platform/FileSystem.hxx"
#include "store/RootKeys.hxx"
#include "windows/DialogPlace.hxx"

#include <cmath>
#include <string>

namespace tessaril
{

namespace
{

constexpr Root kLm = Root::LocalMachine;

// The spelling written to the store. Open checks a box only when it reads "yes", so the two must
// agree.
std::string YesNo(const CheckBox& box)
{
    return box.Checked() ? "yes" : "no";
}

// The whole part of a number, without its sign, as the fields show it.
std::string WholeText(double value)
{
    // Cuts rather than rounds: 12.7 becomes 12.
    return NumberText(std::trunc(std::fabs(value)));
}

} // namespace

ConfigWindow::ConfigWindow(Store& store, Dialogs& dialogs, Screen& screen, System& system,
                           MainWindows& windows, PlayerNames player, ConfigHooks hooks)
    : SavingDialog("tessarilcfg"), store_(store), dialogs_(dialogs), screen_(screen),
      system_(system), windows_(windows), player_(player), hooks_(std::move(hooks))
{
    geometry = {0, 0, kWidth, kHeight, false};
    const std::string name(player.name);
    // These two captions carry the player's name, so they can only be set here and not beside
    // their declarations.
    silencedet.SetCaption("Automatically play when " + name + " is stopped for more than :");
    autostart.SetCaption("Automatically start " + name + " when disconnected");
    lblversion.SetText("Tessaril Version : " + hooks_.version);
    txttrimlog.SetMaxLength(3);
    // Three characters are enough for 600, the longest interval Save accepts.
    txtsilencedet.SetMaxLength(3);

    Register("caption", caption);
    Register("fralogging", fralogging);
    Register("logsongs", logsongs);
    Register("logevents", logevents);
    Register("lbltrimlog", lbltrimlog);
    Register("txttrimlog", txttrimlog);
    Register("lblkb", lblkb);
    Register("lbltrimnote", lbltrimnote);
    Register("frastartup", frastartup);
    Register("quickstart", quickstart);
    Register("autoplay", autoplay);
    Register("autoload", autoload);
    Register("framisc", framisc);
    Register("silencedet", silencedet);
    Register("txtsilencedet", txtsilencedet);
    Register("lblsec", lblsec);
    Register("autostart", autostart);
    Register("lowcpu", lowcpu);
    Register("nodelete", nodelete);
    Register("shownames", shownames);
    Register("lblversion", lblversion);
    Register("cmdcancel", cmdcancel);
    Register("cmdsave", cmdsave);
    txtsilencedet.SetEnabled(false);
}

// Builds the full path for the start entry: the hook's folder, or the current folder when the hook
// is unset or returns nothing, then the program file's name. On Windows "C:\Radio" gives
// "C:\Radio\tessaril2.exe".
std::string ConfigWindow::ProgramFile() const
{
    std::string folder = hooks_.own_folder ? hooks_.own_folder() : std::string();
    if (folder.empty())
        folder = CurrentFolder();
    // A folder that already ends in a separator, such as the root of a drive, must not get a
    // second one.
    if (folder.back() != kPathSeparator)
        folder += kPathSeparator;
    return folder + std::string(kProgramFileName);
}

void ConfigWindow::Open()
{
    // The dialog's width and height must already be in geometry, since the centred place is worked
    // out from them.
    PlaceDialog(store_, screen_, keys::window_position::kTopCfg, keys::window_position::kLeftCfg,
                windows_.jobs.geometry, geometry);
    lblversion.SetText("Tessaril Version : " + hooks_.version);

    auto read = [this](std::string_view name, std::string_view fallback) {
        return store_.ReadValue(kLm, keys::kTessaril, name, fallback);
    };
    namespace root = keys::root;
    // The fallbacks are the settings of a fresh install: event logging and job names on, the other
    // options off, both numbers 0.
    const std::string stored_logsongs = read(root::kLogsongs, "no");
    const std::string stored_logevents = read(root::kLogevents, "yes");
    const std::string stored_trimlog = read(root::kTrimlog, "0");
    const std::string stored_quickstart = read(root::kQuickstart, "no");
    const std::string stored_autoplay = read(root::kAutoplay, "no");
    const bool starts_with_system = system_.StartsWithSystem();
    const std::string stored_silencedet = read(root::kSilencedet, "0");
    const std::string stored_autostart = read(root::kAutostart, "no");
    const std::string stored_lowcpu = read(root::kLowcpu, "no");
    const std::string stored_nodelete = read(root::kNodelete, "no");
    const std::string stored_shownames = read(root::kShownames, "yes");

    // The controls still hold what the last session left, including edits that were cancelled, so
    // they are emptied before being filled.
    for (CheckBox* box : {&logsongs, &logevents, &quickstart, &autoplay, &autoload, &silencedet,
                          &autostart, &lowcpu, &nodelete, &shownames})
        box->SetChecked(false);
    for (EntryBox* field : {&txttrimlog, &txtsilencedet}) {
        field->SetText("");
        // Takes away the red that a refused Save put on the interval.
        field->SetTextColour(kBlack);
    }
    txtsilencedet.SetEnabled(false);

    // Three boxes are left out because a plain "yes" does not decide them: autoload comes from the
    // system, shownames is stored the other way round, and silencedet depends on a number.
    const std::pair<CheckBox*, const std::string*> yes_boxes[] = {
        {&logsongs, &stored_logsongs},     {&logevents, &stored_logevents},
        {&quickstart, &stored_quickstart}, {&autoplay, &stored_autoplay},
        {&autostart, &stored_autostart},   {&lowcpu, &stored_lowcpu},
        {&nodelete, &stored_nodelete}};
    // Case does not matter, but any text other than "yes" leaves the box unchecked.
    for (const auto& [box, value] : yes_boxes)
        box->SetChecked(Lower(*value) == "yes");
    autoload.SetChecked(starts_with_system);
    // The box asks for dates and times in place of names, while the stored value says whether
    // names are shown, so "no" checks it. Save turns it round again.
    shownames.SetChecked(Lower(stored_shownames) == "no");

    // A stored 0 leaves the field blank, which the note in the window gives as another way to
    // switch trimming off.
    if (const double trim = LeadingNumber(stored_trimlog); trim > 0)
        txttrimlog.SetText(WholeText(trim));
    // One stored number holds both the switch and the interval: 0 means off, and 30 checks the box
    // and shows 30 in an enabled field.
    if (const double silence = LeadingNumber(stored_silencedet); silence > 0) {
        silencedet.SetChecked(true);
        txtsilencedet.SetText(WholeText(silence));
        txtsilencedet.SetEnabled(true);
    }
    SetShown(true);
}

bool ConfigWindow::Click(Control& control)
{
    if (&control == &silencedet) {
        // The interval can be edited only while its box is checked, the same rule Open applies.
        txtsilencedet.SetEnabled(silencedet.Checked());
        return true;
    }
    // The other boxes need no work when clicked, because Save reads their state. The click still
    // counts as handled.
    if (control.Kind() == ControlKind::CheckBox)
        return true;
    return SaveOrCancel(control, cmdsave, cmdcancel);
}

// Stores the place before hiding. Save ends here too, so a saved window and a cancelled one keep
// their place alike.
void ConfigWindow::Shut()
{
    StoreDialogPlace(store_, keys::window_position::kTopCfg, keys::window_position::kLeftCfg,
                     geometry);
    SetShown(false);
}

void ConfigWindow::Save()
{
    namespace root = keys::root;
    auto write = [this](std::string_view name, std::string_view text) {
        store_.WriteValue(kLm, keys::kTessaril, name, text);
    };
    auto inform = [this](const std::string& text, const std::string& title) {
        dialogs_.MessageBox(text, title, BoxIcon::Information, BoxButtons::Ok);
    };
    JobsWindowState& jobs = windows_.jobs;

    write(root::kLogsongs, YesNo(logsongs));
    jobs.logsongs.SetText(YesNo(logsongs));
    write(root::kShownames, shownames.Checked() ? "no" : "yes");
    RequestReload(windows_);
    write(root::kLogevents, YesNo(logevents));
    const double trim = LeadingNumber(txttrimlog.Text());
    write(root::kTrimlog, trim >= 1 ? NumberText(std::fabs(trim)) : "0");
    write(root::kQuickstart, YesNo(quickstart));
    write(root::kAutoplay, YesNo(autoplay));

    if (silencedet.Checked()) {
        const double seconds = LeadingNumber(txtsilencedet.Text());
        if (seconds == 0) {
            inform("You have to specify how long to wait before sending " +
                       std::string(player_.name) +
                       " the 'play' command.\n"
                       "If you do not want this action to take place, uncheck the checkbox "
                       "beside the option.",
                   "Error");
            txtsilencedet.SetTextColour(kRed);
            return;
        }
        if (seconds < 5 || seconds > 600) {
            inform("Please enter a valid waiting interval, an integer between 5 and 600 seconds.",
                   "Error");
            txtsilencedet.SetTextColour(kRed);
            return;
        }
        write(root::kSilencedet, NumberText(std::fabs(seconds)));
        jobs.silencedet.SetText(NumberText(std::fabs(seconds)));
    } else {
        write(root::kSilencedet, "0");
        jobs.silencedet.SetText("0");
    }

    write(root::kAutostart, YesNo(autostart));
    jobs.autostart.SetText(YesNo(autostart));
    write(root::kLowcpu, YesNo(lowcpu));
    if (hooks_.set_low_cpu)
        hooks_.set_low_cpu(lowcpu.Checked());
    write(root::kNodelete, YesNo(nodelete));

    if (autoload.Checked()) {
        const std::string program = ProgramFile();
        // A write that fails is told as a missing program file is: the user can still make the
        // entry by hand, and is not led to think it was made.
        if (!FileExists(program) || !system_.SetStartWithSystem(program)) {
            inform(std::string(kPlatformNames.start_with_system_failed) + "\n" +
                       std::string(kPlatformNames.start_with_system_by_hand),
                   "Error");
            system_.ClearStartWithSystem();
            return;
        }
    } else {
        system_.ClearStartWithSystem();
    }

    for (CheckBox* box : {&logsongs, &logevents, &quickstart, &autoplay, &autoload, &silencedet,
                          &autostart, &lowcpu, &nodelete, &shownames})
        box->SetChecked(false);
    txttrimlog.SetText("");
    txtsilencedet.SetText("");
    Shut();
    if (hooks_.settings_saved)
        hooks_.settings_saved();
}

} // namespace tessaril
