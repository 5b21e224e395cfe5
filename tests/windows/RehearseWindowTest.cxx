// The "Rehearse today" window's model with a runner that only records: what a rehearsal is
// started with, how the day that comes back becomes marks and lines, the zoom and the span in
// view, and that closing or a second opening never lets a stale rehearsal through.
#include "windows/RehearseWindow.hxx"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

class RecordingRunner final : public RehearsalRunner
{
public:
    DateTime Start(const rehearse::LiveState& r, Callbacks c) override
    {
        ++starts;
        request = r;
        callbacks = std::move(c);
        return {{2010, 3, 5}, TimeOfDay::Hms(8, 0, 0), 250};
    }
    void Cancel() override
    {
        ++cancels;
        callbacks = {};
    }
    int starts = 0;
    int cancels = 0;
    rehearse::LiveState request;
    Callbacks callbacks;
};

constexpr int H = 3600;
using rehearse::Band;
using rehearse::EventKind;
using rehearse::WarningKind;

rehearse::Event Event(int time, Band band, EventKind kind, std::string text, std::string name = "",
                      bool ok = true, int seconds = 0)
{
    return {time, kind, band, std::move(text), 0, std::move(name), ok, seconds};
}

// A day from 08:00 with an event of every shape: the start line, a cued job, a failed jingle,
// live feed that ends and one that does not, a timed warning on a band and one across all of
// them, and two for the whole day.
rehearse::Plan Day()
{
    rehearse::Plan day;
    day.date = {2010, 3, 5};
    day.from = 8 * H;
    day.events = {
        Event(8 * H, Band::Jobs, EventKind::Start, "player: an empty player"),
        Event(9 * H, Band::Jobs, EventKind::Cue, "job 1 \"News\" waits: held 00:02:00", "News", true,
              120),
        Event(9 * H + 120, Band::Jobs, EventKind::Job, "1 \"News\" OK", "News"),
        Event(10 * H, Band::Jingles, EventKind::Jingle, "2 /j/gone.mp3 FAILED", "/j/gone.mp3",
              false),
        Event(17 * H, Band::LiveFeed, EventKind::Live, "starts: line:// (job \"Live\")"),
        Event(18 * H, Band::LiveFeed, EventKind::Live, "ends: job \"Later\""),
        Event(22 * H, Band::LiveFeed, EventKind::Live, "starts: line:// (job \"Late\")"),
    };
    day.warnings = {
        {std::nullopt, WarningKind::Missing, "jingle 2 /j/gone.mp3 does not exist", Band::Jingles},
        {std::nullopt, WarningKind::Length, "the length of /x is not known", std::nullopt},
        {12 * H, WarningKind::SameSecond, "jobs 2 and 3", Band::Jobs},
        {20 * H, WarningKind::Box, "the program would show a box", std::nullopt},
    };
    return day;
}

class RehearseWindowTest : public ::testing::Test
{
protected:
    void Open()
    {
        window_->Open();
        ASSERT_EQ(runner_.starts, 1);
    }
    void Finish(rehearse::Plan day = Day())
    {
        ASSERT_TRUE(runner_.callbacks.done);
        auto done = runner_.callbacks.done;
        done(std::move(day));
    }

    MainWindows windows_;
    RecordingRunner runner_;
    std::unique_ptr<RehearseWindow> window_ = std::make_unique<RehearseWindow>(windows_, &runner_);
};

