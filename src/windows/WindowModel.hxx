// A window whose handlers live beside its state: the job editor, the schedule dialog, the
// configuration window and the other dialogs. The composition root owns each one and hands it
// the user's events through the same routing as the main windows: by control, once the name
// (or caption) has been found, and only while that control is enabled and visible, as on the
// screen.
//
// A modal window is a model that is open (Shown()) or closed. Nothing here blocks: opening
// shows it and returns, and whatever follows its closing is done by the handler that closes
// it. The Qt view runs the window modally; tests and tessaril-sim drive the open model directly.
// User-interface thread only.
#pragma once

#include "windows/state/WindowState.hxx"

#include <string_view>

namespace tessaril
{

class WindowModel : public WindowState
{
public:
    using WindowState::WindowState;

    // Each handler answers false when the control takes no such event.

    // A click on a button or a menu item; on a check box after it was toggled, on an option
    // button after it was set (the model clears the others of its group).
    virtual bool Click(Control& control);
    // The window's close box.
    virtual bool Close();
    // A list's selection, already applied (its current line is the last one picked).
    virtual bool SelectionChanged(ListBox& list);
    virtual bool DoubleClick(Control& control, int line);
    // An entry box's text, already replaced: its change handling.
    virtual bool TextChanged(EntryBox& box);
    // A date or time picker set to a value as a script writes it ("05 March 2010",
    // "08:00:00"); BadValue when the value does not fit that picker.
    virtual RouteResult Pick(Control& control, std::string_view value);
};

} // namespace tessaril
