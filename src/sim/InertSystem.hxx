// The system's services and the launcher where a test or a rehearsal must never really reach
// them: the computer is not shut down, no start-with-the-system entry is kept and no program is
// started.
#pragma once

#include "platform/Launcher.hxx"
#include "platform/System.hxx"

#include <string>
#include <vector>

namespace tessaril
{

class NoSystem final : public System
{
public:
    bool ShutdownComputer() override { return false; }
    bool IsNtFamily() override { return true; }
};

class NoLauncher final : public Launcher
{
public:
    bool Launch(const std::string&, const std::vector<std::string>&, bool) override
    {
        return false;
    }
};

} // namespace tessaril
