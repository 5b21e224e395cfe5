// The Jobs window ("main"): the status frame, the job list, the job commands, the switch and
// navigation rows, and the File and Window menus.
#pragma once

#include "gui/MainWindowView.hxx"
#include "windowstate/JobsWindowState.hxx"

namespace tessaril::gui
{

class JobsWindowView final : public MainWindowView
{
public:
    JobsWindowView(JobsWindowState& state, EventSink& sink);
};

} // namespace tessaril::gui
