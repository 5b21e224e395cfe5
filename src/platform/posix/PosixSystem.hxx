// The operating system's rare services on Linux. The shutdown is logind's power-off asked for
// by systemctl, started directly (never through a shell) from a fixed path, so that neither
// PATH nor any text of ours can change what runs. Inhibitor locks are ignored: applications
// are not asked whether they agree, which is what a forced shutdown means here; services are
// still stopped in order, so nothing on disk is cut off half written. Starting with the system
// is an XDG autostart entry.
//
// A text file is opened in the user's own text editor, the one the desktop has for text files,
// through xdg-open, again started directly from a fixed path with the file's path as its one
// argument.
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

    // True when xdg-open took the file: it ended with status 0 within a second, or it is
    // still running then (it runs some editors itself and waits for them).
    bool OpenInTextEditor(const std::string& path) override;
    // The opener: the first xdg-open found among the usual places, or "" when there is none.
    static std::string TextEditorOpener();
    // For tests of how the editor is started: this command, followed by the file's path, is
    // run in place of xdg-open.
    void SetTextEditorOpener(std::vector<std::string> command)
    {
        editor_substitute_ = std::move(command);
    }

private:
    std::optional<std::vector<std::string>> substitute_;
    XdgAutostart autostart_{XdgAutostart::DefaultFolder()};
    std::optional<std::vector<std::string>> editor_substitute_;
};

} // namespace tessaril
