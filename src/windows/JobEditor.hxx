// The job editor ("jobedit"): one job created or changed, every task of the job record as a
// check box with the text fields of the two intervals and the four paths, and the schedule in
// two hidden fields that the schedule dialog fills. Save checks the whole job in a fixed order
// and writes all 21 values only when every check has passed; Cancel and the close box write
// nothing. Whenever the editor closes it keeps its place.
//
// Every box, ticked or unticked by code, runs the same interlocks as a click, and every text the
// program puts into the file field runs the same change handling as typing, so the editor is in
// the same state however it got there. Modal over the Jobs window; user-interface thread.
#pragma once

#include "platform/Clock.hxx"
#include "platform/Dialogs.hxx"
#include "platform/Screen.hxx"
#include "player/PlayerNames.hxx"
#include "store/Store.hxx"
#include "windows/MediaDialogs.hxx"
#include "windows/SavingDialog.hxx"
#include "windows/ScheduleDialog.hxx"
#include "windowstate/MainWindows.hxx"

#include <array>
#include <string>
#include <string_view>

namespace tessaril
{

// What the file field holds for a live-feed job: the player's line input, shown with this title.
inline constexpr std::string_view kLiveStreamAddress = "line://title=Tessaril_Scheduled_Live_Feed";

class JobEditor final : public SavingDialog
{
public:
    JobEditor(Store& store, Clock& clock, Dialogs& dialogs, Screen& screen, MainWindows& windows,
              ScheduleDialog& schedule, PlayerNames player);

    static constexpr double kWidth = 8700;
    static constexpr double kHeight = 7245;

    // "Job Window" at design; "New Job" or "Editing Job N" once open.
    Field caption{"Job Window"};
    Label lbljobno{"Job No. : "};
    // The number N of the job being edited, shown after "Job No. : ".
    Label jobno;
    Label lblname{"Job Name  / Description :"};
    EntryBox txtjobname;
    Button cmddatetime{"C&hange date / time"};
    // The schedule: "d", "w " and weekday names, or a date "dd mmmm yyyy"; and "HH:mm:ss".
    Field labeldate;
    Field labeltime;
    Label lbldatetime{"Running :"};

    Label fraplayer;
    CheckBox washuffle{"Enable &Shuffle"};
    CheckBox warepeat{"Enable &Repeat"};
    CheckBox waclear;
    Label fratessaril{"Tessaril tasks to perform :"};
    CheckBox jingles{"&Enable Jingles"};
    CheckBox hvr{"E&nable Heavy Rotation"};
    Label lbljngrow{"Jingles :"};
    CheckBox cuejng{"&Cue"};
    CheckBox shufjng{"Sh&uffle"};
    Label lblhvrrow{"HVR Songs :"};
    CheckBox cuehvr{"C&ue"};
    CheckBox shufhvr{"Shu&ffle"};
    Label framisc{"Misc. tasks and options  :"};
    CheckBox live{"Enter &Live Feed Mode"};
    CheckBox cuejob{"Cue File Loading Tas&k"};
    CheckBox shutdown{"Shut &Down Computer"};
    CheckBox jingleint{"Set Jingle playing &interval to :"};
    EntryBox txtjingleint;
    Label lbljngmin{"minutes."};
    CheckBox hvrint{"Set HVR song playing in&terval to :"};
    EntryBox txthvrint;
    Label lblhvrmin{"minutes."};
    Label frafiles{"File loading tasks :"};
    CheckBox wafile;
    EntryBox txtwafile;
    Button cmdbrowsefile{"Browse"};
    CheckBox walist;
    EntryBox txtwalist;
    Button cmdbrowselist{"Browse"};
    CheckBox jnglist{"Load Jin&gle list :"};
    EntryBox txtjnglist;
    Button cmdbrowsejng{"Browse"};
    CheckBox hvrlist{"Load Heav&y Rotation song list :"};
    EntryBox txthvrlist;
    Button cmdbrowsehvr{"Browse"};
    Button cmdcancel{"Cancel"};
    // The default button: Enter saves.
    Button cmdsave{"Sa&ve"};

    // The Jobs window's "New job": a new job numbered after the last, for today, a quarter of
    // an hour from now on the whole minute.
    void OpenNewJob();
    // Job index + 1 for editing; nothing for a negative index (no selection).
    void OpenJobEditor(int index);
    // Every task box unticked, the fields emptied and their text black again, the schedule
    // fields and the job number emptied.
    void ClearJobEditor();

    // A box ticked or unticked by the program, with its interlocks when that changes it.
    void Tick(CheckBox& box, bool ticked);
    // A field's text set by the program, with its change handling when that changes it.
    void SetField(EntryBox& box, std::string_view text);

    // The focus selects the whole text of these fields; the list fields select it whenever
    // their text changes (for the views).
    bool SelectsAllOnFocus(const EntryBox& box) const;
    bool SelectsAllOnChange(const EntryBox& box) const;

    bool Click(Control& control) override;
    bool TextChanged(EntryBox& box) override;

    // The song and playlist dialogs shared with the other windows; until this is called the
    // editor has its own, for MP3 files.
    void UseMediaDialogs(MediaDialogs& media) { media_ = &media; }

private:
    void Save() override;
    void Shut() override;
    struct Path {
        CheckBox* box;
        EntryBox* field;
        Button* browse;
    };

    void Reset();
    void Place();
    void Interlock(CheckBox& box);
    void FileFieldChanged();
    void LiveOn();
    void LiveOff();
    void ShutdownOn();
    void ShutdownOff();
    void EnableTasks();
    void Browse(EntryBox& field);
    bool PathRefused(CheckBox& box, EntryBox& field, std::string_view what);
    bool SpacingRefused(const std::string& schedule, TimeOfDay t, long long n);
    void Refuse(const std::string& text, const std::string& title, BoxIcon icon);
    std::array<CheckBox*, 14> LiveDisables();
    std::array<Path, 4> Paths();

    Store& store_;
    Clock& clock_;
    Dialogs& dialogs_;
    Screen& screen_;
    MainWindows& windows_;
    ScheduleDialog& schedule_;
    PlayerNames player_;
    MediaDialogs own_media_{dialogs_};
    MediaDialogs* media_ = &own_media_;
};

} // namespace tessaril
