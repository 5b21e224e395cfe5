/*
 * Shows a rehearsed day as a zoomable timeline and builds the window around it. Bindings copy the
 * model's state into the Qt widgets on each refresh, while the user's input goes out through the
 * EventSink under window and control names instead of changing the model here. The picture turns
 * seconds into pixels with XOf, pixels into seconds with TimeAt and bands into rows with BandRow,
 * so painting, tips and the wheel agree on where things lie. The model also refreshes the view by
 * itself through an observer, which is set once the widgets exist and cleared when the view goes.
 */
#include "gui/RehearseWindowView.hxx"

#include "base/Time.hxx"
#include "gui/ProgramIcon.hxx"
#include "gui/Twips.hxx"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStringList>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tessaril::gui
{

namespace
{

// The length is passed along because a string_view need not end in a null character.
QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where the parts of the picture go, in twips.
constexpr double kLabelColumn = 1800;
constexpr double kAxisHeight = 420;
// Only the size hints use this height; on screen BandRow shares out whatever height the widget
// really has.
constexpr double kBandHeight = 540;
constexpr double kRightMargin = 450;
constexpr double kMarkWidth = 45;
// The most lines a tip shows before it says how many more there are.
constexpr int kTipLines = 10;

// Shared by the warning marks, the bands' notes and the list of warnings, so that they read as one
// thing.
const QColor kWarningRed(208, 0, 0);
// Nearly transparent (28 of 255), so the bands' backgrounds show through the grid lines.
const QColor kGrid(0, 0, 0, 28);

// There is no default label, so a compiler that warns about unhandled enumerators points here when
// a band is added. Black is left for a value outside the enumeration.
QColor BandColour(rehearse::Band band)
{
    switch (band) {
    case rehearse::Band::Jobs:
        return {47, 95, 167};
    case rehearse::Band::Jingles:
        return {46, 139, 87};
    case rehearse::Band::Songs:
        return {142, 68, 173};
    case rehearse::Band::LiveFeed:
        return {214, 137, 16};
    case rehearse::Band::Watchdogs:
        return {93, 109, 126};
    }
    return Qt::black;
}

// "HH:MM" of a tick on the hours' row.
QString TickText(int seconds)
{
    // Whole minutes, rounded down: 4500 seconds give 4500 / 3600 = 1 and 75 % 60 = 15, so "01:15";
    // 86400 gives "24:00".
    return QStringLiteral("%1:%2")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
}

// The hours' row ticks at the shortest of these steps that leaves room for its time.
constexpr std::array<int, 9> kTickSteps = {300, 600, 900, 1800, 3600, 7200, 10800, 14400, 21600};

// --- The view's own bindings: the progress bar, the zoom box, the scroll bar, the picture.

class ProgressBinding final : public Binding
{
public:
    ProgressBinding(const Field& control, QProgressBar* widget) : control_(control), widget_(widget)
    {
        widget_->setRange(0, 100);
    }
    void Refresh() override
    {
        // The model keeps the percentage as text. atoi reads the leading digits and gives 0 for
        // empty text or text without a number, and the clamp keeps the value inside the bar's
        // range.
        const int value = std::clamp(std::atoi(control_.Text().c_str()), 0, 100);
        if (widget_->value() != value)
            widget_->setValue(value);
        // isVisibleTo tells whether the bar would show if its parent did, so the comparison also
        // holds while the whole window is hidden; isVisible would then be false whatever the bar's
        // own setting.
        if (widget_->isVisibleTo(widget_->parentWidget()) != control_.Visible())
            widget_->setVisible(control_.Visible());
    }

private:
    const Field& control_;
    QProgressBar* widget_;
};

class ComboBinding final : public Binding
{
public:
    ComboBinding(const ListBox& control, QComboBox* widget, EventSink& sink, std::string window,
                 std::string name)
        : control_(control), widget_(widget)
    {
        // activated comes only from the user's choice, not from setCurrentIndex, so a refresh is
        // not sent back as a selection. The sink is held by reference and must outlive the box;
        // the names are copied.
        QObject::connect(widget_, &QComboBox::activated, widget_, [&sink, window, name](int index) {
            if (index >= 0)
                sink.Select(window, name, {index});
        });
    }
    void Refresh() override
    {
        const QSignalBlocker quiet(widget_);
        // The box is refilled only when the lines differ from the copy kept here. Refilling moves
        // the current index, so the index is compared with the model's only afterwards.
        if (lines_ != control_.Lines()) {
            lines_ = control_.Lines();
            widget_->clear();
            for (const std::string& line : lines_)
                widget_->addItem(Q(line));
        }
        if (widget_->currentIndex() != control_.Current())
            widget_->setCurrentIndex(control_.Current());
        if (widget_->isEnabled() != control_.Enabled())
            widget_->setEnabled(control_.Enabled());
    }

private:
    const ListBox& control_;
    QComboBox* widget_;
    std::vector<std::string> lines_;
};

// The scroll bar along the day: its value is the first second in view.
class ScrollBinding final : public Binding
{
public:
    ScrollBinding(const RehearseWindow& model, QScrollBar* widget, EventSink& sink)
        : model_(model), widget_(widget)
    {
        // valueChanged also fires when the program sets the value, which is why Refresh blocks
        // signals. The lambda uses this binding's model, so the binding must live as long as the
        // bar can signal.
        QObject::connect(widget_, &QScrollBar::valueChanged, widget_, [this, &sink](int value) {
            sink.Pick(model_.Name(), "viewstart", FormatTime({value}));
        });
    }
    void Refresh() override
    {
        // Without the blocker, setRange and setValue below would send a Pick as if the user had
        // scrolled, in the middle of a refresh.
        const QSignalBlocker quiet(widget_);
        const rehearse::Plan* day = model_.Day();
        const int span = model_.SpanEnd() - model_.SpanStart();
        const int first = day != nullptr ? day->from : 0;
        // The last position still fills the view: a day from 0 to 86400 with 14400 seconds in view
        // stops at 72000, which is 20:00. When the view is as long as the day or longer, both ends
        // are equal and the bar cannot move.
        const int last = day != nullptr ? std::max(day->from, day->until - span) : 0;
        if (widget_->minimum() != first || widget_->maximum() != last)
            widget_->setRange(first, last);
        // A page is one view, and a single step a twelfth of it: 14400 seconds in view give steps
        // of 1200, or 20 minutes. Both are kept at 1 or more.
        widget_->setPageStep(std::max(span, 1));
        widget_->setSingleStep(std::max(span / 12, 1));
        // Set after the range, because the bar clamps its value to the range in force.
        if (widget_->value() != model_.SpanStart())
            widget_->setValue(model_.SpanStart());
        widget_->setEnabled(model_.viewstart.Enabled());
    }

private:
    const RehearseWindow& model_;
    QScrollBar* widget_;
};

class PictureBinding final : public Binding
{
public:
    PictureBinding(const RehearseWindow& model, QWidget* widget) : model_(model), widget_(widget) {}
    void Refresh() override
    {
        // Repaints only when the model's revision has moved on; the first refresh finds nothing
        // stored and always repaints. A change that should show in the picture therefore has to
        // come with a new revision.
        if (shown_ && *shown_ == model_.Revision())
            return;
        shown_ = model_.Revision();
        widget_->update();
    }

private:
    const RehearseWindow& model_;
    QWidget* widget_;
    std::optional<unsigned> shown_;
};

} // namespace

// --- The picture.

TimelineWidget::TimelineWidget(RehearseWindow& model, EventSink& sink, QWidget* parent)
    : QWidget(parent), model_(model), sink_(sink)
{
    setMouseTracking(true);
    // Promises Qt that paintEvent covers every pixel, so nothing is erased beforehand. The white
    // fill at the start of paintEvent keeps that promise; without it old pixels would remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize TimelineWidget::sizeHint() const
{
    return {Px(kLabelColumn + 9000), Px(kAxisHeight + rehearse::kBands * kBandHeight) + 2};
}

QSize TimelineWidget::minimumSizeHint() const
{
    // Bands may shrink to three quarters of their preferred height.
    return {Px(kLabelColumn + 3000), Px(kAxisHeight + rehearse::kBands * kBandHeight * 0.75)};
}

// The part where time runs, between the label column and the right margin. Its width is at least 1
// because TimeAt divides by it.
QRect TimelineWidget::Plot() const
{
    const int left = Px(kLabelColumn);
    return {left, 0, std::max(width() - left - Px(kRightMargin), 1), height()};
}

QRect TimelineWidget::AxisRow() const
{
    return {0, 0, width(), Px(kAxisHeight)};
}

QRect TimelineWidget::BandRow(int band) const
{
    const int top = Px(kAxisHeight);
    const double each = static_cast<double>(height() - top - 1) / rehearse::kBands;
    const int y = top + static_cast<int>(std::lround(band * each));
    const int next = top + static_cast<int>(std::lround((band + 1) * each));
    return {0, y, width(), next - y};
}

// Not clamped: a time outside the view gives an x outside the plot, which DrawMarks clips. With
// the view starting at 28800 and 3600 long, on a plot 720 wide from x 120, 30600 lies at 120 +
// 1800 * 720 / 3600 = 480.
double TimelineWidget::XOf(int seconds) const
{
    const QRect plot = Plot();
    const int span = std::max(model_.SpanEnd() - model_.SpanStart(), 1);
    return plot.left() + static_cast<double>(seconds - model_.SpanStart()) * plot.width() / span;
}

// The inverse of XOf, kept inside the view: a point over the label column gives the first second,
// one past the plot the last. The end of the view is exclusive, hence the - 1; the inner max keeps
// the clamp's bounds in order when the view is empty.
int TimelineWidget::TimeAt(double x) const
{
    const QRect plot = Plot();
    const int span = model_.SpanEnd() - model_.SpanStart();
    const double t = model_.SpanStart() + (x - plot.left()) * span / plot.width();
    return std::clamp(static_cast<int>(std::lround(t)), model_.SpanStart(),
                      std::max(model_.SpanEnd() - 1, model_.SpanStart()));
}

bool TimelineWidget::Hits(const RehearseWindow::Mark& mark, std::optional<int> band, double x) const
{
    // A mark without a band belongs to the whole day and can be hit at any height; one with a band
    // only from within its own row.
    if (mark.band && (!band || static_cast<int>(*mark.band) != *band))
        return false;
    // Makes thin marks easier to point at: one 3 pixels wide is hit up to 3.5 pixels from its
    // time. A mark that lasts is hit along its whole length, with the same slack at both ends.
    const double slack = std::max(3.0, Px(kMarkWidth) / 2.0 + 2);
    return x >= XOf(mark.time) - slack && x <= std::max(XOf(mark.end), XOf(mark.time)) + slack;
}

QString TimelineWidget::TipAt(QPoint at) const
{
    if (model_.Day() == nullptr)
        return {};
    std::optional<int> band;
    // Over the hours' row no band matches and band stays empty, so only marks without a band are
    // found there.
    for (int i = 0; i < rehearse::kBands; ++i)
        if (BandRow(i).contains(at))
            band = i;
    QStringList lines;
    if (at.x() < Plot().left()) {
        // The band's name: what is said about it for the whole day.
        if (!band)
            return {};
        for (const std::string& line : model_.AllDayLines(static_cast<rehearse::Band>(*band)))
            lines << Q(line);
    } else {
        // The same test of what is in view as in DrawMarks; otherwise the slack could bring up a
        // mark just outside the view that is not drawn.
        for (const RehearseWindow::Mark& mark : model_.Marks())
            if ((mark.end >= model_.SpanStart() && mark.time < model_.SpanEnd()) &&
                Hits(mark, band, at.x()))
                lines << Q(mark.tip);
    }
    // With 13 lines, 10 are shown, followed by "... and 3 more".
    if (lines.size() > kTipLines) {
        const qsizetype more = lines.size() - kTipLines;
        lines = lines.mid(0, kTipLines);
        lines << QStringLiteral("... and %1 more").arg(more);
    }
    return lines.join(u'\n');
}

// The tip depends on where in the picture the mouse rests, so it is worked out on each request
// instead of being set once on the widget. An empty answer also hides a tip still showing from
// another place.
bool TimelineWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = TipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void TimelineWidget::wheelEvent(QWheelEvent* event)
{
    // Only the sign counts: each wheel event zooms by one click, however far it turned. A purely
    // sideways turn has no y part and is left to the parent.
    const int steps = event->angleDelta().y();
    if (model_.Day() == nullptr || steps == 0) {
        event->ignore();
        return;
    }
    event->accept();
    // The time under the mouse stays where it is.
    const std::string name = model_.Name();
    sink_.Pick(name, "anchor", FormatTime({TimeAt(event->position().x())}));
    // Sent after the anchor, since a click carries no position of its own.
    sink_.Click(name, steps > 0 ? "cmdzoomin" : "cmdzoomout");
}

void TimelineWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawBands(painter);
    // The bands and their names are drawn even without a day. DrawAxis reads the day without
    // testing for it, so it must stay behind this check.
    if (model_.Day() == nullptr)
        return;
    DrawAxis(painter);
    DrawMarks(painter);
}

void TimelineWidget::DrawBands(QPainter& painter) const
{
    const QRect plot = Plot();
    QFont name_font = font();
    name_font.setBold(true);
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.9);
    for (int i = 0; i < rehearse::kBands; ++i) {
        const auto band = static_cast<rehearse::Band>(i);
        const QRect row = BandRow(i);
        painter.fillRect(QRect(0, row.top(), width(), row.height()),
                         i % 2 == 0 ? QColor(246, 247, 249) : QColor(255, 255, 255));
        painter.fillRect(QRect(0, row.top(), 4, row.height()), BandColour(band));

        const std::string note = model_.AllDayNote(band);
        QRect text = row.adjusted(Px(120), 0, 0, 0);
        text.setRight(plot.left() - Px(90));
        painter.setFont(name_font);
        painter.setPen(QColor(40, 40, 40));
        const int flags = Qt::AlignLeft | Qt::TextSingleLine;
        if (note.empty()) {
            painter.drawText(text, flags | Qt::AlignVCenter, Q(RehearseWindow::BandName(band)));
            continue;
        }
        // With a note, the name sits at the bottom of the upper half and the note directly under
        // it. The lower half takes the odd pixel: a row of 41 splits into 20 and 21.
        const int half = row.height() / 2;
        painter.drawText(QRect(text.left(), row.top(), text.width(), half), flags | Qt::AlignBottom,
                         Q(RehearseWindow::BandName(band)));
        painter.setFont(small);
        painter.setPen(kWarningRed);
        painter.drawText(QRect(text.left(), row.top() + half, text.width(), row.height() - half),
                         flags | Qt::AlignTop, Q(note));
    }
    painter.setFont(font());
    painter.setPen(QColor(180, 180, 180));
    // One pixel left of the plot and so outside the clip DrawMarks sets: no mark paints over this
    // line.
    painter.drawLine(plot.left() - 1, AxisRow().bottom(), plot.left() - 1, height());
}