TEST_F(RehearseWindowTest, OpeningRehearsesWithWhatOnlyTheRunningProgramKnows)
{
    windows_.jobs.lbljngcnt.SetText("08:10:00");
    windows_.jobs.lblhvrcnt.SetText("08:25:00");
    windows_.jingles.next_field.SetText("3");
    windows_.hvr.next_field.SetText("2");
    windows_.jobs.geometry = {1000, 2000, kMainWindowWidth, kMainWindowHeight, false, false};
    Open();
    EXPECT_TRUE(window_->Shown());
    EXPECT_TRUE(window_->Running());
    EXPECT_EQ(runner_.request.lbljngcnt, "08:10:00");
    EXPECT_EQ(runner_.request.lblhvrcnt, "08:25:00");
    EXPECT_EQ(runner_.request.nextjng, "3");
    EXPECT_EQ(runner_.request.nextsong, "2");
    // Centred over the Jobs window, at its own size.
    EXPECT_EQ(window_->geometry.width, RehearseWindow::kDesignWidth);
    EXPECT_DOUBLE_EQ(window_->geometry.left,
                     1000 + (kMainWindowWidth - RehearseWindow::kDesignWidth) / 2);
    EXPECT_TRUE(window_->progress.Visible());
    EXPECT_EQ(window_->progress.Text(), "0");
    EXPECT_FALSE(window_->cmdrun.Enabled());
    EXPECT_FALSE(window_->cmdzoomin.Enabled());
    EXPECT_EQ(window_->Day(), nullptr);
    EXPECT_EQ(window_->lblday.Text(), "Friday, 05 March 2010, from 08:00:00 to midnight");

    int told = 0;
    window_->SetChangedObserver([&] { ++told; });
    runner_.callbacks.progress(0.423);
    EXPECT_EQ(window_->progress.Text(), "42");
    EXPECT_EQ(told, 1);
    runner_.callbacks.progress(0.426);
    EXPECT_EQ(told, 1) << "the same percent again changes nothing";

    // Opened again while open: to the front, no second rehearsal.
    window_->Open();
    EXPECT_EQ(runner_.starts, 1);
}

TEST_F(RehearseWindowTest, TheDayBecomesMarksAndLines)
{
    Open();
    Finish();
    EXPECT_FALSE(window_->Running());
    EXPECT_FALSE(window_->progress.Visible());
    EXPECT_TRUE(window_->cmdrun.Enabled());
    ASSERT_NE(window_->Day(), nullptr);
    EXPECT_EQ(window_->lblday.Text(), "Friday, 05 March 2010, from 08:00:00 to midnight");
    EXPECT_EQ(window_->lblstart.Text(), "Starting from player: an empty player");
    EXPECT_EQ(window_->lblstatus.Text(), "6 events, 4 warnings.");
    EXPECT_EQ(window_->lstevents.Count(), 6);
    EXPECT_EQ(window_->lstevents.Lines()[0], "09:00:00 cue job 1 \"News\" waits: held 00:02:00");
    EXPECT_EQ(window_->lstwarnings.Lines(),
              (std::vector<std::string>{
                  "--:--:-- missing jingle 2 /j/gone.mp3 does not exist",
                  "--:--:-- length the length of /x is not known",
                  "12:00:00 same-second jobs 2 and 3",
                  "20:00:00 box the program would show a box",
              }));
    EXPECT_EQ(window_->AllDayWarnings(Band::Jingles), 1);
    EXPECT_EQ(window_->AllDayWarnings(Band::Jobs), 0);
    // What the band's name says of them, and the lines its tip shows.
    EXPECT_EQ(window_->AllDayNote(Band::Jingles), "1 warning");
    EXPECT_EQ(window_->AllDayNote(Band::Jobs), "");
    EXPECT_EQ(window_->AllDayLines(Band::Jingles),
              (std::vector<std::string>{"--:--:-- missing jingle 2 /j/gone.mp3 does not exist"}));

    struct Expected {
        int time;
        int end;
        std::optional<Band> band;
        bool lasting;
        bool warning;
        bool failed;
        const char* label;
    };
    const Expected expected[] = {
        {9 * H, 9 * H + 120, Band::Jobs, true, false, false, ""},
        {9 * H + 120, 9 * H + 120, Band::Jobs, false, false, false, "News"},
        {10 * H, 10 * H, Band::Jingles, false, false, true, "gone.mp3"},
        // Live feed lasts until it ends, or until the end of the day.
        {17 * H, 18 * H, Band::LiveFeed, true, false, false, "live feed"},
        {18 * H, 18 * H, Band::LiveFeed, false, false, false, ""},
        {22 * H, kSecondsPerDay, Band::LiveFeed, true, false, false, "live feed"},
        {12 * H, 12 * H, Band::Jobs, false, true, false, "same-second"},
        {20 * H, 20 * H, std::nullopt, false, true, false, "box"},
    };
    const auto& marks = window_->Marks();
    ASSERT_EQ(marks.size(), std::size(expected));
    for (std::size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(marks[i].tip);
        EXPECT_EQ(marks[i].time, expected[i].time);
        EXPECT_EQ(marks[i].end, expected[i].end);
        EXPECT_EQ(marks[i].band, expected[i].band);
        EXPECT_EQ(marks[i].lasting, expected[i].lasting);
        EXPECT_EQ(marks[i].warning, expected[i].warning);
        EXPECT_EQ(marks[i].failed, expected[i].failed);
        EXPECT_EQ(marks[i].label, expected[i].label);
    }
    EXPECT_EQ(marks[6].tip, "12:00:00 same-second jobs 2 and 3");

    // A day cut short: live feed ends with the computer, and the lines say why.
    window_->Click(window_->cmdrun);
    rehearse::Plan shut = Day();
    shut.ended_at = 23 * H;
    shut.cancelled = true;
    shut.until = 23 * H + 30 * 60;
    Finish(shut);
    EXPECT_EQ(window_->Marks()[5].end, 23 * H);
    EXPECT_EQ(window_->lblday.Text(), "Friday, 05 March 2010, from 08:00:00 to 23:30:00");
    EXPECT_EQ(window_->lblstatus.Text(),
              "6 events, 4 warnings; the computer shuts down at 23:00:00; the rehearsal did "
              "not get to the end of the day.");
}

