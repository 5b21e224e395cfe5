// The state of one window: its name ("main", "jingles", "hvr", "tray", ...) and every control
// and state field, each found by its name. A window state registers its controls in its
// constructor, so a new control is one member plus one Register line. Window states hold
// pointers to their own members and therefore cannot be copied or moved.
#pragma once

#include "windows/state/Controls.hxx"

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
    bool operator==(const WindowGeometry&) const = default;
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
    // written ("Jobs : ON"). nullptr when there is none.
    Control* Find(std::string_view name) const;

    // Every registered name, in the order of registration.
    std::vector<std::string_view> Names() const;

protected:
    void Register(std::string_view name, Control& control);

private:
    std::string name_;
    std::vector<std::pair<std::string, Control*>> controls_;
};

} // namespace tessaril
