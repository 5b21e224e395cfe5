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
    // runtime_folder "" means the user's: $XDG_RUNTIME_DIR/tessaril, or a folder of the user's
    // own in /tmp where there is none.
    static Result Acquire(const std::string& what, const std::string& runtime_folder = "");

    // The name a second start and the running one agree on for what, without taking anything.
    static std::string MeetingPoint(const std::string& what,
                                    const std::string& runtime_folder = "");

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
