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

#include "windowstate/WindowState.hxx"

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
    // The user moved or resized the window, or maximized it or brought it back to its normal
    // size: geometry already holds what the screen shows, and the model applies its own rules
    // to it (a smallest size, a fixed size). By default any place and size is taken as it is.
    virtual bool Placed();
    // The window's maximize box (true), or its coming back from maximized (false); false for
    // a window without a maximize box.
    virtual bool Maximize(bool maximized);

    // Where the window stands and how big it is, and whether it is maximized: the model sets
    // it when the window opens (its stored place, its fallbacks) and the view follows it.
    WindowGeometry geometry;
};

} // namespace tessaril
