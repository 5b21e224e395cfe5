// The operating system's services that the scheduler uses rarely and that tests must never
// really call: shutting the computer down, the start-with-the-system entry, and opening a
// text file in the user's text editor.
#pragma once

#include <string>

namespace tessaril
{

class System
{
public:
    virtual ~System() = default;
    // A forced shutdown of the computer (logind's power-off on Linux; the shutdown privilege and
    // a forced shutdown on Windows). False when the system refused.
    virtual bool ShutdownComputer() = 0;
    // The Windows NT family (shutdown needs the privilege there). Always true elsewhere.
    virtual bool IsNtFamily() = 0;

    // The start-with-the-system entry, through which the system starts a program file when the
    // user logs on (an XDG autostart entry on Linux, the Run value on Windows). A system that
    // keeps none has no entry and cannot write one.
    // True while the entry is there and not switched off.
    virtual bool StartsWithSystem() { return false; }
    // Writes the entry so that it starts program (a full path). False when it could not be
    // written; the entry is then as it was.
    virtual bool SetStartWithSystem(const std::string& /*program*/) { return false; }
    // Removes the entry; nothing happens when there is none.
    virtual void ClearStartWithSystem() {}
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
