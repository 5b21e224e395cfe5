/*
 * Exercises the state behind the windows: finding controls by window and name, list selection, the
 * status line and the tray tooltip. The tests build a MainWindows or ListBox of their own, so
 * nothing carries over from one test to another. They set fields through members or shared
 * setters, call helpers such as UpdateStatusLine or ShowCountdown where the result depends on
 * them, and read the texts back. The tooltip is read straight after the countdowns are set, with
 * no refresh call between, so those setters must leave it up to date.
 */
#include "windowstate/MainWindows.hxx"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessaril
{
namespace
{

TEST(WindowState, ControlsAreFoundByWindowAndName)
{
    MainWindows w;
    w.jobs.nextjob.SetText("3");
    // The member is switch_field in both rotation windows, but its registered name differs:
    // "enabjingles" here and "enabhvr" in the other.
    w.jingles.switch_field.SetText("stop");
    w.hvr.List1.SetLines({"1. C:\\a.mp3", "2. C:\\b.mp3"});

    // Rows whose text is not set above pin the initial captions. The second row shows that letter
    // case does not matter for window or control names, and the List1 row that a list's text is
    // its lines joined by a line feed, with none after the last.
    static const struct {
        const char* window;
        const char* control;
        const char* text;
    } cases[] = {
        {"main", "nextjob", "3"},
        {"MAIN", "NextJob", "3"},
        {"main", "lblnextjob", "Next job to be run :"},
        {"main", "lblwait", "Deleting jobs ..."},
        {"jingles", "enabjingles", "stop"},
        {"jingles", "lblwait", "Deleting jingles ..."},
        {"hvr", "enabhvr", ""},
        {"hvr", "List1", "1. C:\\a.mp3\n2. C:\\b.mp3"},
        {"jingles", "lblcountdown", "Running jingle x in :"},
        {"hvr", "lblcountdown", "Running jingle x in :"},
        {"tray", "mnudis", "&Disable Scheduler"},
        {"main", "Command3", "Jobs : OFF"},
        // Found by caption, as a script writes it.
        {"hvr", "HVR : OFF", "HVR : OFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.control);
        WindowState* window = w.Find(c.window);
        // ASSERT rather than EXPECT, because the pointer is used on the next line; a null ends the
        // whole test, not just this row.
        ASSERT_NE(window, nullptr);
        Control* control = window->Find(c.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Text(), c.text);
    }

    // Each window has only its own fields.
    EXPECT_EQ(w.jingles.Find("enabhvr"), nullptr);
    EXPECT_EQ(w.hvr.Find("enabjingles"), nullptr);
    EXPECT_EQ(w.jingles.Find("nextjob"), nullptr);
    EXPECT_EQ(w.jobs.Find("no such control"), nullptr);
    EXPECT_EQ(w.Find("editjob"), nullptr);

    // Setting by name reaches the member.
    w.Find("main")->Find("reset")->SetText("reset");
    EXPECT_EQ(w.jobs.reset.Text(), "reset");
}

TEST(WindowState, EveryNameIsRegisteredOnce)
{
    MainWindows w;
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (WindowState* window :
         {static_cast<WindowState*>(&w.jobs), static_cast<WindowState*>(&w.jingles),
          static_cast<WindowState*>(&w.hvr), static_cast<WindowState*>(&w.tray)}) {
        const auto names = window->Names();
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(window->Find(names[i]), window->Find(std::string(names[i])));
            // Starting at i + 1 compares each pair once and never a name with itself: four names
            // take six comparisons.
            for (std::size_t j = i + 1; j < names.size(); ++j)
                EXPECT_NE(names[i], names[j]) << window->Name();
        }
    }
}

TEST(WindowState, SharedLinesGoToAllThreeMainWindows)
{
    MainWindows w;
    // The pointer to member picks the same field in each of the three windows, so one call sets
    // them all.
    w.SetOnAll(&MainWindowState::Command4, "Jingles : ON");
    w.SetVisibleOnAll(&MainWindowState::Label3, true);
    for (MainWindowState* m : w.Main()) {
        EXPECT_EQ(m->Command4.Text(), "Jingles : ON") << m->Name();
        EXPECT_TRUE(m->Label3.Visible()) << m->Name();
    }
    EXPECT_EQ(w.Main()[0]->Name(), "main");
    EXPECT_EQ(w.Main()[1]->Name(), "jingles");
    EXPECT_EQ(w.Main()[2]->Name(), "hvr");
    // Comparing addresses shows that Rotation returns the window itself and not a copy.
    EXPECT_EQ(&w.Rotation(RotationKind::Songs), &w.hvr);
}

TEST(WindowState, ListSelectionFollowsTheLines)
{
    ListBox list;
    list.SetText("a\nb\nc");
    EXPECT_EQ(list.Count(), 3);
    // Picked as 2, then 0, yet SelectedIndexes gives them in ascending order.
    list.SetSelected(2, true);
    list.SetSelected(0, true);
    list.SetSelected(7, true); // no such line
    list.SetSelected(-1, true);
    EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{0, 2}));
    // With three lines the valid indexes are 0 to 2, so 5 leaves no current line.
    list.SetCurrent(5);
    EXPECT_EQ(list.Current(), -1);
    list.SetCurrent(1);
    EXPECT_EQ(list.Current(), 1);

    list.AddLine("d");
    EXPECT_FALSE(list.Selected(3));
    // New lines drop the old selection entirely: index 0 was selected and still exists, but it
    // does not stay selected.
    list.SetLines({"x"});
    EXPECT_TRUE(list.SelectedIndexes().empty());
    EXPECT_EQ(list.Current(), -1);
    // Empty text means no lines, not one empty line.
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
}

