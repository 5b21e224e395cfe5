// What the resizable windows (the QuickLists window, the log viewer) share: a smallest size,
// and a row of equally wide buttons right-aligned under their main control, laid out again on
// every resize and when the window is maximized or comes back from it.
#pragma once

#include "store/Store.hxx"
#include "windows/WindowModel.hxx"

#include <span>
#include <string_view>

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

// The names under WindowPosition that keep a resizable window's place, size and maximized state.
struct PlacementNames {
    std::string_view top;
    std::string_view left;
    std::string_view width;
    std::string_view height;
    std::string_view maximized;
};

// A stored coordinate or size under WindowPosition, by its leading number; fallback when missing.
double ReadStoredTwips(Store& store, std::string_view name, double fallback);
// Whether a window was closed maximized: its value reads "yes" in any letter case.
bool ReadStoredMaximized(Store& store, std::string_view name);

// What a resizable window stores when it closes: its place and size (as whole twips when
// whole is set) and "no"; closed maximized, "yes" with a moderate size and a place centred over
// the Jobs window for 9765 by 6600 twips, so that its next normal opening is not huge.
struct ModerateSize {
    std::string_view width;
    std::string_view height;
};
void StorePlacement(Store& store, const PlacementNames& names, const WindowGeometry& window,
                    const WindowGeometry& jobs, ModerateSize moderate, bool whole);

// Buttons of one width in a row at top, right-aligned to a control box_width wide: the last
// one's left edge at box_width - width + 50, each one before it one width further left.
void RightAlignButtons(std::span<WindowGeometry> buttons, double box_width, double top,
                       double width, double height);

} // namespace tessaril
