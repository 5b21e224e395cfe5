// Building a window from its design: widgets put at their places in twips.
#pragma once

#include <QFont>
#include <Qt>

namespace tessaril
{
class Control;
}

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace tessaril::gui
{

// A place and size in twips, as the designs list them: left, top, width, height.
struct Twips {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

void Place(QWidget* widget, Twips at);

// Where a control stands: the place its state gives it where the window's design fixes one
// (a place without a size keeps the design's size), else the view's own design.
Twips PlaceOf(const Control& control, Twips design);

// A text line that clips what does not fit, as the designs' lines do.
QLabel* AddLabel(QWidget* parent, Twips at, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
QLabel* AddLabel(QWidget* parent, Twips at, const QFont& font,
                 Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
QPushButton* AddButton(QWidget* parent, Twips at);
// A sunken line across, dividing groups of controls.
QFrame* AddDivider(QWidget* parent, Twips at);

} // namespace tessaril::gui
