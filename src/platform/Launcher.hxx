// Starting other programs: the player, and the text editor on the log file. The program is
// started directly with its arguments, never through a shell, so no path or argument can turn
// into a command. The started program outlives Tessaril.
#pragma once

#include <string>
#include <vector>

namespace tessaril {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts program with args. minimized: in a minimized window without taking the focus,
    // where the platform has windows for it. False when no process was started.
    virtual bool Launch(const std::string& program, const std::vector<std::string>& args,
                        bool minimized) = 0;
};

} // namespace tessaril
