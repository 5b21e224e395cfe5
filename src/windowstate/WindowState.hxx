// The state of one window: its name ("main", "jingles", "hvr", "tray", ...) and every control
// and state field, each found by its name. A window state registers its controls in its
// constructor, so a new control is one member plus one Register line. Window states hold
// pointers to their own members and therefore cannot be copied or moved.
#pragma once

#include "windowstate/Controls.hxx"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaril
{

// Place and size of a window in twips (1/1440 inch). A place worked out as a centre may carry a
// fraction, so the values are not whole numbers.
struct WindowGeometry {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool minimized = false;
    bool maximized = false;
    bool operator==(const WindowGeometry&) const = default;
};

// How the routing took a user event.
enum class RouteResult {
    Done,
    // No window of that name (or one whose handlers do not exist yet).
    UnknownWindow,
    // The window has no control of that name or caption.
    UnknownControl,
    // The control exists but does not take that event (a label, or a handler not built yet).
    NotHandled,
    // The event's value does not fit the control (a line out of range).
    BadValue,
};

class WindowState
{
public:
    explicit WindowState(std::string_view name) : name_(name) {}
    virtual ~WindowState() = default;
    WindowState(const WindowState&) = delete;
    WindowState& operator=(const WindowState&) = delete;

    const std::string& Name() const { return name_; }

    // The control of that name (ASCII case ignored, as the names were written by hand in
    // scripts). A control without a name of its own is found by its caption, exactly as
    // written ("Jobs : ON", "Loop job"). nullptr when there is none.
    Control* Find(std::string_view name) const;

    // Every registered name, in the order of registration.
    std::vector<std::string_view> Names() const;

    // Shown on the screen (a main window), open (a modal window), present (the notification
    // icon). Windows start hidden. Every SetShown is passed to the observer, also one that
    // changes nothing, so that showing a shown window can bring it to the front.
    bool Shown() const { return shown_; }
    void SetShown(bool shown)
    {
        shown_ = shown;
        if (shown_observer_)
            shown_observer_(*this);
    }
    // The composition root's: the front end follows what the windows' states say.
    void SetShownObserver(std::function<void(WindowState&)> observer)
    {
        shown_observer_ = std::move(observer);
    }

protected:
    void Register(std::string_view name, Control& control);

private:
    std::string name_;
    std::vector<std::pair<std::string, Control*>> controls_;
    bool shown_ = false;
    std::function<void(WindowState&)> shown_observer_;
};

} // namespace tessaril
