// The operating system's services that the scheduler uses rarely and that tests must never
// really call: shutting the computer down, and the start-with-the-system entry.
#pragma once

#include <string>

namespace tessaril {

class System {
public:
    virtual ~System() = default;
    // A forced shutdown of the computer (logind's power-off on Linux; the shutdown privilege and
    // a forced shutdown on Windows). False when the system refused.
    virtual bool ShutdownComputer() = 0;
    // The Windows NT family (shutdown needs the privilege there). Always true elsewhere.
    virtual bool IsNtFamily() = 0;
};

} // namespace tessaril