void TimelineWidget::DrawAxis(QPainter& painter) const
{
    const QRect plot = Plot();
    const QRect axis = AxisRow();
    const int span = model_.SpanEnd() - model_.SpanStart();
    const QFontMetrics metrics(font());
    const double room = metrics.horizontalAdvance(QStringLiteral("00:00")) * 2.2;
    int step = kTickSteps.back();
    // With a plot 720 wide, 14400 seconds in view and 80 pixels of room needed, steps of 300, 600
    // and 900 give 15, 30 and 45 pixels, and 1800 gives 90: a tick every half hour. If none fits,
    // the longest step stays.
    for (int candidate : kTickSteps)
        if (static_cast<double>(candidate) * plot.width() / span >= room) {
            step = candidate;
            break;
        }
    painter.setPen(QColor(60, 60, 60));
    // The first multiple of the step at or after the start of the view: 29000 with a step of 1800
    // gives 17 * 1800 = 30600, which is 08:30.
    const int first = (model_.SpanStart() + step - 1) / step * step;
    for (int t = first; t <= model_.SpanEnd(); t += step) {
        const int x = static_cast<int>(std::lround(XOf(t)));
        painter.setPen(kGrid);
        painter.drawLine(x, axis.bottom() - Px(60), x, height());
        painter.setPen(QColor(60, 60, 60));
        // Centred on its tick, but never cut by the picture's edge.
        const int label_width = static_cast<int>(room);
        const int left = std::clamp(x - label_width / 2, 0, width() - label_width);
        painter.drawText(QRect(left, axis.top(), label_width, axis.height() - Px(60)),
                         Qt::AlignCenter, TickText(t));
    }
    // What lies after the computer has shut down is greyed.
    if (const rehearse::Plan* day = model_.Day();
        day->ended_at && *day->ended_at < model_.SpanEnd()) {
        // When the end lies before the view, the max moves it to the plot's left edge and the
        // whole plot is greyed.
        const int x =
            static_cast<int>(std::lround(XOf(std::max(*day->ended_at, model_.SpanStart()))));
        painter.fillRect(QRect(x, axis.bottom(), plot.right() - x + 1, height() - axis.bottom()),
                         QBrush(QColor(0, 0, 0, 40), Qt::BDiagPattern));
    }
    painter.setPen(QColor(180, 180, 180));
    painter.drawLine(0, axis.bottom(), width(), axis.bottom());
}

