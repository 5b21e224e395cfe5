/*
 * Fills the job editor from a stored job or with proposals for a new one, keeps its controls
 * consistent as they change, and turns them into a job record on Save. The controls hold the job
 * being edited; there is no separate working copy. Clicks reach Interlock through Click and typed
 * text reaches FileFieldChanged through TextChanged, while code that goes through Tick and
 * SetField reaches the same handlers. Those handlers call one another, and the recursion ends
 * because Tick and SetField do nothing when the value is already there. Save takes the job number
 * from its label, so an Open method has to run first.
 */
#include "windows/JobEditor.hxx"

#include "base/Text.hxx"
#include "base/Time.hxx"
#include "platform/FileSystem.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/RootKeys.hxx"
#include "windows/DialogPlace.hxx"
#include "windows/FullPath.hxx"

#include <optional>
#include <string>

namespace tessaril
{

namespace
{

// ShutdownOn writes this into a blank name, and ShutdownOff removes a name only when it equals
// this text exactly, so a name the user typed survives both.
constexpr std::string_view kShutdownName = "This job shuts down the computer";

bool StartsWithLine(std::string_view text)
{
    return Lower(FirstChars(text, 7)) == "line://";
}

// A box that is ticked but disabled counts as "off". Live mode and shutdown rely on this: they
// only disable the other boxes, so a ticked shuffle stays visible as ticked but is stored as
// "off".
std::string OnOff(const CheckBox& box)
{
    return box.Enabled() && box.Checked() ? "on" : "off";
}

// "0" stands for an unused interval or path, under the same rule as OnOff: the box must be enabled
// as well as ticked. A ticked interval holding " 30 " is stored as "30".
std::string ValueOf(const CheckBox& box, const EntryBox& field)
{
    return box.Enabled() && box.Checked() ? Trim(field.Text()) : "0";
}

// The days of a weekly schedule text as the spacing rule compares them: after the "w",
// trimmed and lower-cased; "" for any other text.
std::string DayList(std::string_view schedule)
{
    // "w Monday" gives "monday", the form WeekdayOf returns, so the two can be compared directly.
    // The "w" itself must be lower case, and the empty check protects the index.
    return !schedule.empty() && schedule[0] == 'w' ? Lower(Trim(schedule.substr(1))) : "";
}

std::string WeekdayOf(const Date& date)
{
    return Lower(WeekdayName(date.Weekday()));
}

} // namespace

// The services are kept as references and must outlive the editor. Captions that contain the
// player's name are put together here because the name is known only at run time.
JobEditor::JobEditor(Store& store, Clock& clock, Dialogs& dialogs, Screen& screen,
                     MainWindows& windows, ScheduleDialog& schedule, PlayerNames player)
    : SavingDialog("jobedit"), store_(store), clock_(clock), dialogs_(dialogs), screen_(screen),
      windows_(windows), schedule_(schedule), player_(player)
{
    geometry = {0, 0, kWidth, kHeight, false};
    const std::string name(player.name);
    fraplayer.SetText(name + " tasks to perform :");
    waclear.SetCaption("Clear &" + name + " playlist  (do not enqueue files)");
    waclear.SetToolTip("Replaces the playlist instead of adding to it. A file to play starts at "
                       "once. A playlist to load follows the song on air; on a stopped player "
                       "it is only loaded, and play is not started.");
    wafile.SetCaption("L&oad this file in " + name + " :");
    walist.SetCaption("Lo&ad " + name + " playlist :");
    // Three digits are enough for 600, the largest interval Save accepts. Values such as 999 can
    // still be typed and are refused there.
    txtjingleint.SetMaxLength(3);
    txthvrint.SetMaxLength(3);

    Register("caption", caption);
    Register("lbljobno", lbljobno);
    Register("jobno", jobno);
    Register("lblname", lblname);
    Register("txtjobname", txtjobname);
    Register("cmddatetime", cmddatetime);
    Register("labeldate", labeldate);
    Register("labeltime", labeltime);
    Register("lbldatetime", lbldatetime);
    Register("fraplayer", fraplayer);
    Register("washuffle", washuffle);
    Register("warepeat", warepeat);
    Register("waclear", waclear);
    Register("fratessaril", fratessaril);
    Register("jingles", jingles);
    Register("hvr", hvr);
    Register("lbljngrow", lbljngrow);
    Register("cuejng", cuejng);
    Register("shufjng", shufjng);
    Register("lblhvrrow", lblhvrrow);
    Register("cuehvr", cuehvr);
    Register("shufhvr", shufhvr);
    Register("framisc", framisc);
    Register("live", live);
    Register("cuejob", cuejob);
    Register("shutdown", shutdown);
    Register("jingleint", jingleint);
    Register("txtjingleint", txtjingleint);
    Register("lbljngmin", lbljngmin);
    Register("hvrint", hvrint);
    Register("txthvrint", txthvrint);
    Register("lblhvrmin", lblhvrmin);
    Register("frafiles", frafiles);
    Register("wafile", wafile);
    Register("txtwafile", txtwafile);
    Register("cmdbrowsefile", cmdbrowsefile);
    Register("walist", walist);
    Register("txtwalist", txtwalist);
    Register("cmdbrowselist", cmdbrowselist);
    Register("jnglist", jnglist);
    Register("txtjnglist", txtjnglist);
    Register("cmdbrowsejng", cmdbrowsejng);
    Register("hvrlist", hvrlist);
    Register("txthvrlist", txthvrlist);
    Register("cmdbrowsehvr", cmdbrowsehvr);
    Register("cmdcancel", cmdcancel);
    Register("cmdsave", cmdsave);
    Reset();
}

// The boxes that both live mode and shutdown lock. wafile is left out because live mode needs it
// ticked, and ShutdownOn disables it separately; cuejob is left out because it stays usable in
// both modes.
std::array<CheckBox*, 14> JobEditor::LiveDisables()
{
    return {&washuffle, &warepeat, &waclear,   &jingles, &hvr,    &cuejng,  &cuehvr,
            &shufjng,   &shufhvr,  &jingleint, &hvrint,  &walist, &jnglist, &hvrlist};
}

// The order matters: OpenJobEditor pairs these entries by position with the record's wafile,
// walist, jnglist and hvrlist values.
std::array<JobEditor::Path, 4> JobEditor::Paths()
{
    return {Path{&wafile, &txtwafile, &cmdbrowsefile}, Path{&walist, &txtwalist, &cmdbrowselist},
            Path{&jnglist, &txtjnglist, &cmdbrowsejng}, Path{&hvrlist, &txthvrlist, &cmdbrowsehvr}};
}

// The design state: every box unticked and enabled, the fields empty and disabled, the
// "Browse" buttons disabled.
void JobEditor::Reset()
{
    caption.SetText("Job Window");
    jobno.SetText("");
    txtjobname.SetText("");
    labeldate.SetText("");
    labeltime.SetText("");
    lbldatetime.SetText("Running :");
    // Boxes and fields are set directly here, not through Tick and SetField, so no interlock runs
    // on a half-reset editor. That is why the enabled states have to be set by hand as well.
    for (CheckBox* box : LiveDisables()) {
        box->SetChecked(false);
        box->SetEnabled(true);
    }
    for (CheckBox* box : {&live, &cuejob, &shutdown, &wafile}) {
        box->SetChecked(false);
        box->SetEnabled(true);
    }
    for (EntryBox* field :
         {&txtjingleint, &txthvrint, &txtwafile, &txtwalist, &txtjnglist, &txthvrlist}) {
        field->SetText("");
        field->SetEnabled(false);
        field->SetTextColour(kBlack);
        field->SetToolTip("");
    }
    for (const Path& p : Paths())
        p.browse->SetEnabled(false);
}

// Works through Tick and SetField, so the interlocks release whatever live mode or shutdown had
// locked. live is unticked before shutdown, so ShutdownOff finds live mode already off and simply
// enables the tasks.
void JobEditor::ClearJobEditor()
{
    for (CheckBox* box : LiveDisables())
        Tick(*box, false);
    for (CheckBox* box : {&live, &cuejob, &shutdown, &wafile})
        Tick(*box, false);
    txtjobname.SetText("");
    for (EntryBox* field :
         {&txtjingleint, &txthvrint, &txtwafile, &txtwalist, &txtjnglist, &txthvrlist}) {
        SetField(*field, "");
        // The colour needs its own reset: Save turns a refused field red without changing its
        // text, and SetField does nothing for a field that is already empty.
        field->SetTextColour(kBlack);
    }
    labeldate.SetText("");
    labeltime.SetText("");
    jobno.SetText("");
}

// The early return is what stops interlocks that trigger each other. Unticking wafile unticks
// live, whose LiveOff calls Tick(wafile, false) again, and that call ends here because wafile is
// already unticked.
void JobEditor::Tick(CheckBox& box, bool ticked)
{
    if (box.Checked() == ticked)
        return;
    // The tick has to change before Interlock runs, since Interlock reads the new state from the
    // box.
    box.SetChecked(ticked);
    Interlock(box);
}

// Equal text returns early, so a handler that sets the same field again does not run the change
// handling a second time.
void JobEditor::SetField(EntryBox& box, std::string_view text)
{
    if (box.Text() == text)
        return;
    box.SetText(text);
    TextChanged(box);
}

bool JobEditor::SelectsAllOnFocus(const EntryBox& box) const
{
    return &box == &txtjobname || &box == &txtjingleint || &box == &txthvrint ||
           &box == &txtwafile || &box == &txtwalist;
}

bool JobEditor::SelectsAllOnChange(const EntryBox& box) const
{
    return &box == &txtjnglist || &box == &txthvrlist;
}

void JobEditor::Place()
{
    PlaceDialog(store_, screen_, keys::window_position::kTopJobEdit,
                keys::window_position::kLeftJobEdit, windows_.jobs.geometry, geometry);
}

void JobEditor::OpenNewJob()
{
    Reset();
    Place();
    ClearJobEditor();
    const DateTime now = clock_.Now();
    // The seconds are dropped before the quarter of an hour is added: at 14:07:42 the proposal is
    // 14:22:00.
    const TimeOfDay proposed =
        AddSeconds(TimeOfDay::Hms(now.time.Hour(), now.time.Minute(), 0), 15 * 60);
    labeldate.SetText(FormatDate(now.date));
    labeltime.SetText(FormatTime(proposed));
    lbldatetime.SetText("Running on " + FormatLongDate(now.date) + " at " + labeltime.Text());
    // The number is only a proposal until Save writes the job and raises the count, so a cancelled
    // new job leaves no gap.
    const long long n = JobCount(store_) + 1;
    jobno.SetText(std::to_string(n));
    txtjobname.SetText("Job " + std::to_string(n));
    caption.SetText("New Job");
    SetShown(true);
}

void JobEditor::OpenJobEditor(int index)
{
    if (index < 0)
        return;
    const long long n = static_cast<long long>(index) + 1;
    // List positions start at 0 and job numbers at 1, so index 0 reads job 1.
    const JobRecord job = ReadJobRecord(store_, n, clock_);

    Reset();
    ClearJobEditor();
    jobno.SetText(std::to_string(n));
    txtjobname.SetText(job.jobname);
    labeldate.SetText(job.jobdate);
    labeltime.SetText(job.jobtime);

    const std::pair<CheckBox*, const std::string*> switches[] = {
        {&washuffle, &job.washuffle}, {&warepeat, &job.warepeat}, {&waclear, &job.waclear},
        {&jingles, &job.jingles},     {&hvr, &job.hvr},           {&cuejng, &job.cuejng},
        {&cuehvr, &job.cuehvr},       {&shufjng, &job.shufjng},   {&shufhvr, &job.shufhvr},
        {&live, &job.live},           {&cuejob, &job.cuejob},     {&shutdown, &job.shutdown},
    };
    // Everything was unticked above, so only the "on" values need a Tick. shutdown stands after
    // live in the table, so a job with both ends up in the shutdown state.
    for (const auto& [box, value] : switches)
        if (IsOn(*value))
            Tick(*box, true);

    const std::tuple<CheckBox*, EntryBox*, const std::string*> intervals[] = {
        {&jingleint, &txtjingleint, &job.jingleint}, {&hvrint, &txthvrint, &job.hvrint}};
    for (const auto& [box, field, value] : intervals) {
        // The "0" that ValueOf stores for an unused interval leaves the field empty and the box
        // unticked, while "30" fills the field and ticks the box.
        const bool set = LeadingNumber(*value) > 0;
        SetField(*field, set ? *value : "");
        Tick(*box, set);
    }

    const std::string* paths[] = {&job.wafile, &job.walist, &job.jnglist, &job.hvrlist};
    int i = 0;
    for (const Path& p : Paths()) {
        const std::string& value = *paths[i++];
        const bool present = PathPresent(value);
        SetField(*p.field, present ? value : "");
        Tick(*p.box, present);
        p.browse->SetEnabled(present);
    }
    // The loop has just enabled this button, because a live job keeps its stream address as the
    // file path. Live mode wants it disabled, so this must follow the loop.
    if (IsOn(job.live))
        cmdbrowsefile.SetEnabled(false);

    Place();
    caption.SetText("Editing Job " + std::to_string(n));

    const std::optional<TimeOfDay> time = ParseTime(job.jobtime);
    // A time that cannot be parsed is shown as it was stored, so the user sees what is wrong; Save
    // refuses it until a new one is set.
    const std::string time_text = time ? FormatTime(*time) : job.jobtime;
    const std::string& date = job.jobdate;
    if (!date.empty() && date[0] == 'd') {
        lbldatetime.SetText("Running daily at " + time_text);
    } else if (!date.empty() && date[0] == 'w') {
        lbldatetime.SetText("Running every " + WeeklyDaysText(date, 25) + " at " + time_text);
    } else if (const std::optional<Date> day = ParseDate(date)) {
        // If the date cannot be read either, the label keeps the plain "Running :" that Reset gave
        // it.
        lbldatetime.SetText("Running on " + FormatLongDate(*day) + " at " + time_text);
    }
    SetShown(true);
}

// --- Interlocks.

void JobEditor::Interlock(CheckBox& box)
{
    // The box already has its new state when this runs; only what depends on it is adjusted. Boxes
    // with nothing depending on them, such as washuffle or cuejob, match no branch and no path,
    // and nothing happens.
    if (&box == &jingleint) {
        txtjingleint.SetEnabled(jingleint.Checked());
    } else if (&box == &hvrint) {
        txthvrint.SetEnabled(hvrint.Checked());
    } else if (&box == &wafile) {
        if (wafile.Checked()) {
            txtwafile.SetEnabled(true);
            cmdbrowsefile.SetEnabled(true);
        } else {
            // Live mode cannot stand without its file box, so it is switched off too. LiveOff
            // empties the stream address, and the lines below then disable the field and its
            // button.
            if (live.Checked() || StartsWithLine(txtwafile.Text()))
                Tick(live, false);
            txtwafile.SetEnabled(false);
            cmdbrowsefile.SetEnabled(false);
        }
    } else if (&box == &live) {
        if (live.Checked())
            LiveOn();
        else
            LiveOff();
    } else if (&box == &shutdown) {
        if (shutdown.Checked())
            ShutdownOn();
        else
            ShutdownOff();
    } else {
        for (const Path& p : Paths()) {
            if (&box == p.box && p.box != &wafile) {
                p.field->SetEnabled(box.Checked());
                p.browse->SetEnabled(box.Checked());
            }
        }
    }
}

// The other boxes are disabled but keep their ticks, so LiveOff can bring back the fields that
// belong to them. The file path is the exception: the stream address overwrites it.
void JobEditor::LiveOn()
{
    for (CheckBox* box : LiveDisables())
        box->SetEnabled(false);
    for (EntryBox* field : {&txtjingleint, &txthvrint, &txtwalist, &txtjnglist, &txthvrlist})
        field->SetEnabled(false);
    for (const Path& p : Paths())
        p.browse->SetEnabled(false);
    Tick(wafile, true);
    // Already ticked when shut down gives the live state back: the field comes back all the same.
    txtwafile.SetEnabled(true);
    SetField(txtwafile, kLiveStreamAddress);
    // Must come after the Tick above, whose interlock enables this button whenever it changes
    // wafile.
    cmdbrowsefile.SetEnabled(false);
}

void JobEditor::LiveOff()
{
    for (CheckBox* box : LiveDisables())
        box->SetEnabled(true);
    // The path held before live mode was overwritten, so nothing can be restored: the file task
    // ends up unticked and empty. live is already unticked here, so emptying the field does not
    // start another round.
    Tick(wafile, false);
    SetField(txtwafile, "");
    txtjingleint.SetEnabled(jingleint.Checked());
    txthvrint.SetEnabled(hvrint.Checked());
    for (const Path& p : Paths()) {
        // wafile's own interlock disables its field and button, either within the Tick above or,
        // when unticking wafile led here, as soon as this returns.
        if (p.box == &wafile)
            continue;
        p.field->SetEnabled(p.box->Checked());
        p.browse->SetEnabled(p.box->Checked());
    }
}

// Locks more than live mode does: live and wafile are disabled too, so a shutdown job stores "off"
// and "0" for them whatever their ticks show. The ticks are kept for ShutdownOff.
void JobEditor::ShutdownOn()
{
    for (CheckBox* box : LiveDisables())
        box->SetEnabled(false);
    live.SetEnabled(false);
    wafile.SetEnabled(false);
    for (EntryBox* field :
         {&txtjingleint, &txthvrint, &txtwafile, &txtwalist, &txtjnglist, &txthvrlist})
        field->SetEnabled(false);
    for (const Path& p : Paths())
        p.browse->SetEnabled(false);
    if (Trim(txtjobname.Text()).empty())
        txtjobname.SetText(kShutdownName);
}

void JobEditor::ShutdownOff()
{
    if (txtjobname.Text() == kShutdownName)
        txtjobname.SetText("");
    live.SetEnabled(true);
    wafile.SetEnabled(true);
    // live may have been ticked before shutdown was. Its locks are then applied again, since
    // EnableTasks would open boxes that live mode keeps disabled.
    if (live.Checked()) {
        LiveOn();
        return;
    }
    EnableTasks();
}

// Every task box enabled, with the fields and "Browse" buttons of the ticked ones.
void JobEditor::EnableTasks()
{
    for (CheckBox* box : LiveDisables())
        box->SetEnabled(true);
    txtjingleint.SetEnabled(jingleint.Checked());
    txthvrint.SetEnabled(hvrint.Checked());
    // Unlike LiveOff, this includes wafile: shutdown leaves its tick and text alone, so they can
    // be taken up again.
    for (const Path& p : Paths()) {
        p.field->SetEnabled(p.box->Checked());
        p.browse->SetEnabled(p.box->Checked());
    }
}

void JobEditor::FileFieldChanged()
{
    if (StartsWithLine(txtwafile.Text()))
        Tick(live, true);
    // Changing the address so that it loses its prefix leaves live mode. LiveOff then unticks
    // wafile and empties the field, including the text just entered.
    if (live.Checked() && !StartsWithLine(txtwafile.Text()))
        Tick(live, false);
}

// --- Events.

bool JobEditor::TextChanged(EntryBox& box)
{
    // Comes before the marking because it can replace the field's text; the mark then goes by the
    // text that remains.
    if (&box == &txtwafile)
        FileFieldChanged();
    for (const Path& p : Paths())
        if (&box == p.field)
            MarkMissingFile(box);
    return true;
}

bool JobEditor::Click(Control& control)
{
    // Nothing here toggles the box, so its tick must already be changed when Click is called. The
    // kind check is what makes the cast valid.
    if (control.Kind() == ControlKind::CheckBox) {
        Interlock(static_cast<CheckBox&>(control));
        return true;
    }
    if (&control == &cmddatetime) {
        // The dialog writes its result straight into these labels, and Save later reads the date
        // and time from them, so there is no return value to handle.
        schedule_.Open(labeldate, labeltime, lbldatetime, geometry);
        return true;
    }
    for (const Path& p : Paths()) {
        if (&control == p.browse) {
            Browse(*p.field);
            return true;
        }
    }
    return SaveOrCancel(control, cmdsave, cmdcancel);
}

void JobEditor::Shut()
{
    StoreDialogPlace(store_, keys::window_position::kTopJobEdit,
                     keys::window_position::kLeftJobEdit, geometry);
    SetShown(false);
}

void JobEditor::Browse(EntryBox& field)
{
    const std::string title = "Choose a file to schedule";
    FileFilter filter;
    std::string extension;
    std::string chosen;
    if (&field == &txtwafile) {
        chosen = media_->ChooseSong(Name(), title);
    } else if (&field == &txtwalist) {
        chosen = media_->ChoosePlaylist(
            Name(), title,
            {{PlaylistFilesText(player_), "*.m3u; *.pls"}, {"All Files (*.*)", "*.*"}});
    } else if (&field == &txtjnglist) {
        filter = {{"Tessaril Jingle Lists (*.jls, *.m3u)", "*.jls;*.m3u"}};
        extension = "jls";
    } else {
        filter = {{"Tessaril Heavy Rotation Song Lists (*.hls, *.m3u)", "*.hls; *.m3u"}};
        extension = "hls";
    }
    // Only the jingle and heavy rotation lists fill the filter. An empty one means the shared
    // media dialogs have already made the choice.
    if (!filter.empty()) {
        filter.push_back({"All Files (*.*)", "*.*"});
        chosen = dialogs_.ChooseFile(Name(), FileMode::Open, title, "", filter, CurrentFolder(),
                                     extension);
    }
    // No choice leaves an existing path as it was. A field holding only blanks falls through and
    // becomes empty.
    if (chosen.empty() && !Trim(field.Text()).empty())
        return;
    SetField(field, chosen);
}

// --- Save.

void JobEditor::Refuse(const std::string& text, const std::string& title, BoxIcon icon)
{
    dialogs_.MessageBox(text, title, icon, BoxButtons::Ok);
}

// True means a message was shown and Save must stop. Only the form of the path is checked, not
// whether the file exists.
bool JobEditor::PathRefused(CheckBox& box, EntryBox& field, std::string_view what)
{
    if (!box.Checked() || LooksLikeFullPath(field.Text()))
        return false;
    Refuse("Invalid path for the " + std::string(what) +
               " scheduled to load. Please specify the full path to the file or use the <Browse> "
               "button.",
           "Input error", BoxIcon::Information);
    field.SetTextColour(kRed);
    return true;
}

// Two jobs of a comparable schedule less than 15 seconds apart within the day: two daily jobs,
// two weekly jobs naming the same days, two fixed jobs on the same date, or a weekly job that
// names exactly the weekday of a fixed job's date.
bool JobEditor::SpacingRefused(const std::string& schedule, TimeOfDay t, long long n)
{
    const long long count = JobCount(store_);
    if (count == 0)
        return false;
    const std::optional<Date> own_date = ParseDate(schedule);
    for (long long i = 1; i <= count; ++i) {
        // An edited job must not be compared with its own stored version. A new job has n = count
        // + 1, so the loop does not meet it.
        if (i == n)
            continue;
        const std::string key = keys::JobKey(i);
        const std::string d = store_.ReadValue(Root::LocalMachine, key, keys::job::kJobdate, "");
        const std::string other_time =
            store_.ReadValue(Root::LocalMachine, key, keys::job::kJobtime, "");
        const std::optional<Date> other_date = ParseDate(d);
        // Equal texts cover daily with daily, the same weekly days and the same date. The other
        // two cases set a weekly job against a fixed date: "w Monday" is compared with a date that
        // falls on a Monday, but "w Monday Friday" is not, because the whole day list must equal
        // the one weekday.
        const bool compared =
            (!own_date && other_date && DayList(schedule) == WeekdayOf(*other_date)) ||
            (own_date && !other_date && DayList(d) == WeekdayOf(*own_date)) || schedule == d;
        if (!compared)
            continue;
        // A job whose time cannot be read is never run, so it keeps no other job away.
        const std::optional<TimeOfDay> other = ParseTime(other_time);
        // Fifteen seconds exactly is enough: 10:00:00 and 10:00:14 are refused, 10:00:00 and
        // 10:00:15 pass.
        if (!other || TimeDistance(*other, t) >= 15)
            continue;
        const std::string own = std::to_string(n);
        Refuse("Jobs " + own + " (this one) and " + std::to_string(i) +
                   " should be at least 15 seconds apart from each other.\n"
                   "Please correct the time for job " +
                   own + " !",
               "Input error !", BoxIcon::Critical);
        return true;
    }
    return false;
}

// The first check that fails shows its message and returns with the editor still open and the
// entries kept, so the user can correct them. The clock is read once, so the date and time checks
// use the same moment.
void JobEditor::Save()
{
    const DateTime now = clock_.Now();
    const long long n = LeadingInteger(jobno.Text());
    const std::optional<TimeOfDay> time = ParseTime(labeltime.Text());
    // Only a stored time that was never a time gets here: the schedule dialog gives a time.
    if (!time) {
        Refuse("The time of this job cannot be read. Use <Change date / time> to set it.",
               "Input error", BoxIcon::Information);
        return;
    }
    const TimeOfDay t = *time;
    // A default TimeOfDay is midnight, so exactly 00:00:00 is refused and 00:00:01 passes.
    if (t == TimeOfDay{}) {
        Refuse("If you want to schedule jobs at midnight, schedule them at least one second "
               "after 00:00",
               "Midnight Job", BoxIcon::Information);
        return;
    }
    // Daily and weekly schedules do not parse as a date, so neither of the two checks against the
    // present applies to them.
    const std::optional<Date> date = ParseDate(labeldate.Text());
    if (date && *date < now.date) {
        Refuse("You cannot schedule a job earlier than today. Change the date or switch to "
               "looping mode.",
               "Input error", BoxIcon::Information);
        return;
    }
    // The present moment itself is refused too: at 14:00:00 a job for today at 14:00:00 is already
    // too late.
    if (date && *date == now.date && !(t > now.time)) {
        Refuse("You cannot schedule a job earlier than now. Change the time or switch to looping "
               "mode.",
               "Input error", BoxIcon::Information);
        return;
    }
    if (SpacingRefused(labeldate.Text(), t, n))
        return;

    bool any_task = false;
    // cuejob is missing on purpose from this list as far as the check goes: it is an option, and
    // ticking it alone does not make a job.
    for (const CheckBox* box :
         {&washuffle, &warepeat, &waclear, &jingles, &hvr, &cuejng, &cuehvr, &shufjng, &shufhvr,
          &live, &shutdown, &jingleint, &hvrint, &wafile, &walist, &jnglist, &hvrlist})
        any_task = any_task || box->Checked();
    if (!any_task) {
        Refuse("This job has no tasks to perform. You must set at least one task.", "Input error",
               BoxIcon::Information);
        return;
    }

    const std::pair<CheckBox*, EntryBox*> intervals[] = {{&jingleint, &txtjingleint},
                                                         {&hvrint, &txthvrint}};
    for (const auto& [box, field] : intervals) {
        const double minutes = LeadingNumber(field->Text());
        // Both limits are included, so 1 and 600 pass while 0 and 601 are refused. An unticked
        // interval is skipped whatever its field holds.
        if (!box->Checked() || (minutes >= 1 && minutes <= 600))
            continue;
        Refuse(box == &jingleint
                   ? "Jingle playing intervals must be an integer value between 1 and 600."
                   : "HVR song playing intervals must be an integer value between 1 and 600.",
               "Input error", BoxIcon::Information);
        field->SetTextColour(kRed);
        return;
    }

    const std::string player(player_.name);
    // A live job holds the stream address here, which is not a folder path, so the check is
    // skipped for it.
    if (!live.Checked() && PathRefused(wafile, txtwafile, player + " file"))
        return;
    // The chain stops at the first refusal, so the user gets one message at a time.
    if (PathRefused(walist, txtwalist, player + " list") ||
        PathRefused(jnglist, txtjnglist, "Tessaril jingle list") ||
        PathRefused(hvrlist, txthvrlist, "Tessaril HVR song list"))
        return;

    // Comes after the last check, so a refused save does not put a name into a field the user left
    // blank.
    if (Trim(txtjobname.Text()).empty())
        txtjobname.SetText("Job " + std::to_string(n));

    JobRecord job;
    job.jobname = Trim(txtjobname.Text());
    job.jobdate = Trim(labeldate.Text());
    job.jobtime = Trim(labeltime.Text());
    job.washuffle = OnOff(washuffle);
    job.warepeat = OnOff(warepeat);
    job.waclear = OnOff(waclear);
    job.jingles = OnOff(jingles);
    job.hvr = OnOff(hvr);
    job.cuejng = OnOff(cuejng);
    job.cuehvr = OnOff(cuehvr);
    job.shufjng = OnOff(shufjng);
    job.shufhvr = OnOff(shufhvr);
    job.live = OnOff(live);
    job.cuejob = OnOff(cuejob);
    job.shutdown = OnOff(shutdown);
    job.jingleint = ValueOf(jingleint, txtjingleint);
    job.hvrint = ValueOf(hvrint, txthvrint);
    job.wafile = ValueOf(wafile, txtwafile);
    job.walist = ValueOf(walist, txtwalist);
    job.jnglist = ValueOf(jnglist, txtjnglist);
    job.hvrlist = ValueOf(hvrlist, txthvrlist);
    {
        // The job and the count land together: a crash leaves no job beyond jobno.
        Transaction transaction(store_);
        WriteJobRecord(store_, n, job);
        const long long count = JobCount(store_);
        // Only a new job raises the count: with 4 jobs stored, saving job 5 writes 5, while saving
        // job 3 leaves the 4 alone.
        if (count < n)
            store_.WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno,
                              std::to_string(count + 1));
        transaction.Commit();
    }

    // The controls are emptied only after the commit, because until then they hold the only copy
    // of the changes. The reload is also requested after it, when the store already has the new
    // job.
    ClearJobEditor();
    RequestReload(windows_);
    Shut();
}

} // namespace tessaril
