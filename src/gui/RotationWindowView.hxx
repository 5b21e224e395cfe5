// The Jingles window ("jingles") and the Heavy Rotation window ("hvr"): one design, the texts,
// places and menus coming from each window's state. The status frame, the item list, the item
// commands, the interval row, the Shuffle and Cue boxes, the switch and navigation rows, and
// the menus.
#pragma once

#include "gui/MainWindowView.hxx"
#include "windowstate/RotationWindowState.hxx"

namespace tessaril::gui
{

class RotationWindowView final : public MainWindowView
{
public:
    RotationWindowView(RotationWindowState& state, EventSink& sink);
};

} // namespace tessaril::gui