void TimelineWidget::DrawMarks(QPainter& painter) const
{
    const QRect plot = Plot();
    painter.save();
    // Marks that began before the view have an x left of the plot; without the clip their bars and
    // labels would run over the bands' names.
    painter.setClipRect(QRect(plot.left(), 0, plot.width() + 1, height()));
    const int mark_width = std::max(3, Px(kMarkWidth));
    const QFontMetrics metrics(font());
    const auto& marks = model_.Marks();

    // Per band, where the next mark begins: a label is written only where it fits before it.
    std::array<std::vector<double>, rehearse::kBands> starts;
    // Warnings that have a band count as well, so an event's label also stops short of a warning's
    // line.
    for (const auto& mark : marks)
        if (mark.band && mark.end >= model_.SpanStart() && mark.time < model_.SpanEnd())
            starts[static_cast<std::size_t>(*mark.band)].push_back(XOf(mark.time));
    // Sorted because upper_bound searches these lists below.
    for (auto& xs : starts)
        std::sort(xs.begin(), xs.end());
    // Where the last label written in each band ends. A later mark whose label would begin before
    // that goes without one.
    std::array<double, rehearse::kBands> label_end{};

    // Events first, warnings over them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& mark : marks) {
            if (mark.warning != (pass == 1))
                continue;
            if (mark.end < model_.SpanStart() || mark.time >= model_.SpanEnd())
                continue;
            const double x0 = XOf(mark.time);
            // A mark whose end is not after its start is treated as a single point.
            const double x1 = std::max(XOf(mark.end), x0);
            if (mark.warning) {
                // A warning that belongs to no band crosses all of them, from the hours' row down,
                // and is dashed to tell it from a band's own.
                const QRect rows = mark.band ? BandRow(static_cast<int>(*mark.band))
                                             : QRect(0, AxisRow().bottom(), width(),
                                                     height() - AxisRow().bottom());
                QPen pen(kWarningRed, 2);
                if (!mark.band)
                    pen.setStyle(Qt::DashLine);
                painter.setPen(pen);
                const int x = static_cast<int>(std::lround(x0));
                painter.drawLine(x, rows.top() + 1, x, rows.bottom());
                const int size = Px(105);
                // A triangle pointing down at the time: with a size of 7 it is 14 pixels wide and
                // about 11 high. Smoothing is on only for its slanted edges, so that straight
                // lines stay sharp.
                QPainterPath flag;
                flag.moveTo(x - size, rows.top() + 1);
                flag.lineTo(x + size, rows.top() + 1);
                flag.lineTo(x, rows.top() + 1 + size * 1.6);
                flag.closeSubpath();
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.fillPath(flag, kWarningRed);
                painter.setRenderHint(QPainter::Antialiasing, false);
                // Warnings get no label in the picture; their text is read from the tip.
                continue;
            }
            // An event that is not a warning must have a band: from here on it is read without a
            // test.
            const auto band = static_cast<std::size_t>(*mark.band);
            const QRect row = BandRow(static_cast<int>(*mark.band));
            const QColor colour = BandColour(*mark.band);
            const int inset = std::max(3, row.height() / 5);
            // Centred on the time: with x0 at 480 and a width of 3, the left edge 478.5 rounds to
            // 479 and the box covers pixels 479 to 481.
            QRect box(static_cast<int>(std::lround(x0 - mark_width / 2.0)), row.top() + inset,
                      mark_width, row.height() - 2 * inset);
            if (mark.lasting) {
                // A pale bar from its start to its end, edged in its colour.
                QColor pale = colour;
                pale.setAlpha(60);
                // At least 2 pixels wide, so that something lasting only moments at this zoom can
                // still be seen.
                const QRectF bar(x0, row.top() + inset + 2, std::max(x1 - x0, 2.0),
                                 row.height() - 2 * inset - 4);
                painter.fillRect(bar, pale);
                painter.setPen(QPen(colour, 1));
                painter.drawLine(QPointF(bar.left(), bar.top()), QPointF(bar.left(), bar.bottom()));
                painter.drawLine(QPointF(bar.right(), bar.top()),
                                 QPointF(bar.right(), bar.bottom()));
            } else if (mark.failed) {
                // A failed event is a hollow box. drawRect's outline reaches one pixel beyond the
                // rectangle's width and height, so the box is reduced by one to match the filled
                // ones.
                painter.setPen(QPen(colour, 1.5));
                painter.setBrush(Qt::white);
                painter.drawRect(box.adjusted(0, 0, -1, -1));
                painter.setBrush(Qt::NoBrush);
            } else {
                painter.fillRect(box, colour);
            }
            if (mark.label.empty())
                continue;
            // The label, where there is room before the next mark of the band and after the
            // label before it.
            const auto& xs = starts[band];
            // The half pixel steps over the mark itself and others at the same spot: with starts
            // at 100, 100 and 180 and x0 at 100, the next is 180 and the label must end by 176.
            const auto next = std::upper_bound(xs.begin(), xs.end(), x0 + 0.5);
            const double limit = std::min(next == xs.end() ? plot.right() : *next - 4,
                                          static_cast<double>(plot.right()));
            // What lasts is named inside its bar when it is long enough.
            const double after = std::max(x1, x0 + mark_width / 2.0) + 3;
            const double inside = x0 + 4;
            const QString text = Q(mark.label);
            const int wanted = metrics.horizontalAdvance(text);
            // For a bar from 100 to 200, inside is 104 and leaves 96 pixels: a text 90 wide needs
            // 94 and goes inside, one 95 wide needs 99 and goes after the bar.
            const double left = mark.lasting && x1 - inside >= wanted + 4 ? inside : after;
            if (left < label_end[band])
                continue;
            // A long label may be cut with an ellipsis, but not to less than the width of four
            // wide letters; a shorter one must fit whole.
            if (limit - left < std::min(wanted, metrics.horizontalAdvance(QStringLiteral("MMMM"))))
                continue;
            painter.setPen(colour.darker(150));
            painter.drawText(
                QRectF(left, row.top(), limit - left, row.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                metrics.elidedText(text, Qt::ElideRight, static_cast<int>(limit - left)));
            // Counts what was really drawn plus a gap of 4: a text 60 wide at 203 with its limit
            // at 240 ends at 203 + 37 + 4 = 244.
            label_end[band] = left + std::min<double>(wanted, limit - left) + 4;
        }
    }
    painter.restore();
}

