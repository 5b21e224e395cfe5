// One scheduler per store, and per player: a lock that the program holds for its whole run,
// named after what it guards (the store file's real path, the player's socket). It is the
// kernel's lock on a file in the user's runtime folder, so an instance that was killed leaves
// nothing behind that could block the next start.
//
// Beside each lock lies the path of the local socket on which the instance that holds it may
// listen, so that a second start can ask it to bring its window forward.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tessaril
{

class InstanceLock
{
public:
    struct Result {
        // Held when the lock was taken; released when it is destroyed.
        std::unique_ptr<InstanceLock> lock;
        // Another process holds it.
        bool taken_elsewhere = false;
        // Why no lock could be had at all (no runtime folder, a file that cannot be opened).
        std::string error;
    };

    // Takes the lock for what (any text: it is hashed into the file name), without waiting.
    // runtime_folder "" means the user's: $XDG_RUNTIME_DIR/tessaril, or tessaril-UID in /tmp
    // where there is none; where that one is not the user's own with mode 0700 (another user
    // made it first), $XDG_CACHE_HOME/tessaril/locks (~/.cache/...) instead. A folder that is
    // not the user's own private one is never used: that is an error.
    static Result Acquire(const std::string& what, const std::string& runtime_folder = "");

    // The name a second start and the running one agree on for what, without taking anything.
    static std::string MeetingPoint(const std::string& what,
                                    const std::string& runtime_folder = "");

    // The first of folders that is the user's own private folder (the user's, mode 0700), made
    // so (with the folders above it) where it is missing; "" with why when none is.
    static std::string FirstPrivateFolder(const std::vector<std::string>& folders,
                                          std::string& error);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    const std::string& Path() const { return path_; }

private:
    InstanceLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

// The real path of a file that may not exist yet: its folder's real path and its name; the
// path as given where the folder does not exist either.
std::string RealPathOf(const std::string& path);

} // namespace tessaril
