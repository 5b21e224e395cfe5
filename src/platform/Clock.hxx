// The local date and time. Live: the system clock; in tests and tessaril-sim: virtual time.
// Called from the user-interface thread only.
#pragma once

#include "base/Time.hxx"

namespace tessaril {

class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time now, to the millisecond.
    virtual DateTime Now() = 0;
};

} // namespace tessaril
