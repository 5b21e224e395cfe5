/*
 * Converts places in twips to pixel geometry and builds plain child widgets that are already
 * placed. A view can pass its design's place through PlaceOf first, so that the control's own
 * state can override it. The parent given to each widget owns it.
 */
#include "gui/Layout.hxx"

#include "gui/Twips.hxx"
#include "windowstate/Controls.hxx"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace tessaril::gui
{

void Place(QWidget* widget, Twips at)
{
    widget->setGeometry(PxRect(at.left, at.top, at.width, at.height));
}

Twips PlaceOf(const Control& control, Twips design)
{
    const ControlPlace& given = control.Place();
    // All zeros means no place was given.
    if (given == ControlPlace{})
        return design;
    // One missing dimension drops both: {120, 240, 0, 300} with a 1500 by 375 design gives {120,
    // 240, 1500, 375}.
    if (given.width <= 0 || given.height <= 0)
        return {given.left, given.top, design.width, design.height};
    return {given.left, given.top, given.width, given.height};
}

QLabel* AddLabel(QWidget* parent, Twips at, Qt::Alignment align)
{
    auto* label = new QLabel(parent);
    // Otherwise Qt could read text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align);
    label->setWordWrap(false);
    Place(label, at);
    return label;
}

QLabel* AddLabel(QWidget* parent, Twips at, const QFont& font, Qt::Alignment align)
{
    QLabel* label = AddLabel(parent, at, align);
    label->setFont(font);
    return label;
}

QPushButton* AddButton(QWidget* parent, Twips at)
{
    auto* button = new QPushButton(parent);
    // Enter does not press a button the design did not make the default.
    button->setAutoDefault(false);
    Place(button, at);
    return button;
}

QFrame* AddDivider(QWidget* parent, Twips at)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    Place(line, at);
    return line;
}

} // namespace tessaril::gui
