// The status frame at the top of the three main windows: now playing, position, the switches'
// status line, the next job or item and its countdown (with the notice lines over them), one
// line of the window's own (the selected job's schedule, or the interval), the other parts'
// countdowns, and the clock and date. One widget for all three windows.
#pragma once

#include "gui/Bindings.hxx"
#include "windowstate/MainWindowState.hxx"

class QWidget;

namespace tessaril::gui
{

// The frame's place in the window's client area, in twips.
inline constexpr double kStatusFrameLeft = 30;
inline constexpr double kStatusFrameTop = 60;
inline constexpr double kStatusFrameWidth = 10635;
inline constexpr double kStatusFrameHeight = 1995;

// Builds the frame in parent and binds its lines. next_line: the next job or next item line;
// own_line: the window's own line.
QWidget* BuildStatusFrame(QWidget* parent, WindowBindings& bindings, MainWindowState& window,
                          const Label& next_line, const Label& own_line);

} // namespace tessaril::gui
