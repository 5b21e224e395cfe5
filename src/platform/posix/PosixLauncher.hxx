// Starting programs on Linux and other POSIX systems: posix_spawn with the arguments as given,
// never a shell. The child gets a session of its own, so closing our terminal or our process
// group does not take it down and it outlives us; it starts with default signal handling and
// nothing blocked, its standard streams on /dev/null, and none of our other files open. A
// thread of ours waits for it, so a child that ends while we run leaves no zombie behind.
#pragma once

#include "platform/Launcher.hxx"

namespace tessaril
{

class PosixLauncher final : public Launcher
{
public:
    // minimized has no meaning here: the programs we start have no window to minimize (MPD),
    // or open theirs as the desktop decides.
    bool Launch(const std::string& program, const std::vector<std::string>& args,
                bool minimized) override;
};

} // namespace tessaril
