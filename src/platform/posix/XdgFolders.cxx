#include "platform/posix/XdgFolders.hxx"

#include "base/TextFile.hxx"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace tessaril
{

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    // A service started without HOME still has a home folder of its own.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/tmp";
}

// A relative XDG folder would depend on where the program was started; such values are
// ignored, as the XDG rules ask.
std::string XdgFolder(const char* variable, const char* below_home)
{
    const char* value = std::getenv(variable);
    std::string folder =
        value != nullptr && value[0] == '/' ? std::string(value) : HomeFolder() + "/" + below_home;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

namespace
{

// A value of user-dirs.dirs: a quoted path, absolute or beginning with "$HOME/"; "" for any
// other form, which the rules do not allow.
std::string UserDirValue(std::string value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    std::string path;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Only the shell's own escapes inside double quotes.
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        path += value[i];
    }
    if (path == "$HOME" || path.starts_with("$HOME/"))
        path = HomeFolder() + path.substr(5);
    else if (path.empty() || path[0] != '/')
        return "";
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string XdgMusicFolder()
{
    // The file is what the desktop keeps up to date; the variable is what a session exported.
    std::string found;
    if (const auto lines = ReadLines(XdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs"))
        for (const std::string& line : *lines) {
            constexpr std::string_view kName = "XDG_MUSIC_DIR=";
            if (line.starts_with(kName))
                found = UserDirValue(line.substr(kName.size()));
        }
    if (found.empty())
        if (const char* value = std::getenv("XDG_MUSIC_DIR"); value != nullptr)
            found = UserDirValue(value);
    return found;
}

} // namespace tessaril