TEST_F(RehearseWindowTest, ZoomKeepsItsAnchorAndTheSpanStaysInTheDay)
{
    // The zoom box offers the whole rest of the day and each span shorter than it.
    static constexpr struct {
        int from;
        std::vector<std::string> (*lines)();
    } boxes[] = {
        {8 * H,
         [] {
             return std::vector<std::string>{"Rest of the day", "12 hours", "6 hours",
                                             "3 hours",         "2 hours",  "1 hour"};
         }},
        {22 * H + 30 * 60,
         [] {
             return std::vector<std::string>{"Rest of the day", "1 hour"};
         }},
        {23 * H + 20 * 60, [] { return std::vector<std::string>{"Rest of the day"}; }},
    };
    for (const auto& box : boxes) {
        window_ = std::make_unique<RehearseWindow>(windows_, &runner_);
        runner_.starts = 0;
        Open();
        rehearse::Plan day = Day();
        day.from = box.from;
        Finish(day);
        EXPECT_EQ(window_->cbozoom.Lines(), box.lines()) << box.from;
        EXPECT_EQ(window_->cbozoom.Current(), 0);
        EXPECT_EQ(window_->SpanStart(), box.from);
        EXPECT_EQ(window_->SpanEnd(), kSecondsPerDay);
        EXPECT_EQ(window_->cmdzoomin.Enabled(), box.lines().size() > 1);
        EXPECT_FALSE(window_->cmdzoomout.Enabled());
        EXPECT_FALSE(window_->viewstart.Enabled());
    }

    window_ = std::make_unique<RehearseWindow>(windows_, &runner_);
    runner_.starts = 0;
    Open();
    Finish();
    // 08:00 to midnight, zoomed in at 12:00 (a quarter of the way): 12:00 stays a quarter in.
    EXPECT_EQ(window_->Pick(window_->anchor, "12:00:00"), RouteResult::Done);
    window_->Click(window_->cmdzoomin);
    EXPECT_EQ(window_->SpanStart(), 9 * H);
    EXPECT_EQ(window_->SpanEnd(), 21 * H);
    EXPECT_EQ(window_->lblspan.Text(), "09:00:00 to 21:00:00");
    EXPECT_EQ(window_->anchor.Text(), "15:00:00") << "the middle, for the buttons";
    EXPECT_TRUE(window_->viewstart.Enabled());
    EXPECT_TRUE(window_->cmdzoomout.Enabled());
    // The box goes straight to an hour around the middle.
    window_->cbozoom.SetCurrent(5);
    window_->SelectionChanged(window_->cbozoom);
    EXPECT_EQ(window_->SpanStart(), 14 * H + 30 * 60);
    EXPECT_EQ(window_->SpanEnd(), 15 * H + 30 * 60);
    EXPECT_FALSE(window_->cmdzoomin.Enabled());
    // Moved along the day, but never past its ends.
    static constexpr struct {
        const char* picked;
        int start;
    } moves[] = {{"20:15:00", 20 * H + 15 * 60}, {"23:30:00", 23 * H}, {"06:00:00", 8 * H}};
    for (const auto& move : moves) {
        EXPECT_EQ(window_->Pick(window_->viewstart, move.picked), RouteResult::Done);
        EXPECT_EQ(window_->SpanStart(), move.start) << move.picked;
        EXPECT_EQ(window_->viewstart.Value().seconds, move.start);
    }
    EXPECT_EQ(window_->Pick(window_->viewstart, "noon"), RouteResult::BadValue);
    // A warning picked in the list comes to the middle of the view; one of the whole day
    // moves nothing.
    window_->lstwarnings.SetCurrent(3);
    window_->SelectionChanged(window_->lstwarnings);
    EXPECT_EQ(window_->SpanStart(), 19 * H + 30 * 60);
    window_->lstwarnings.SetCurrent(0);
    window_->SelectionChanged(window_->lstwarnings);
    EXPECT_EQ(window_->SpanStart(), 19 * H + 30 * 60);
    // Zoomed out at the day's end: the span keeps within it.
    window_->Pick(window_->viewstart, "23:00:00");
    EXPECT_EQ(window_->Pick(window_->anchor, "23:59:59"), RouteResult::Done);
    window_->Click(window_->cmdzoomout);
    EXPECT_EQ(window_->SpanStart(), 22 * H);
    EXPECT_EQ(window_->SpanEnd(), kSecondsPerDay);
}

