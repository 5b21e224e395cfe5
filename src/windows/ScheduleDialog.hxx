// The schedule dialog ("datetime"): a fixed date and time, or a time that loops daily or on
// chosen weekdays, for the job editor. It stores nothing: an accepted Save writes the schedule
// into the editor's labeldate, labeltime and summary line lbldatetime and closes; Cancel and
// a refused Save leave them as they were. Modal over the job editor; user-interface thread.
#pragma once

#include "platform/Clock.hxx"
#include "platform/Dialogs.hxx"
#include "windows/SavingDialog.hxx"

#include <array>

namespace tessaril
{

class ScheduleDialog final : public SavingDialog
{
public:
    ScheduleDialog(Clock& clock, Dialogs& dialogs);

    // Its size in twips; it opens centred over the editor.
    static constexpr double kWidth = 5700;
    static constexpr double kHeight = 3945;

    Field caption{"Job Time / Date Settings"};
    Label lbldate{"Date :"};
    DatePicker date1;
    Label lbltime{"Time :"};
    TimePicker time1;
    CheckBox checkloop{"Loop job"};
    Label fraloop{"Job Looping Details :"};
    OptionButton radiodaily{"Daily"};
    OptionButton radioweekly{"Weekly"};
    Label lbldays{"Days of the week on which the job will repeat :"};
    // The seven days from tomorrow on, captioned by LabelWeekdayBoxes.
    CheckBox Check1, Check2, Check3, Check4, Check5, Check6, Check7;
    // A disabled drop-down showing this text, in the place of the date picker while the job
    // loops.
    Label Combo1{"No specific date set", false};
    Button cmdsave{"Save"};
    Button cmdcancel{"Cancel"};

    std::array<CheckBox*, 7> DayBoxes();

    // The opening the editor does: the dialog in its design state over the editor, the day
    // boxes captioned, then the controls set from the editor's fields (an unreadable date or
    // time there is replaced by today's or now), and shown.
    void Open(Field& labeldate, Field& labeltime, Label& lbldatetime, const WindowGeometry& over);
    // Box i gets the weekday name of the day i days after today: box 1 tomorrow's, box 7
    // today's.
    void LabelWeekdayBoxes();

    // The same interlocks as a click: "Loop job" ticked or not, "Daily" or "Weekly" selected.
    void SetLoop(bool loop);
    void SelectDaily();
    void SelectWeekly();

    bool Click(Control& control) override;
    RouteResult Pick(Control& control, std::string_view value) override;

private:
    void Save() override;
    void Shut() override;
    void Reset();
    void ApplyLoop();
    BoxAnswer Inform(const std::string& text, const std::string& title);

    Clock& clock_;
    Dialogs& dialogs_;
    Field* labeldate_ = nullptr;
    Field* labeltime_ = nullptr;
    Label* lbldatetime_ = nullptr;
};

} // namespace tessaril
