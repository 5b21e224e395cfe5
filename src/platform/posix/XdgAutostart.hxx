// Starting with the system on Linux: an XDG autostart entry, tessaril.desktop in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart), which the
// desktop reads at log-on and whose Exec line names the program file to start.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessaril
{

// The Exec value that starts program and nothing else, whatever its path holds: the path as
// one argument in double quotes (with ", `, $ and \ escaped), every % doubled so that none
// reads as a field code, then every backslash doubled, as in any string value. Nothing for a
// path that no entry can name: not absolute, not UTF-8, or with a control character.
std::optional<std::string> DesktopExecValue(std::string_view program);

// The whole entry for program, or nothing where DesktopExecValue gives nothing.
std::optional<std::string> AutostartEntryText(std::string_view program);

class XdgAutostart
{
public:
    // folder: the autostart folder the entry lives in, without a trailing separator.
    explicit XdgAutostart(std::string folder) : folder_(std::move(folder)) {}

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static std::string DefaultFolder();

    std::string EntryPath() const { return folder_ + "/tessaril.desktop"; }

    // The entry is there with a program to start, and the desktop has not been told to skip it
    // (Hidden=true, or X-GNOME-Autostart-enabled=false, as desktops write when the user turns
    // it off).
    bool Exists() const;
    // Writes the entry, creating the folder: a new file beside the old one, renamed over it,
    // so a crash leaves the old entry or the new one. False, with the old entry left as it
    // was, when the path cannot be named or the file cannot be written.
    bool Set(std::string_view program) const;
    void Remove() const;

private:
    std::string folder_;
};

} // namespace tessaril