// Zoomed from the whole rest of the day, the view keeps beginning at the present: the box's
// hour and the buttons' spans open on the hour from now. Moved along the day, a zoom keeps
// the middle of the view again.
TEST_F(RehearseWindowTest, AZoomFromThePresentStaysAtThePresent)
{
    Open();
    Finish();
    ASSERT_EQ(window_->SpanStart(), 8 * H);
    window_->cbozoom.SetCurrent(5);
    window_->SelectionChanged(window_->cbozoom);
    EXPECT_EQ(window_->lblspan.Text(), "08:00:00 to 09:00:00");
    window_->Click(window_->cmdzoomout);
    EXPECT_EQ(window_->lblspan.Text(), "08:00:00 to 10:00:00");
    window_->cbozoom.SetCurrent(0);
    window_->SelectionChanged(window_->cbozoom);
    window_->Click(window_->cmdzoomin);
    EXPECT_EQ(window_->lblspan.Text(), "08:00:00 to 20:00:00");

    EXPECT_EQ(window_->Pick(window_->viewstart, "12:00:00"), RouteResult::Done);
    window_->Click(window_->cmdzoomin);
    EXPECT_EQ(window_->lblspan.Text(), "15:00:00 to 21:00:00");
}

TEST_F(RehearseWindowTest, ClosingCancelsAndNothingStaleGetsThrough)
{
    Open();
    RehearsalRunner::Callbacks stale = runner_.callbacks;
    EXPECT_TRUE(window_->Close());
    EXPECT_FALSE(window_->Shown());
    EXPECT_FALSE(window_->Running());
    EXPECT_EQ(runner_.cancels, 1);
    EXPECT_FALSE(window_->progress.Visible());
    EXPECT_EQ(window_->lblstatus.Text(), "The rehearsal was stopped.");
    // Even a runner that let a call through would change nothing now.
    stale.progress(0.5);
    stale.done(Day());
    EXPECT_EQ(window_->Day(), nullptr);
    EXPECT_EQ(window_->progress.Text(), "0");

    // Opened again: a fresh rehearsal, from nothing.
    window_->Open();
    EXPECT_EQ(runner_.starts, 2);
    Finish();
    EXPECT_NE(window_->Day(), nullptr);
    window_->Click(window_->cmdrun);
    EXPECT_EQ(runner_.starts, 3);
    EXPECT_EQ(window_->Day(), nullptr);
    EXPECT_TRUE(window_->lstwarnings.Lines().empty());
    EXPECT_FALSE(window_->cmdrun.Enabled());

    // The program ends (or the window goes) while one runs: it is cancelled.
    window_->Cancel();
    EXPECT_EQ(runner_.cancels, 2);
    window_->Click(window_->cmdrun);
    window_.reset();
    EXPECT_EQ(runner_.cancels, 3);
}

TEST_F(RehearseWindowTest, AProgramThatCannotRehearseSaysSo)
{
    RehearseWindow window(windows_, nullptr);
    window.Open();
    EXPECT_TRUE(window.Shown());
    EXPECT_FALSE(window.Running());
    EXPECT_EQ(window.lblstatus.Text(), "This program cannot rehearse the day.");
    EXPECT_FALSE(window.progress.Visible());
}

} // namespace
} // namespace tessaril
