// The operating system's services that the scheduler uses rarely and that tests must never
// really call: shutting the computer down, the start-with-the-system entry, and opening a
// text file in the user's text editor.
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
    // Opens the text file in the system's text editor, in a window of its own that takes the
    // focus; the editor runs on its own and is not waited for. False when no editor could be
    // started (a system without one among the reasons).
    virtual bool OpenInTextEditor(const std::string& path)
    {
        (void)path;
        return false;
    }
};

} // namespace tessaril
