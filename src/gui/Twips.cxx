#include "gui/Twips.hxx"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tessaril::gui
{

double TwipsPerPixel()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
    // At 120 dots per inch a pixel is 12 twips; the fallback keeps a reported 0 from being divided
    // by.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

int Px(double twips)
{
    return static_cast<int>(std::lround(twips / TwipsPerPixel()));
}

double TwipsOfPx(int pixels)
{
    return pixels * TwipsPerPixel();
}

QRect PxRect(double left, double top, double width, double height)
{
    // Edges rounded, not sizes, so that controls that touch in twips touch in pixels.
    const int x = Px(left);
    const int y = Px(top);
    // At 15 twips a pixel, left 7 and width 16 give edges 0 and 2, so width 2, where Px(16) alone
    // would give 1.
    return {x, y, Px(left + width) - x, Px(top + height) - y};
}

QSize PxSize(double width, double height)
{
    return {Px(width), Px(height)};
}

QFont DesignFont(const char* family, double points, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont BaseFont()
{
    return DesignFont("Arial", 8.25);
}

void UseBaseFontOutsideTheWindows()
{
    // Menus and message boxes are windows of their own, which take no font from the window
    // they come from.
    for (const char* kind : {"QMenu", "QMessageBox"})
        QApplication::setFont(BaseFont(), kind);
}

} // namespace tessaril::gui
