// The routing's tables, shared by the files that fill them: Application.cxx builds the main
// windows' common routes, and each group of commands may add its own from a file of its own.
// Private to the app library.
#pragma once

#include "app/Application.hxx"
#include "base/Text.hxx"

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

// Per window, the user events it takes: control name (or caption) -> action. The names are
// matched first; a control found by its caption runs the action of the name it is registered
// under. Entries for menu items whose state is not modelled work by their name alone.
struct RouteEntry {
    std::string control;
    std::function<void()> action;
};

struct Application::Routes {
    using Entry = RouteEntry;
    struct Window {
        std::string name;
        std::vector<Entry> clicks;
        std::vector<Entry> list_clicks; // after a selection changed (the current line)
        std::vector<Entry> double_clicks; // on a list line, already made the current line
    };
    // A deque: a window's table stays where it is while others are added.
    std::deque<Window> windows;

    Window& Add(std::string_view name)
    {
        windows.push_back({std::string(name), {}, {}, {}});
        return windows.back();
    }
    Window* Find(std::string_view name)
    {
        for (Window& w : windows)
            if (EqualsIgnoreCase(w.name, name))
                return &w;
        return nullptr;
    }

    // A window takes user events only when it has both routes and a state; otherwise both
    // are nullptr.
    struct Target {
        Window* routes = nullptr;
        WindowState* state = nullptr;
    };
    Target FindTarget(std::string_view name, MainWindows& states)
    {
        Window* w = Find(name);
        WindowState* state = states.Find(name);
        if (w == nullptr || state == nullptr)
            return {};
        return {w, state};
    }

    // The control a user event is aimed at; failed tells why there is none (an unknown window
    // or control), RouteResult::Done when it was found.
    struct ControlTarget {
        Window* routes = nullptr;
        WindowState* state = nullptr;
        Control* control = nullptr;
        RouteResult failed = RouteResult::Done;
    };
    ControlTarget FindControl(std::string_view window, std::string_view control,
                              MainWindows& states)
    {
        const Target target = FindTarget(window, states);
        if (target.state == nullptr)
            return {.failed = RouteResult::UnknownWindow};
        Control* found = target.state->Find(control);
        if (found == nullptr)
            return {.failed = RouteResult::UnknownControl};
        return {target.routes, target.state, found};
    }

    // The same for a window model, which has no route table of its own.
    static ControlTarget FindControl(WindowModel& model, std::string_view control)
    {
        Control* found = model.Find(control);
        if (found == nullptr)
            return {.failed = RouteResult::UnknownControl};
        return {nullptr, &model, found};
    }

    // The control an event is aimed at, in the window model when there is one, else in the
    // main window of that name.
    ControlTarget Aim(WindowModel* model, std::string_view window, std::string_view control,
                      MainWindows& states)
    {
        return model != nullptr ? FindControl(*model, control)
                                : FindControl(window, control, states);
    }
};

} // namespace tessaril
