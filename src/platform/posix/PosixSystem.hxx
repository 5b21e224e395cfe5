// The operating system's rare services on Linux. The shutdown is logind's power-off asked for
// by systemctl, started directly (never through a shell) from a fixed path, so that neither
// PATH nor any text of ours can change what runs. Inhibitor locks are ignored: applications
// are not asked whether they agree, which is what a forced shutdown means here; services are
// still stopped in order, so nothing on disk is cut off half written. Starting with the system
// is an XDG autostart entry.
#pragma once

#include "platform/System.hxx"
#include "platform/posix/XdgAutostart.hxx"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaril
{

class PosixSystem final : public System
{
public:
    PosixSystem() = default;
    // For tests of how the command is run: this command (program path first) is run in place
    // of systemctl, and nothing else ever is.
    explicit PosixSystem(std::vector<std::string> substitute) : substitute_(std::move(substitute))
    {
    }

    // True when systemctl accepted the request (exit status 0) within a few seconds.
    bool ShutdownComputer() override;
    bool IsNtFamily() override { return true; }

    bool StartsWithSystem() override { return autostart_.Exists(); }
    bool SetStartWithSystem(const std::string& program) override { return autostart_.Set(program); }
    void ClearStartWithSystem() override { autostart_.Remove(); }
    // For tests and tessaril-sim: the autostart entry in this folder instead of the user's.
    void SetAutostartFolder(std::string folder) { autostart_ = XdgAutostart(std::move(folder)); }

    // The command ShutdownComputer runs: the first systemctl found among the usual places, or
    // nothing when there is none.
    static std::vector<std::string> ShutdownCommand();

private:
    std::optional<std::vector<std::string>> substitute_;
    XdgAutostart autostart_{XdgAutostart::DefaultFolder()};
};

} // namespace tessaril
