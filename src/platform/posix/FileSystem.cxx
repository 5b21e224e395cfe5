#include "platform/FileSystem.hxx"

#include <cerrno>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaril
{

bool FileExists(const std::string& path)
{
    // Asking for the modification time is the existence test: a file we may not read, or a
    // path stat() fails on for another reason, still counts as there, so that a job or a list
    // never drops a file just because it is briefly unreadable.
    struct stat info {
    };
    if (::stat(path.c_str(), &info) == 0)
        return true;
    const int error = errno;
    errno = 0;
    switch (error) {
    case ENOENT:  // no such file, or an empty path
    case ENOTDIR: // a part of the folder path is a file
    case ENODEV:  // the device is not there (an unplugged or unmounted medium)
    case ENXIO:
#ifdef ENOMEDIUM
    case ENOMEDIUM: // a drive without its medium
#endif
        return false;
    default:
        return true;
    }
}

std::string CurrentFolder()
{
    std::string buffer(PATH_MAX, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return std::string(1, kPathSeparator);
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    if (buffer.empty() || buffer.back() != kPathSeparator)
        buffer += kPathSeparator;
    return buffer;
}

} // namespace tessaril
