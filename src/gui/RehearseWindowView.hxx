// The "Rehearse today" window ("rehearse"): the day line, a progress bar while the rehearsal
// runs, the timeline (a band per kind of event over the span in view, each event a mark that
// names itself when the mouse rests on it, warnings in red; the wheel zooms around the time
// under the mouse), a scroll bar along the day, the zoom box and buttons, the list of warnings
// in red, and Run again and Close. Not modal and resizable; the timeline takes what room there
// is. Everything it shows is the model's; the wheel and the scroll bar are routed as the
// model's anchor and first second in view.
#pragma once

#include "gui/WindowView.hxx"
#include "windows/RehearseWindow.hxx"

#include <QWidget>

#include <optional>

class QHelpEvent;
class QPainter;

namespace tessaril::gui
{

// The picture of the day, drawn from the model as it stands.
class TimelineWidget final : public QWidget
{
public:
    TimelineWidget(RehearseWindow& model, EventSink& sink, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What the mouse resting at `at` names: the tips of the marks there, a line each; empty
    // where there are none.
    QString TipAt(QPoint at) const;
    // Where a time of the span in view is drawn, and the time drawn at x.
    double XOf(int seconds) const;
    int TimeAt(double x) const;
    // The rows of the bands (band i from 0 at the top) and of the hours above them.
    QRect BandRow(int band) const;
    QRect AxisRow() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRect Plot() const;
    void DrawAxis(QPainter& painter) const;
    void DrawBands(QPainter& painter) const;
    void DrawMarks(QPainter& painter) const;
    bool Hits(const RehearseWindow::Mark& mark, std::optional<int> band, double x) const;

    RehearseWindow& model_;
    EventSink& sink_;
};

class RehearseWindowView final : public WindowView
{
public:
    RehearseWindowView(RehearseWindow& model, EventSink& sink);
    ~RehearseWindowView() override;

    void Show() override;

    TimelineWidget* Timeline() const { return timeline_; }

private:
    RehearseWindow& model_;
    TimelineWidget* timeline_ = nullptr;
};

} // namespace tessaril::gui
