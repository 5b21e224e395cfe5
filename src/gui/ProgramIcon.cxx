/*
 * Paints the icon in code, once for each listed size, with measures given as fractions of the side
 * so the shapes scale. QPixmap needs the Qt application object, so ProgramIcon must not be called
 * before that exists.
 */
#include "gui/ProgramIcon.hxx"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tessaril::gui
{

namespace
{

// A red tile with a white "T" and two arcs of a broadcast over it.
QPixmap Draw(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(192, 0, 0));
    painter.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);

    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(s * 0.22, s * 0.42, s * 0.56, s * 0.12));
    painter.drawRect(QRectF(s * 0.44, s * 0.42, s * 0.12, s * 0.45));

    QPen arc(QColor(255, 220, 0));
    // At least one pixel wide: at size 16 the fraction gives 0.96 and is raised to 1, at 128 it
    // gives 7.68.
    arc.setWidthF(qMax<qreal>(1.0, s * 0.06));
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    painter.setBrush(Qt::NoBrush);
    const QPointF centre(s * 0.5, s * 0.36);
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock, so each arc runs
    // from 45 to 135 degrees and bows upward.
    for (qreal r : {s * 0.14, s * 0.26}) {
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        painter.drawArc(box, 45 * 16, 90 * 16);
    }
    return pixmap;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        icon.addPixmap(Draw(size));
    return icon;
}

} // namespace tessaril::gui
