// The windows are laid out in twips (1/1440 inch), as their designs give them: 15 twips a pixel
// at 96 dots per inch, scaled with the primary screen's logical dots per inch, so that a
// station that enlarges its desktop gets larger windows with the same layout. Fonts are given
// in points, as the designs name them.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace tessaril::gui
{

// Twips to a logical pixel on the primary screen (15 without a screen).
double TwipsPerPixel();

int Px(double twips);
double TwipsOfPx(int pixels);
QRect PxRect(double left, double top, double width, double height);
QSize PxSize(double width, double height);

// A font of the design: "Arial" or "Courier New" (where they are missing, fontconfig's aliases
// give their metric-compatible twins), in points, maybe bold.
QFont DesignFont(const char* family, double points, bool bold = false);
// The base font of every window: Arial 8.25.
QFont BaseFont();
// The base font also for the menus (the menu bar's, the notification icon's, the boxes'
// context menus) and the message boxes, program-wide.
void UseBaseFontOutsideTheWindows();

} // namespace tessaril::gui
