#include "platform/posix/InstanceLock.hxx"

#include "base/NameHash.hxx"
#include "platform/posix/XdgFolders.hxx"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaril
{

namespace
{

// A folder that only this user can enter: made when missing (mode 0700), refused when it is
// not a folder of its own, belongs to someone else or is open to others in any way (a lock
// there could be taken first, faked or removed by them).
bool PrivateFolder(const std::string& folder, std::string& error)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create " + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {
    };
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = folder + " is not a folder";
        return false;
    }
    if (info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        error = folder + " is not the user's own private folder (it must belong to the user "
                         "and have mode 0700)";
        return false;
    }
    return true;
}

// Makes the folders above folder that are missing, each private to the user.
void MakeParents(const std::string& folder)
{
    for (std::size_t at = folder.find('/', 1); at != std::string::npos;
         at = folder.find('/', at + 1))
        ::mkdir(folder.substr(0, at).c_str(), 0700);
}

// Where the locks live when the caller names no folder: the user's runtime folder
// ($XDG_RUNTIME_DIR/tessaril, or tessaril-UID in the shared temporary folder where there is
// none). Anyone may make a folder of that name in /tmp first; then one below the user's home,
// which nobody else can make, takes its place. Every start of the user's looks in the same
// order, so all of them meet in the same folder.
std::vector<std::string> UserFolders()
{
    std::vector<std::string> folders;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        folders.push_back(std::string(runtime) + "/tessaril");
    else
        folders.push_back("/tmp/tessaril-" + std::to_string(::getuid()));
    folders.push_back(XdgFolder("XDG_CACHE_HOME", ".cache") + "/tessaril/locks");
    return folders;
}

// The folder the locks are in, or "" with why there is none.
std::string Folder(const std::string& runtime_folder, std::string& error)
{
    if (!runtime_folder.empty())
        return PrivateFolder(runtime_folder, error) ? runtime_folder : std::string();
    return InstanceLock::FirstPrivateFolder(UserFolders(), error);
}

} // namespace

InstanceLock::Result InstanceLock::Acquire(const std::string& what,
                                           const std::string& runtime_folder)
{
    Result result;
    const std::string folder = Folder(runtime_folder, result.error);
    if (folder.empty())
        return result;
    const std::string path = folder + "/" + NameHash(what) + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        result.error = "cannot open " + path + ": " + std::strerror(errno);
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK)
            result.taken_elsewhere = true;
        else
            result.error = "cannot lock " + path + ": " + std::strerror(why);
        return result;
    }
    // What the lock guards and who holds it, for a person who wonders what the file is.
    const std::string note = std::to_string(::getpid()) + " " + what + "\n";
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::write(fd, note.data(), note.size());
        (void)written;
    }
    result.lock.reset(new InstanceLock(fd, path));
    return result;
}

std::string InstanceLock::MeetingPoint(const std::string& what, const std::string& runtime_folder)
{
    std::string error;
    const std::string folder = Folder(runtime_folder, error);
    return (folder.empty() ? runtime_folder : folder) + "/" + NameHash(what) + ".sock";
}

std::string InstanceLock::FirstPrivateFolder(const std::vector<std::string>& folders,
                                             std::string& error)
{
    std::string why;
    for (const std::string& folder : folders) {
        MakeParents(folder);
        std::string problem;
        if (PrivateFolder(folder, problem)) {
            error.clear();
            return folder;
        }
        why += (why.empty() ? "" : "; ") + problem;
    }
    error = why;
    return {};
}

InstanceLock::~InstanceLock()
{
    // The file stays: removing it would let a third start lock a new file while a second one
    // still waits on the old.
    ::close(fd_);
}

std::string RealPathOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string out = real;
    std::free(real);
    if (out != "/")
        out += "/";
    return out + name;
}

} // namespace tessaril
