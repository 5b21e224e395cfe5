#include "platform/posix/InstanceLock.hxx"

#include <cerrno>
#include <cstdint>
#include <cstdio>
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

// FNV-1a: a stable name for any text, short enough for a socket path.
std::string Hash(const std::string& text)
{
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// A folder that only this user can enter: made when missing, refused when it belongs to
// someone else or others may write into it (a lock there could be faked or removed).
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
    if (info.st_uid != ::getuid() || (info.st_mode & 0022) != 0) {
        error = folder + " is not the user's own private folder";
        return false;
    }
    return true;
}

std::string UserRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::string(runtime) + "/tessaril";
    return "/tmp/tessaril-" + std::to_string(::getuid());
}

std::string Folder(const std::string& runtime_folder)
{
    return runtime_folder.empty() ? UserRuntimeFolder() : runtime_folder;
}

} // namespace

InstanceLock::Result InstanceLock::Acquire(const std::string& what,
                                           const std::string& runtime_folder)
{
    Result result;
    const std::string folder = Folder(runtime_folder);
    if (!PrivateFolder(folder, result.error))
        return result;
    const std::string path = folder + "/" + Hash(what) + ".lock";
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
    return Folder(runtime_folder) + "/" + Hash(what) + ".sock";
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
