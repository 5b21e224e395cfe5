// The QuickLists window ("qlist"): the numbered list of playlists kept at hand and the row of
// five buttons under it (Add, Edit, Delete, Enqueue, Load), laid out for the size the window
// keeps. Not modal; it opens from the main windows' Window menu.
#pragma once

#include "gui/ResizableView.hxx"
#include "windows/QuickListsWindow.hxx"

namespace tessaril::gui
{

class QuickListsView final : public ResizableView
{
public:
    QuickListsView(QuickListsWindow& window, EventSink& sink);
};

} // namespace tessaril::gui
