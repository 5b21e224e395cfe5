/*
 * Runs the derived window's Resize after each placing or maximizing, and computes the places of a
 * right-aligned button row.
 */
#include "windows/ResizableWindow.hxx"

namespace tessaril
{

bool ResizableWindow::Placed()
{
    Resize();
    return true;
}

bool ResizableWindow::Maximize(bool maximized)
{
    geometry.maximized = maximized;
    // Runs after the flag is set, because KeepSmallestSize reads it.
    Resize();
    return true;
}

void ResizableWindow::KeepSmallestSize(double min_width, double min_height)
{
    if (geometry.maximized)
        return;
    if (geometry.width < min_width)
        geometry.width = min_width;
    if (geometry.height < min_height)
        geometry.height = min_height;
}

void RightAlignButtons(std::span<WindowGeometry> buttons, double box_width, double top,
                       double width, double height)
{
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const double from_right = static_cast<double>(buttons.size() - i);
        // Two buttons 1000 wide under a box of 5000 start at 3050 and 4050.
        buttons[i] = {box_width - from_right * width + 50, top, width, height, false, false};
    }
}

} // namespace tessaril