// --- The window.

RehearseWindowView::RehearseWindowView(RehearseWindow& model, EventSink& sink)
    : WindowView(model, sink, new QWidget(nullptr, Qt::Window)), model_(model)
{
    QWidget* window = Window();
    window->setWindowIcon(ProgramIcon());
    window->setFont(BaseFont());
    WindowBindings& b = Bindings();
    b.Title(model.caption, window);

    // The widgets are children of the window, so Qt deletes them with it. The bindings refer to
    // both these widgets and the model's controls, which must stay in place as long as refreshes
    // can come.
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(Px(180), Px(150), Px(180), Px(150));
    layout->setSpacing(Px(90));

    auto* day = new QLabel(window);
    day->setFont(DesignFont("Arial", 10, true));
    b.Label(model.lblday, day);
    layout->addWidget(day);
    auto* start = new QLabel(window);
    start->setWordWrap(true);
    b.Label(model.lblstart, start);
    layout->addWidget(start);

    auto* status_row = new QHBoxLayout;
    auto* status = new QLabel(window);
    b.Label(model.lblstatus, status);
    status_row->addWidget(status, 1);
    auto* bar = new QProgressBar(window);
    bar->setTextVisible(true);
    bar->setMinimumWidth(Px(3600));
    b.Add(std::make_unique<ProgressBinding>(model.progress, bar));
    status_row->addWidget(bar, 1);
    layout->addLayout(status_row);

    timeline_ = new TimelineWidget(model, sink, window);
    b.Add(std::make_unique<PictureBinding>(model, timeline_));
    // Spare height is shared between the picture and the list of warnings, 4 to 1; the other rows
    // keep their own height.
    layout->addWidget(timeline_, 4);
    auto* scroll = new QScrollBar(Qt::Horizontal, window);
    // The model's viewstart is shown and changed through this bar instead of a text field.
    b.Add(std::make_unique<ScrollBinding>(model, scroll, sink));
    layout->addWidget(scroll);

    auto* zoom_row = new QHBoxLayout;
    auto* zoom_label = new QLabel(window);
    b.Label(model.lblzoom, zoom_label);
    zoom_row->addWidget(zoom_label);
    auto* zoom = new QComboBox(window);
    zoom->setMinimumWidth(Px(1800));
    b.Add(std::make_unique<ComboBinding>(model.cbozoom, zoom, sink, model.Name(), "cbozoom"));
    zoom_row->addWidget(zoom);
    for (Button* button : {&model.cmdzoomout, &model.cmdzoomin}) {
        auto* push = new QPushButton(window);
        b.Button(*button, push);
        zoom_row->addWidget(push);
    }
    auto* span = new QLabel(window);
    b.Label(model.lblspan, span);
    zoom_row->addSpacing(Px(180));
    zoom_row->addWidget(span);
    zoom_row->addStretch(1);
    layout->addLayout(zoom_row);

    auto* warnings_label = new QLabel(window);
    b.Label(model.lblwarnings, warnings_label);
    layout->addWidget(warnings_label);
    auto* warnings = new QListWidget(window);
    b.List(model.lstwarnings, warnings);
    warnings->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the text colour is changed, on a copy of the list's palette, so its other colours stay
    // as they were.
    QPalette red = warnings->palette();
    red.setColor(QPalette::Text, kWarningRed);
    warnings->setPalette(red);
    warnings->setMinimumHeight(Px(900));
    layout->addWidget(warnings, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (Button* button : {&model.cmdrun, &model.cmdclose}) {
        auto* push = new QPushButton(window);
        push->setMinimumWidth(Px(1215));
        b.Button(*button, push);
        buttons->addWidget(push);
    }
    layout->addLayout(buttons);

    // A plain top-level widget does not close on Escape as a QDialog does. The key is sent as a
    // click on the close button, so both ways out are handled alike.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window,
                     [&sink, name = model.Name()] { sink.Click(name, "cmdclose"); });

    // Set last: a change in the model may call Refresh at once, and by now the picture and all the
    // bindings exist.
    model.SetChangedObserver([this] { Refresh(); });
}

RehearseWindowView::~RehearseWindowView()
{
    // The observer holds a pointer to this view. Left in place, the model's next change would call
    // into a destroyed object.
    model_.SetChangedObserver({});
}

void RehearseWindowView::Show()
{
    QWidget* window = Window();
    // A window already open keeps the place and size the user gave it.
    if (!window->isVisible()) {
        // Each opening stands where the model puts it, at its size; the user may then move
        // and resize it at will.
        const WindowGeometry& g = model_.geometry;
        // The model's size includes the window frame, but resize sets the area inside it, so the
        // frame is taken off first. move places the frame itself and needs no such correction.
        window->resize(PxSize(g.width - kDialogFrame.width, g.height - kDialogFrame.height));
        window->move(Px(g.left), Px(g.top));
    }
    WindowView::Show();
}

} // namespace tessaril::gui
