// The schedule dialog ("datetime"): the date and time pickers, "Loop job" and the looping
// details (daily or weekly, and the seven days), Save and Cancel. Modal over the job editor
// while its model is open; while the job loops, a disabled drop-down saying that no date is
// set stands in the place of the date picker.
#pragma once

#include "gui/DialogView.hxx"
#include "windows/ScheduleDialog.hxx"

namespace tessaril::gui
{

class ScheduleDialogView final : public DialogView
{
public:
    ScheduleDialogView(ScheduleDialog& schedule, EventSink& sink, QWidget* owner);
};

} // namespace tessaril::gui
