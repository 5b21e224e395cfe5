// One window's (or the notification icon's) presence on the screen, as the front end keeps it:
// found by the window's name, refreshed from its state, shown and hidden as the state says.
#pragma once

#include <string>

class QWidget;

namespace tessaril::gui
{

class View
{
public:
    virtual ~View() = default;
    virtual const std::string& Name() const = 0;
    // The widget that owns the view's boxes and menus: its window (nullptr for none).
    virtual QWidget* Widget() const = 0;
    // Shows what changed in the state since the last call.
    virtual void Refresh() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

} // namespace tessaril::gui
