// What the resizable windows (the QuickLists window, the log viewer) share: a smallest size,
// and a row of equally wide buttons right-aligned under their main control, laid out again on
// every resize and when the window is maximized or comes back from it.
#pragma once

#include "windows/WindowModel.hxx"

#include <span>

namespace tessaril
{

class ResizableWindow : public WindowModel
{
public:
    using WindowModel::WindowModel;

    bool Placed() override;
    bool Maximize(bool maximized) override;

protected:
    // Lays the controls out for the window's present size.
    virtual void Resize() = 0;

    // Raises a normal window's size to the smallest one; a maximized window takes the screen's.
    void KeepSmallestSize(double min_width, double min_height);
};

// Buttons of one width in a row at top, right-aligned to a control box_width wide: the last
// one's left edge at box_width - width + 50, each one before it one width further left.
void RightAlignButtons(std::span<WindowGeometry> buttons, double box_width, double top,
                       double width, double height);

} // namespace tessaril
