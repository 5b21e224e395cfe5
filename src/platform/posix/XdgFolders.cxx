#include "platform/posix/XdgFolders.hxx"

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

} // namespace tessaril
