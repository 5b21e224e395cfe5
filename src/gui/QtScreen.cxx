/*
 * Gives the application its screen size: the primary screen's available pixels times
 * TwipsPerPixel, or FixedScreen's size when Qt has no primary screen.
 */
#include "gui/QtScreen.hxx"

#include "gui/Twips.hxx"

#include <QGuiApplication>
#include <QScreen>

namespace tessaril
{

ScreenSize QtScreen::SizeTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return FixedScreen().SizeTwips();
    const QRect area = screen->availableGeometry();
    const double twips = gui::TwipsPerPixel();
    return {area.width() * twips, area.height() * twips};
}

} // namespace tessaril
