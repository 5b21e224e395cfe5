// How the "Rehearse today" window has the rest of the day rehearsed, and what comes back. A
// runner takes what it needs of the running program when a rehearsal starts (on the
// user-interface thread, and quickly: a copy of the store, the player's list, the clock), runs
// the rehearsal where it likes (a worker thread in the windowed program, a timer of the virtual
// clock in tessaril-sim) and hands the day back on the user-interface thread. The live
// scheduler never waits for it.
#pragma once

#include "base/Time.hxx"
#include "windows/RehearsalPlan.hxx"

#include <functional>

namespace tessaril
{

class RehearsalRunner
{
public:
    struct Callbacks {
        // The part of the day done, 0 .. 1.
        std::function<void(double fraction)> progress;
        // Once, at the end (or with what it has, when it could not go on).
        std::function<void(rehearse::Plan day)> done;
    };

    virtual ~RehearsalRunner() = default;
    // Starts a rehearsal from now until midnight, one still running cancelled first, and
    // answers the moment it starts from. The callbacks come on the user-interface thread,
    // never from inside Start.
    virtual DateTime Start(const rehearse::LiveState& request, Callbacks callbacks) = 0;
    // No callback of the running rehearsal comes after this; it stops as soon as it can.
    virtual void Cancel() = 0;
};

} // namespace tessaril
