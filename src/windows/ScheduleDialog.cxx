/*
 * Edits a job's schedule, which the caller keeps as text: "d" for daily, "w" with weekday names
 * for weekly, or a single date, plus a time and a readable label. Open must come before Save,
 * because it stores the pointers to the caller's three controls that Save writes through; those
 * controls must outlive the dialog's use of them. Open resets the dialog, then reads the texts
 * into the pickers and boxes. Clicks switch between the modes, and Save checks the choice, writes
 * the texts back and closes.
 */
#include "windows/ScheduleDialog.hxx"

#include "base/Text.hxx"
#include "base/Time.hxx"
#include "windows/DialogPlace.hxx"

#include <string>

namespace tessaril
{

ScheduleDialog::ScheduleDialog(Clock& clock, Dialogs& dialogs)
    : SavingDialog("datetime"), clock_(clock), dialogs_(dialogs)
{
    geometry = {0, 0, kWidth, kHeight, false};
    Register("caption", caption);
    Register("lbldate", lbldate);
    Register("date1", date1);
    Register("lbltime", lbltime);
    Register("time1", time1);
    Register("checkloop", checkloop);
    Register("fraloop", fraloop);
    Register("radiodaily", radiodaily);
    Register("radioweekly", radioweekly);
    Register("lbldays", lbldays);
    const char* names[] = {"Check1", "Check2", "Check3", "Check4", "Check5", "Check6", "Check7"};
    int i = 0;
    // Pairs names with boxes by position, so both lists must keep the same order and length.
    for (CheckBox* box : DayBoxes())
        Register(names[i++], *box);
    Register("Combo1", Combo1);
    Register("cmdsave", cmdsave);
    Register("cmdcancel", cmdcancel);
    Combo1.SetEnabled(false);
    Reset();
}

std::array<CheckBox*, 7> ScheduleDialog::DayBoxes()
{
    return {&Check1, &Check2, &Check3, &Check4, &Check5, &Check6, &Check7};
}

void ScheduleDialog::Reset()
{
    const DateTime now = clock_.Now();
    checkloop.SetChecked(false);
    radiodaily.SetChecked(true);
    radioweekly.SetChecked(false);
    for (CheckBox* box : DayBoxes())
        box->SetChecked(false);
    // The picker offers no day before the one it was opened on.
    date1.SetMinimum(Date{1753, 1, 1});
    // Set while the minimum is low: if the clock has gone back since the last opening, the old
    // minimum would lie after today.
    date1.SetValue(now.date);
    date1.SetMinimum(now.date);
    time1.SetValue(TimeOfDay{});
    ApplyLoop();
}

void ScheduleDialog::LabelWeekdayBoxes()
{
    const Date today = clock_.Now().date;
    int i = 1;
    for (CheckBox* box : DayBoxes())
        box->SetCaption(WeekdayName(today.AddDays(i++).Weekday()));
}

// Derives what is shown and enabled from the loop box and the weekly button. The date picker and
// Combo1 take turns being visible, and the day boxes need both loop and weekly.
void ScheduleDialog::ApplyLoop()
{
    const bool loop = checkloop.Checked();
    date1.SetEnabled(!loop);
    date1.SetVisible(!loop);
    Combo1.SetVisible(loop);
    radiodaily.SetEnabled(loop);
    radioweekly.SetEnabled(loop);
    const bool days = loop && radioweekly.Checked();
    for (CheckBox* box : DayBoxes())
        box->SetEnabled(days);
}

void ScheduleDialog::SetLoop(bool loop)
{
    checkloop.SetChecked(loop);
    ApplyLoop();
}

void ScheduleDialog::SelectDaily()
{
    radiodaily.SetChecked(true);
    radioweekly.SetChecked(false);
    // The ticks stay in place while disabled; Save uses them for a weekly job only.
    for (CheckBox* box : DayBoxes())
        box->SetEnabled(false);
}

void ScheduleDialog::SelectWeekly()
{
    radioweekly.SetChecked(true);
    radiodaily.SetChecked(false);
    for (CheckBox* box : DayBoxes())
        box->SetEnabled(true);
}

void ScheduleDialog::Open(Field& labeldate, Field& labeltime, Label& lbldatetime,
                          const WindowGeometry& over)
{
    labeldate_ = &labeldate;
    labeltime_ = &labeltime;
    lbldatetime_ = &lbldatetime;
    // Clears what the previous opening left, before the caller's texts are read.
    Reset();

    const WindowGeometry centred = CentredOver(over, kWidth, kHeight);
    geometry.left = centred.left;
    geometry.top = centred.top;
    // The captions must be in place before a weekly schedule is compared with them below.
    LabelWeekdayBoxes();
    for (CheckBox* box : DayBoxes())
        box->SetEnabled(false);

    const DateTime now = clock_.Now();
    const std::string schedule = labeldate.Text();
    // The first character decides, in lower case only; other text, empty included, is tried as a
    // date.
    if (!schedule.empty() && schedule[0] == 'd') {
        SetLoop(true);
        SelectDaily();
    } else if (!schedule.empty() && schedule[0] == 'w') {
        SetLoop(true);
        SelectWeekly();
        const std::string lowered = Lower(schedule);
        for (CheckBox* box : DayBoxes()) {
            box->SetEnabled(true);
            // Compared without regard to case: "w  Monday Friday" ticks the boxes with those two
            // captions.
            box->SetChecked(lowered.find(Lower(box->Caption())) != std::string::npos);
        }
    } else {
        std::optional<Date> date = ParseDate(schedule);
        // Text that is no date becomes today, in the caller's field as well, already at opening.
        if (!date) {
            date = now.date;
            labeldate.SetText(FormatDate(now.date));
        }
        date1.SetMinimum(now.date);
        date1.SetValue(*date);
    }

    std::optional<TimeOfDay> time = ParseTime(labeltime.Text());
    if (!time) {
        time = now.time;
        labeltime.SetText(FormatTime(now.time));
    }
    time1.SetValue(*time);
    SetShown(true);
}

bool ScheduleDialog::Click(Control& control)
{
    if (&control == &checkloop) {
        ApplyLoop();
        return true;
    }
    if (&control == &radiodaily) {
        SelectDaily();
        return true;
    }
    if (&control == &radioweekly) {
        SelectWeekly();
        return true;
    }
    // A click on a day box needs no further work, since Save reads the ticks; true marks it as
    // handled.
    for (CheckBox* box : DayBoxes())
        if (&control == box)
            return true;
    return SaveOrCancel(control, cmdsave, cmdcancel);
}

RouteResult ScheduleDialog::Pick(Control& control, std::string_view value)
{
    if (&control == &date1)
        return date1.Pick(value) ? RouteResult::Done : RouteResult::BadValue;
    if (&control == &time1)
        return time1.Pick(value) ? RouteResult::Done : RouteResult::BadValue;
    return RouteResult::NotHandled;
}

BoxAnswer ScheduleDialog::Inform(const std::string& text, const std::string& title)
{
    return dialogs_.MessageBox(text, title, BoxIcon::Information, BoxButtons::Ok);
}

void ScheduleDialog::Save()
{
    const TimeOfDay t = time1.Value();
    const DateTime now = clock_.Now();
    // Midnight is refused for looping jobs too. The picker moves to 00:00:01 and the dialog stays
    // open, so a second Save can accept that.
    if (t == TimeOfDay{}) {
        Inform("If you want to schedule jobs at midnight, schedule them at least one second "
               "after 00:00",
               "Midnight Job");
        time1.SetValue(TimeOfDay::Hms(0, 0, 1));
        return;
    }
    const bool loop = checkloop.Checked();
    if (!loop && date1.Enabled() && date1.Value() < now.date) {
        Inform("You cannot schedule a job earlier than today. Change the date or switch to "
               "looping mode.",
               "Input error");
        return;
    }
    // The present second counts as too late: at 14:30:00, a job for today at 14:30:00 is refused.
    if (!loop && date1.Value() == now.date && !(t > now.time)) {
        Inform("You cannot schedule a job earlier than now. Change the time or switch to looping "
               "mode.",
               "Input error");
        return;
    }
    const bool weekly = loop && radioweekly.Checked();
    // Every ticked name brings a space in front, as in " Monday Friday".
    std::string days;
    for (CheckBox* box : DayBoxes())
        if (box->Checked())
            days += " " + box->Caption();
    // "w " alone would name no day: the editor and the calendar expect at least one.
    if (weekly && days.empty()) {
        Inform("Choose at least one day of the week for a weekly job.", "Input error");
        return;
    }

    const std::string time_text = FormatTime(t);
    labeltime_->SetText(time_text);
    if (loop && !weekly) {
        labeldate_->SetText("d");
        lbldatetime_->SetText("Running daily at " + time_text);
    } else if (weekly) {
        // "w " and the leading space of days make two spaces, as in "w  Monday Friday".
        const std::string schedule = "w " + days;
        labeldate_->SetText(schedule);
        std::string list;
        // Starts at 3 to skip the letter and both spaces, then turns each space left into a comma
        // and a space: "monday, friday". The lower case is for the label; the stored schedule
        // keeps the captions' spelling.
        for (char c : Lower(schedule.substr(3))) {
            if (c == ' ')
                list += ", ";
            else
                list += c;
        }
        list = CutWithDots(list, 25, 22);
        lbldatetime_->SetText("Running every " + list + " at " + time_text);
    } else {
        labeldate_->SetText(FormatDate(date1.Value()));
        lbldatetime_->SetText("Running on " + FormatLongDate(date1.Value()) + " at " + time_text);
    }
    // Reached only after all the checks have passed; the earlier returns leave the dialog open
    // with its entries.
    Shut();
}

void ScheduleDialog::Shut()
{
    SetShown(false);
}

} // namespace tessaril
