#include "gui/StatusFrame.hxx"

#include "gui/FormLayout.hxx"
#include "gui/Layout.hxx"
#include "gui/Twips.hxx"

#include <QLabel>

namespace tessaril::gui
{

namespace
{

// Rows of the frame's text lines, in twips from the frame's top.
constexpr double kLineLeft = 120;
constexpr double kLineHeight = 225;
constexpr double kRowPlay = 240;
constexpr double kRowPos = 540;
constexpr double kRowStatus = 780;
constexpr double kRowNext = 1020;
constexpr double kRowCountdown = 1260;
constexpr double kRowOwn = 1500;
constexpr double kRowOthers = 1740;
// The lines left of the date stop short of it; the lower ones run across the frame.
constexpr double kShortLine = 4300;
constexpr double kLongLine = 10380;
// The clock and date, right-aligned at this edge.
constexpr double kRightEdge = 10500;

// A notice line covers the line under it while it is shown.
void MakeOpaque(QLabel* label)
{
    label->setAutoFillBackground(true);
    label->raise();
}

} // namespace

QWidget* BuildStatusFrame(QWidget* parent, WindowBindings& bindings, MainWindowState& window,
                          const Label& next_line, const Label& own_line)
{
    // A line around the lines with its caption on it, as the frames of the design have it.
    auto* frame = new GroupFrame(parent);
    Place(frame, {kStatusFrameLeft, kStatusFrameTop, kStatusFrameWidth, kStatusFrameHeight});
    frame->SetCaption(QStringLiteral("Status :"));

    const auto line = [frame](double top, double width) {
        return AddLabel(frame, {kLineLeft, top, width, kLineHeight});
    };

    bindings.Label(window.lblplay, AddLabel(frame, {kLineLeft, kRowPlay - 30, 8300, 285},
                                            DesignFont("Arial", 9.75, true)));
    bindings.Label(window.lblpos, line(kRowPos, kShortLine));
    bindings.Label(window.lbljobstatus, line(kRowStatus, kShortLine));
    bindings.Label(next_line, line(kRowNext, kLongLine));
    bindings.Label(window.lblcountdown, line(kRowCountdown, kLongLine));
    bindings.Label(own_line, line(kRowOwn, kLongLine));
    bindings.Label(window.lblothertimers, line(kRowOthers, kLongLine));

    QLabel* notice = line(kRowNext, kLongLine);
    MakeOpaque(notice);
    bindings.Label(window.Label3, notice);
    notice = line(kRowCountdown, kLongLine);
    MakeOpaque(notice);
    bindings.Label(window.Label4, notice);

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    bindings.Label(window.lbltime, AddLabel(frame, {kRightEdge - 3600, 150, 3600, 480},
                                            DesignFont("Arial", 18, true), right));
    bindings.Label(window.lbldate, AddLabel(frame, {kRightEdge - 6000, 630, 6000, 390},
                                            DesignFont("Arial", 14.25, true), right));
    return frame;
}

} // namespace tessaril::gui
