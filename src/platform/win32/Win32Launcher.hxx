// Starting programs on Windows: CreateProcess of the program file itself (never a shell, never
// a search of the path), its arguments quoted so each arrives as one, in the program's own
// folder. Minimized means SW_SHOWMINNOACTIVE: the window comes up minimized and the focus
// stays where it was, so a player started in the middle of the night does not take the
// keyboard from whoever is at the desk.
#pragma once

#include "platform/Launcher.hxx"

#include <string>
#include <vector>

namespace tessaril
{

class Win32Launcher final : public Launcher
{
public:
    bool Launch(const std::string& program, const std::vector<std::string>& args,
                bool minimized) override;

    // The command line CreateProcess gets: each part quoted where it needs it, by the rules
    // the C runtime's argument parser reads back.
    static std::wstring CommandLine(const std::string& program,
                                    const std::vector<std::string>& args);
};

} // namespace tessaril
