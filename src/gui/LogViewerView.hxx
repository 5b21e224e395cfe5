// The log viewer ("viewlog"): the whole log, read-only, black on light green, and its buttons
// under it ("&Find Text" hidden, "E&rase Log", "&Close", the default), laid out for the size the
// window keeps. Not modal; the main windows' "&View log" opens it.
#pragma once

#include "gui/ResizableView.hxx"
#include "windows/LogViewer.hxx"

namespace tessaril::gui
{

class LogViewerView final : public ResizableView
{
public:
    LogViewerView(LogViewer& viewer, EventSink& sink);
};

} // namespace tessaril::gui
