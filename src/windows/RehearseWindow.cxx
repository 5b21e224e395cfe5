/*
 * Runs a rehearsal of the rest of the day through the runner and turns the returned plan into list
 * lines, timeline marks and a zoomable view. Run clears the old result and starts the runner;
 * Progress and Done come back later and count only while running_ is set. Done fills the lists and
 * marks, then stores the plan in day_, whose presence is what allows zooming and moving. Zoom
 * picks a span, MoveTo keeps it inside the day and ShowSpan writes it to the controls. Changed
 * tells the view after each visible step.
 */
#include "windows/RehearseWindow.hxx"

#include "windows/DialogPlace.hxx"

#include <algorithm>
#include <utility>

namespace tessaril
{

namespace
{

// "HH:MM:SS"; the day's end reads "24:00:00".
std::string Clock(int seconds)
{
    // 86400 and more read as the day's end, and a negative time reads as midnight.
    if (seconds >= kSecondsPerDay)
        return "24:00:00";
    return FormatTime({std::max(seconds, 0)});
}

std::string Counted(std::size_t n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A file's name without its folders.
std::string BaseName(const std::string& path)
{
    // Accepts either separator on every platform; a name without one is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "Friday, 05 March 2010, from 11:59:10 to midnight"
std::string DayLine(const Date& date, int from, int until)
{
    return FormatLongDate(date) + ", from " + Clock(from) + " to " +
           (until >= kSecondsPerDay ? std::string("midnight") : Clock(until));
}

// Whole hours only: 7200 gives "2 hours", and a remainder would be dropped.
std::string SpanName(int seconds)
{
    return Counted(static_cast<std::size_t>(seconds / 3600), "hour", "hours");
}

} // namespace

RehearseWindow::RehearseWindow(MainWindows& windows, RehearsalRunner* runner)
    : ResizableWindow("rehearse"), windows_(windows), runner_(runner)
{
    // The progress display appears only during a run. The event list stays hidden, yet Done still
    // fills it.
    progress.SetVisible(false);
    lstevents.SetVisible(false);
    Register("caption", caption);
    Register("lblday", lblday);
    Register("lblstart", lblstart);
    Register("lblstatus", lblstatus);
    Register("progress", progress);
    Register("lstevents", lstevents);
    Register("lblwarnings", lblwarnings);
    Register("lstwarnings", lstwarnings);
    Register("lblzoom", lblzoom);
    Register("cbozoom", cbozoom);
    Register("cmdzoomout", cmdzoomout);
    Register("cmdzoomin", cmdzoomin);
    Register("viewstart", viewstart);
    Register("anchor", anchor);
    Register("lblspan", lblspan);
    Register("cmdrun", cmdrun);
    Register("cmdclose", cmdclose);
    geometry = {0, 0, kDesignWidth, kDesignHeight, false, false};
    Clear();
}

RehearseWindow::~RehearseWindow()
{
    // The view may be gone already: nobody is told.
    changed_ = nullptr;
    // The callbacks hold a bare pointer to this window, so a running rehearsal must be cancelled
    // before the object goes.
    if (running_ && runner_ != nullptr)
        runner_->Cancel();
}

std::string_view RehearseWindow::BandName(rehearse::Band band)
{
    switch (band) {
    case rehearse::Band::Jobs:
        return "Jobs";
    case rehearse::Band::Jingles:
        return "Jingles";
    case rehearse::Band::Songs:
        return "Heavy rotation";
    case rehearse::Band::LiveFeed:
        return "Live feed";
    case rehearse::Band::Watchdogs:
        return "Watchdogs";
    }
    return "";
}

int RehearseWindow::AllDayWarnings(rehearse::Band band) const
{
    return static_cast<int>(AllDayLines(band).size());
}

const std::vector<std::string>& RehearseWindow::AllDayLines(rehearse::Band band) const
{
    // The band's enumerator value is the index, so all_day_ needs one slot for each band, in the
    // order of the enumeration.
    return all_day_[static_cast<std::size_t>(band)];
}

std::string RehearseWindow::AllDayNote(rehearse::Band band) const
{
    const std::size_t n = AllDayLines(band).size();
    return n == 0 ? std::string() : Counted(n, "warning", "warnings");
}

void RehearseWindow::Open()
{
    // Opening a window already shown keeps its plan, its zoom and any run under way; only a closed
    // one is centred again and starts a new rehearsal.
    if (Shown()) {
        SetShown(true);
        return;
    }
    const WindowGeometry centred = CentredOver(windows_.jobs.geometry, kDesignWidth, kDesignHeight);
    geometry = {centred.left, centred.top, kDesignWidth, kDesignHeight, false, false};
    SetShown(true);
    Run();
}

void RehearseWindow::Cancel()
{
    if (!running_)
        return;
    // Cleared before the runner is told, so that Progress and Done would ignore a callback
    // arriving during the cancel.
    running_ = false;
    if (runner_ != nullptr)
        runner_->Cancel();
    progress.SetVisible(false);
    cmdrun.SetEnabled(true);
    lblstart.SetText("");
    lblstatus.SetText("The rehearsal was stopped.");
    Changed();
}

bool RehearseWindow::Click(Control& control)
{
    if (&control == &cmdclose)
        return Close();
    if (&control == &cmdrun) {
        if (!running_)
            Run();
        return true;
    }
    if (&control == &cmdzoomin || &control == &cmdzoomout) {
        const int step = &control == &cmdzoomin ? 1 : -1;
        // The anchor is the time that keeps its place on the screen. Zoom ignores a level outside
        // the list, so the step needs no check here.
        Zoom(level_ + step, anchor.Value().seconds);
        return true;
    }
    return false;
}

bool RehearseWindow::Close()
{
    Cancel();
    SetShown(false);
    return true;
}

bool RehearseWindow::SelectionChanged(ListBox& list)
{
    if (&list == &cbozoom) {
        if (list.Current() >= 0)
            Zoom(list.Current(), anchor.Value().seconds);
        return true;
    }
    if (&list == &lstwarnings) {
        // A warning at a time brings that time into the middle of the view.
        const int line = list.Current();
        if (day_ && line >= 0 && line < static_cast<int>(day_->warnings.size()))
            if (const std::optional<int> time = day_->warnings[line].time) {
                // With a span of 7200, a warning at 14:00:00 (50400) puts the start at 46800, or
                // 13:00:00. Near either end of the day MoveTo holds the view inside it, and the
                // warning then stands off the middle.
                MoveTo(*time - span_ / 2);
                Changed();
            }
        return true;
    }
    return false;
}

RouteResult RehearseWindow::Pick(Control& control, std::string_view value)
{
    if (&control != &viewstart && &control != &anchor)
        return RouteResult::NotHandled;
    // Parsed before looking for a plan, so a malformed time is reported even when there is nothing
    // to move.
    const std::optional<TimeOfDay> time = ParseTime(value);
    if (!time)
        return RouteResult::BadValue;
    if (&control == &anchor) {
        // The span's end is exclusive: a view from 43200 with span 3600 accepts anchors up to
        // 46799.
        if (day_)
            anchor.SetValue({std::clamp(time->seconds, start_, start_ + span_ - 1)});
        return RouteResult::Done;
    }
    if (day_) {
        MoveTo(time->seconds);
        Changed();
    }
    return RouteResult::Done;
}

void RehearseWindow::Resize()
{
    KeepSmallestSize(kMinWidth, kMinHeight);
}

void RehearseWindow::Clear()
{
    // Resetting day_ is what disarms Zoom, MoveTo and Pick; start_ and span_ keep old values that
    // nobody may use until Done sets them again.
    day_.reset();
    marks_.clear();
    for (std::vector<std::string>& lines : all_day_)
        lines.clear();
    spans_.clear();
    level_ = 0;
    lblday.SetText("");
    lblstart.SetText("");
    lstevents.Clear();
    lstwarnings.Clear();
    cbozoom.Clear();
    lblspan.SetText("");
    for (Control* control : std::initializer_list<Control*>{&cbozoom, &cmdzoomin, &cmdzoomout,
                                                            &viewstart, &lstwarnings})
        control->SetEnabled(false);
}

void RehearseWindow::Run()
{
    // Happens even without a runner, so an old plan never stands beside the new status text.
    Clear();
    if (runner_ == nullptr) {
        lblstatus.SetText("This program cannot rehearse the day.");
        Changed();
        return;
    }
    // Set before Start, because both callbacks are dropped while it is false.
    running_ = true;
    progress.SetText("0");
    progress.SetVisible(true);
    cmdrun.SetEnabled(false);
    lblstatus.SetText("Rehearsing the rest of today ...");

    // Copies what the main windows show at this moment, so the rehearsal takes up the live
    // countdowns and next items instead of starting them afresh.
    rehearse::LiveState request;
    request.lbljngcnt = windows_.jobs.lbljngcnt.Text();
    request.lblhvrcnt = windows_.jobs.lblhvrcnt.Text();
    request.nextjng = windows_.jingles.next_field.Text();
    request.nextsong = windows_.hvr.next_field.Text();
    RehearsalRunner::Callbacks callbacks;
    callbacks.progress = [this](double fraction) { Progress(fraction); };
    callbacks.done = [this](rehearse::Plan day) { Done(std::move(day)); };
    // The heading uses the runner's own starting moment, which the plan's date and times replace
    // in Done.
    const DateTime from = runner_->Start(request, std::move(callbacks));
    lblday.SetText(DayLine(from.date, from.time.seconds, kSecondsPerDay));
    lblstart.SetText("The program goes on meanwhile; closing this window stops the rehearsal.");
    Changed();
}

void RehearseWindow::Progress(double fraction)
{
    if (!running_)
        return;
    // The fraction is cut, not rounded: 0.499 gives 49. An unchanged percentage returns below
    // without telling the view, which spares needless redraws.
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
    const std::string text = std::to_string(percent);
    if (progress.Text() == text)
        return;
    progress.SetText(text);
    Changed();
}

void RehearseWindow::Done(rehearse::Plan day)
{
    if (!running_)
        return;
    running_ = false;
    progress.SetText("100");
    progress.SetVisible(false);
    cmdrun.SetEnabled(true);

    // Leaves at least one second to show, so the whole span is never zero: a plan from 43200 until
    // 43200 becomes one until 43201. The plan must begin before the end of the day for these
    // bounds to be in order.
    day.until = std::clamp(day.until, day.from + 1, kSecondsPerDay);
    lblday.SetText(DayLine(day.date, day.from, day.until));
    lblstart.SetText("");

    // Live feed lasts from its start to its end (or to the end of what was rehearsed).
    const int last = day.ended_at ? std::min(*day.ended_at, day.until) : day.until;
    std::size_t event_count = 0;
    for (std::size_t i = 0; i < day.events.size(); ++i) {
        const rehearse::Event& event = day.events[i];
        const std::string line =
            Clock(event.time) + " " + std::string(rehearse::KindWord(event.kind)) + " " + event.text;
        // The start event becomes the label only; it gets no line and no mark and is left out of
        // the count in the status.
        if (event.kind == rehearse::EventKind::Start) {
            lblstart.SetText("Starting from " + event.text);
            continue;
        }
        ++event_count;
        lstevents.AddLine(line);
        Mark mark;
        mark.time = event.time;
        // A cue at 12:00:00 that held 95 seconds ends at 12:01:35. With no seconds, or a negative
        // number, the mark ends where it begins.
        mark.end = event.time + std::max(event.seconds, 0);
        mark.lasting = event.kind == rehearse::EventKind::Cue;
        mark.band = event.band;
        mark.failed = !event.ok;
        mark.tip = line;
        using rehearse::EventKind;
        if (event.kind == EventKind::Job)
            mark.label = event.name;
        else if (event.kind == EventKind::Jingle || event.kind == EventKind::Hvr)
            mark.label = BaseName(event.name);
        else if (event.kind == EventKind::Live && event.text.starts_with("starts"))
            mark.label = "live feed";
        else if (event.kind == EventKind::Shutdown || event.kind == EventKind::Silence)
            mark.label = event.kind == EventKind::Shutdown ? "shutdown" : "play sent";
        if (event.band == rehearse::Band::LiveFeed && event.text.starts_with("starts")) {
            mark.lasting = true;
            mark.end = last;
            // The next event in the live feed band closes the bar, whatever its text says. A start
            // at 10:00:00 followed by one at 11:00:00 gives a bar of an hour; with none following,
            // it runs to last.
            for (std::size_t j = i + 1; j < day.events.size(); ++j)
                if (day.events[j].band == rehearse::Band::LiveFeed) {
                    mark.end = day.events[j].time;
                    break;
                }
        }
        marks_.push_back(std::move(mark));
    }
    for (const rehearse::Warning& warning : day.warnings) {
        const std::string line = (warning.time ? Clock(*warning.time) : std::string("--:--:--")) +
                                 " " + std::string(rehearse::KindWord(warning.kind)) + " " +
                                 warning.text;
        // Each warning adds one line in plan order, timed or not, because SelectionChanged uses
        // the line number as an index into day_->warnings.
        lstwarnings.AddLine(line);
        // An untimed warning has no place on the timeline: it goes to its band's all-day lines, or
        // stays in the list alone when it names no band.
        if (!warning.time) {
            if (warning.band)
                all_day_[static_cast<std::size_t>(*warning.band)].push_back(line);
            continue;
        }
        Mark mark;
        mark.time = *warning.time;
        mark.end = mark.time;
        mark.band = warning.band;
        mark.warning = true;
        mark.tip = line;
        mark.label = rehearse::KindWord(warning.kind);
        marks_.push_back(std::move(mark));
    }

    std::string status = Counted(event_count, "event", "events") + ", " +
                         Counted(day.warnings.size(), "warning", "warnings");
    if (day.ended_at)
        status += "; the computer shuts down at " + Clock(*day.ended_at);
    if (day.cancelled)
        status += "; the rehearsal did not get to the end of the day";
    lblstatus.SetText(status + ".");

    const int whole = day.until - day.from;
    // The index in spans_ is both the zoom level and the line in cbozoom, so the two must grow
    // together. Level 0 is the whole rest of the day; with 5400 seconds left, a span of 7200 would
    // not be offered.
    spans_ = {whole};
    cbozoom.AddLine("Rest of the day");
    for (int span : kZoomSpans)
        if (span < whole) {
            spans_.push_back(span);
            cbozoom.AddLine(SpanName(span));
        }
    cbozoom.SetEnabled(spans_.size() > 1);
    lstwarnings.SetEnabled(true);
    // Moved only now, as everything above still reads day. It must precede Zoom, which does
    // nothing without day_ and measures from start_ and span_.
    day_ = std::move(day);
    start_ = day_->from;
    span_ = whole;
    Zoom(0, start_);
    Changed();
}

void RehearseWindow::Zoom(int level, int keep)
{
    if (!day_ || level < 0 || level >= static_cast<int>(spans_.size()))
        return;
    const int span = spans_[static_cast<std::size_t>(level)];
    // A time outside the present view is pulled to its nearer edge, which keeps the ratio below
    // between 0 and 1.
    keep = std::clamp(keep, start_, start_ + span_);
    // The time kept stays where it was on the screen.
    const double at = span_ > 0 ? static_cast<double>(keep - start_) / span_ : 0.5;
    level_ = level;
    span_ = span;
    cbozoom.SetCurrent(level);
    // From a view at 43200 with span 14400, zooming to 3600 around 50400 gives at = 0.5 and a
    // start of 48600, so 50400 is again halfway. The new level and span must be set by now, since
    // MoveTo and ShowSpan read them.
    MoveTo(keep - static_cast<int>(at * span));
    Changed();
}

void RehearseWindow::MoveTo(int start)
{
    if (!day_)
        return;
    // No span is longer than the day's plan, so the upper bound cannot fall below the lower one.
    start_ = std::clamp(start, day_->from, day_->until - span_);
    ShowSpan();
}

void RehearseWindow::ShowSpan()
{
    viewstart.SetValue({start_});
    // A view that begins at the present keeps beginning there when it is zoomed, so that an
    // hour picked from the whole day is the hour from now; any other keeps its middle.
    anchor.SetValue({start_ == day_->from ? start_ : start_ + span_ / 2});
    lblspan.SetText(Clock(start_) + " to " + Clock(start_ + span_));
    // At level 0 the view already covers everything, so there is nothing to move or zoom out to.
    const bool zoomed = level_ > 0;
    viewstart.SetEnabled(zoomed);
    cmdzoomout.SetEnabled(zoomed);
    cmdzoomin.SetEnabled(level_ + 1 < static_cast<int>(spans_.size()));
}

void RehearseWindow::Changed()
{
    // Raised before the call, so a listener that reads the revision sees the new number. It counts
    // even when nobody listens.
    ++revision_;
    if (changed_)
        changed_();
}

} // namespace tessaril
