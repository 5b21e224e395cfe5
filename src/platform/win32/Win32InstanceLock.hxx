// One program per settings store on Windows: a named mutex of the user's session, named after
// what it guards, held for the program's whole run. Windows removes it with the last handle,
// so a program that was killed leaves nothing behind that could block the next start.
//
// Beside it, the name of the local socket (a named pipe) on which the program that holds it
// listens, so that a second start can ask it to bring its window forward.
#pragma once

#include <memory>
#include <string>

namespace tessaril
{

class Win32InstanceLock
{
public:
    struct Result {
        // Held when the lock was taken; released when it is destroyed.
        std::unique_ptr<Win32InstanceLock> lock;
        // Another program of the session holds it.
        bool taken_elsewhere = false;
        // Why no lock could be had at all.
        std::string error;
    };

    // Takes the lock for what (any text: it is hashed into the name), without waiting.
    static Result Acquire(const std::string& what);

    // The socket name a second start and the running program agree on for what.
    static std::string MeetingPoint(const std::string& what);

    ~Win32InstanceLock();
    Win32InstanceLock(const Win32InstanceLock&) = delete;
    Win32InstanceLock& operator=(const Win32InstanceLock&) = delete;

private:
    explicit Win32InstanceLock(void* mutex) : mutex_(mutex) {}
    void* mutex_;
};

} // namespace tessaril
