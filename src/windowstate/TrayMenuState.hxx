// The notification-area menu ("tray") of the Jobs window, shown only as a pop-up at the icon.
#pragma once

#include "windowstate/WindowState.hxx"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace tessaril
{

// A state field whose text is worked out from other state whenever it is read; setting it
// changes nothing.
class DerivedField final : public Control
{
public:
    DerivedField() : Control(ControlKind::Field) {}
    void SetSource(std::function<std::string()> source) { source_ = std::move(source); }
    std::string Text() const override { return source_ ? source_() : std::string(); }
    void SetText(std::string_view) override {}

private:
    std::function<std::string()> source_;
};

class TrayMenuState : public WindowState
{
public:
    TrayMenuState();

    // Switches the whole scheduler; its caption follows the status line.
    // Restores from the notification area. Its caption is also the notification state:
    // "Maximized" while the windows are not hidden there, else the window to restore.
    MenuItem mnurest{"&Restore"};
    MenuItem mnudis{"&Disable Scheduler"};
    // Quits, as the main windows' "&Quit" items do.
    MenuItem mnuext{"E&xit"};
    // The icon's tooltip: the program's name, what is on air and what is due next, a line
    // each (the main windows give its source).
    DerivedField tooltip;
};

} // namespace tessaril
