// The edit-file window ("editjnghvr"): the item's present path, read-only, the new path with
// its Browse button, Save and Cancel. A small modal tool window over the rotation windows; its
// caption and lines are the caller's, set in its state before it opens.
#pragma once

#include "gui/DialogView.hxx"
#include "windows/EditFileWindow.hxx"

namespace tessaril::gui
{

class EditFileView final : public DialogView
{
public:
    EditFileView(EditFileWindow& window, EventSink& sink, QWidget* owner);
};

} // namespace tessaril::gui