TEST(StatusLine, ShowsTheThreeSwitches)
{
    static const struct {
        const char* jobs;
        const char* jingles;
        const char* hvr;
        const char* line;
        bool active;
    } cases[] = {
        {"", "", "", "Jobs: ON | Jingles: ON | Heavy Rotation: ON", true},
        {"stop", "stop", "stop", "Jobs: OFF | Jingles: OFF | Heavy Rotation: OFF", false},
        {"", "stop", "", "Jobs: ON | Jingles: OFF | Heavy Rotation: ON", true},
        {"stop", "stop", "", "Jobs: OFF | Jingles: OFF | Heavy Rotation: ON", true},
        // A stored switch text other than yes/no shows no word and does not count as on.
        {"YES", "stop", "stop", "Jobs:  | Jingles: OFF | Heavy Rotation: OFF", false},
        {"YES", "", "stop", "Jobs:  | Jingles: ON | Heavy Rotation: OFF", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Fresh windows for each row, so a text or colour left by the row before cannot make this
        // one pass.
        MainWindows w;
        w.jobs.enabjobs.SetText(c.jobs);
        w.jingles.switch_field.SetText(c.jingles);
        w.hvr.switch_field.SetText(c.hvr);
        UpdateStatusLine(w);
        for (MainWindowState* m : w.Main()) {
            EXPECT_EQ(m->lbljobstatus.Text(), c.line) << m->Name();
            // The parentheses around Rgb keep the preprocessor from splitting the macro's
            // arguments at the commas inside the braces.
            EXPECT_EQ(m->lbljobstatus.Colour(), c.active ? (Rgb{192, 0, 0}) : (Rgb{0, 0, 0}));
        }
        // The menu item offers the opposite of the present state: one switch on is enough for it
        // to say Disable.
        EXPECT_EQ(w.tray.mnudis.Text(), c.active ? "&Disable Scheduler" : "&Enable Scheduler");
    }
}

TEST(StatusLine, RequestReloadSetsOnlyTheRequest)
{
    MainWindows w;
    w.jobs.nextjob.SetText("4");
    RequestReload(w);
    EXPECT_EQ(w.jobs.reset.Text(), "reset");
    EXPECT_EQ(w.jobs.nextjob.Text(), "4");
}

// The notification icon's tooltip: what is on air and the soonest of the three countdowns,
// as the windows' countdowns stand.
TEST(TrayToolTip, SaysWhatIsOnAirAndWhatComesNext)
{
    // Holds three cases: no name means no countdown, a name without seconds is a countdown with no
    // time to show, and both together is a running one.
    struct Shown {
        const char* what; // nullptr: no countdown
        std::optional<int> seconds;
    };
    static const struct {
        Shown job;
        Shown jingle;
        Shown song;
        const char* next;
    } cases[] = {
        {{"job 5", 723}, {"jingle 3", 80}, {"song 2", 540}, "\nNext: jingle 3 in 00:01:20"},
        {{"job 5", 59}, {"jingle 3", 80}, {nullptr, {}}, "\nNext: job 5 in 00:00:59"},
        // A job waiting for its cue shows no time: the next of the others.
        {{"job 5", std::nullopt}, {nullptr, {}}, {"song 2", 3600}, "\nNext: song 2 in 01:00:00"},
        // Everything off, or nothing left today.
        {{nullptr, {}}, {nullptr, {}}, {nullptr, {}}, ""},
    };
    const auto show = [](MainWindowState& window, const Shown& shown) {
        if (shown.what)
            ShowCountdown(window, shown.what, shown.seconds);
        else
            ClearCountdown(window);
    };
    for (const auto& c : cases) {
        MainWindows w;
        w.SetOnAll(&MainWindowState::lblplay, "Playing : Artist A - Song A [04:00]");
        show(w.jobs, c.job);
        show(w.jingles, c.jingle);
        show(w.hvr, c.song);
        EXPECT_EQ(w.tray.tooltip.Text(),
                  std::string("Tessaril\nPlaying : Artist A - Song A [04:00]") + c.next)
            << w.jobs.lblcountdown.Text() << " | " << w.jingles.lblcountdown.Text() << " | "
            << w.hvr.lblcountdown.Text();
        EXPECT_EQ(w.Find("tray")->Find("tooltip")->Text(), w.tray.tooltip.Text());
    }

    // The line shows what the countdown holds.
    MainWindows shown;
    ShowCountdown(shown.jingles, "jingle 3", 80);
    EXPECT_EQ(shown.jingles.lblcountdown.Text(), "Running jingle 3 in : 00:01:20");
    // Without seconds the line keeps its wording and ends after the colon and space.
    ShowCountdown(shown.jobs, "job 5", std::nullopt);
    EXPECT_EQ(shown.jobs.lblcountdown.Text(), "Running job 5 in : ");

    // A long title is cut, so that the whole tip stays within what notification areas show.
    MainWindows w;
    // The playing line is 210 characters long. The tip's first line takes 9 with its line break
    // and the countdown part 25 with its own, so a limit of 127 leaves 93 for the playing line,
    // dots included.
    w.SetOnAll(&MainWindowState::lblplay, "Playing : " + std::string(200, 'x'));
    ShowCountdown(w.jobs, "job 12", 86399);
    const std::string tip = w.tray.tooltip.Text();
    EXPECT_LE(tip.size(), 127u);
    // The cut has to fall in the title: the countdown after it must survive whole, here with 86399
    // seconds, the last second of a day.
    EXPECT_TRUE(tip.ends_with("xxx...\nNext: job 12 in 23:59:59")) << tip;
}

} // namespace
} // namespace tessaril
