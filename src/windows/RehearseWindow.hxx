// The "Rehearse today" window ("rehearse"), opened from the Jobs window's Window menu: the rest
// of today as the station would run it, rehearsed on a copy of its settings and its player's
// list, drawn as a timeline with a band per kind of event (jobs, jingles, heavy rotation, live
// feed, watchdogs) from now until midnight, each event a mark, each warning a red mark on its
// band and a line of the list below. It is not modal: the program goes on while it is open and
// while the rehearsal runs (elsewhere, through the runner), with a progress bar meanwhile.
//
// The view is a span of the day: the whole rest of it, or zoomed in down to an hour, moved
// along the day by its first second. A zoom keeps one time at its place on the screen (the
// anchor: the middle, or the start of a view that begins at the present, unless the wheel
// names the time under the mouse). Closing the window
// cancels a rehearsal still running; opening it again rehearses the day afresh from then.
// User-interface thread only.
#pragma once

#include "windows/RehearsalRunner.hxx"
#include "windows/ResizableWindow.hxx"
#include "windowstate/MainWindows.hxx"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

class RehearseWindow final : public ResizableWindow
{
public:
    static constexpr double kDesignWidth = 13500;
    static constexpr double kDesignHeight = 8700;
    static constexpr double kMinWidth = 9000;
    static constexpr double kMinHeight = 6000;
    // The spans the view zooms to below the whole rest of the day, in seconds, the closest
    // last.
    static constexpr std::array<int, 5> kZoomSpans = {12 * 3600, 6 * 3600, 3 * 3600, 2 * 3600,
                                                      3600};

    // runner: nullptr in a program that cannot rehearse (the window says so).
    RehearseWindow(MainWindows& windows, RehearsalRunner* runner);
    ~RehearseWindow() override;

    Field caption{"Rehearse today"};
    // "Friday, 05 March 2010, from 11:59:10 to midnight", and what the rehearsal started
    // from (the player, the next items and their due times).
    Label lblday;
    Label lblstart;
    // Where it stands: rehearsing, how many events and warnings, or why there is nothing.
    Label lblstatus;
    // The progress bar, in whole percent; shown only while the rehearsal runs.
    Field progress{"0"};
    // Every event of the plan, a line each ("HH:MM:SS kind text"); the timeline draws them.
    ListBox lstevents;
    // The warnings, a line each ("HH:MM:SS kind text", "--:--:--" for the whole day); picking
    // one brings its time into view.
    Label lblwarnings{"Warnings :"};
    ListBox lstwarnings;
    // The zoom box (a line per span, the current one chosen) and its buttons.
    Label lblzoom{"Zoom :"};
    ListBox cbozoom;
    Button cmdzoomout{"Zoom &out"};
    Button cmdzoomin{"Zoom &in"};
    // The first second in view, and the time the next zoom keeps at its place (the
    // timeline itself: the wheel sets it to the time under the mouse).
    TimePicker viewstart;
    TimePicker anchor;
    // "12:00:00 to 15:00:00".
    Label lblspan;
    Button cmdrun{"&Run again"};
    Button cmdclose{"&Close"};

    // One mark of the timeline: an event, or a warning at its time (red).
    struct Mark {
        int time = 0;
        // What lasts (a cue wait, live feed) is drawn as a bar from time to end.
        bool lasting = false;
        int end = 0;
        // Nothing: a warning at that time about no band in particular, across all of them.
        std::optional<rehearse::Band> band;
        bool warning = false;
        // An event the log marks FAILED.
        bool failed = false;
        // "HH:MM:SS kind text", shown when the mouse rests on the mark.
        std::string tip;
        // A few words to write beside the mark where there is room: a job's name, an item's
        // file name, a warning's kind.
        std::string label;
    };
    const std::vector<Mark>& Marks() const { return marks_; }
    // Warnings about a band as a whole (no time), per band: how many, their lines as the
    // list shows them, and "1 warning" / "3 warnings" ("" for none) to write by its name.
    int AllDayWarnings(rehearse::Band band) const;
    const std::vector<std::string>& AllDayLines(rehearse::Band band) const;
    std::string AllDayNote(rehearse::Band band) const;
    // The day rehearsed; nullptr before the first rehearsal has come back, and while one runs.
    const rehearse::Plan* Day() const { return day_ ? &*day_ : nullptr; }
    bool Running() const { return running_; }
    // The span in view, seconds after midnight: [SpanStart, SpanEnd).
    int SpanStart() const { return start_; }
    int SpanEnd() const { return start_ + span_; }
    static std::string_view BandName(rehearse::Band band);

    // Grows with every change the view has to draw; the observer is told of changes that come
    // from the runner rather than from a user's event.
    unsigned Revision() const { return revision_; }
    void SetChangedObserver(std::function<void()> observer) { changed_ = std::move(observer); }

    // "Rehearse today": shows the window and rehearses the day; a window already open only
    // comes to the front.
    void Open();
    // The program ends: a rehearsal still running is cancelled.
    void Cancel();

    bool Click(Control& control) override;
    bool Close() override;
    bool SelectionChanged(ListBox& list) override;
    RouteResult Pick(Control& control, std::string_view value) override;

private:
    void Resize() override;
    void Run();
    void Progress(double fraction);
    void Done(rehearse::Plan day);
    void Clear();
    void Zoom(int level, int keep);
    void MoveTo(int start);
    void ShowSpan();
    void Changed();

    MainWindows& windows_;
    RehearsalRunner* runner_;
    bool running_ = false;
    std::optional<rehearse::Plan> day_;
    std::vector<Mark> marks_;
    std::array<std::vector<std::string>, rehearse::kBands> all_day_;
    // The spans of the zoom box, the whole rest of the day first, and the one in view.
    std::vector<int> spans_;
    int level_ = 0;
    int start_ = 0;
    int span_ = 3600;
    unsigned revision_ = 0;
    std::function<void()> changed_;
};

} // namespace tessaril
