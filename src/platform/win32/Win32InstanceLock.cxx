#include "platform/win32/Win32InstanceLock.hxx"

#include "base/NameHash.hxx"
#include "platform/win32/WideText.hxx"

#include <windows.h>

namespace tessaril
{

Win32InstanceLock::Result Win32InstanceLock::Acquire(const std::string& what)
{
    Result result;
    // "Local\": the user's session, so that another user logged on to the same machine runs
    // a station of their own.
    const std::wstring name = WideFromUtf8("Local\\Tessaril-" + NameHash(what));
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD why = ::GetLastError();
    if (mutex == nullptr) {
        // A name taken by an object of another kind, or one we may not open, is someone
        // else's too.
        if (why == ERROR_ACCESS_DENIED || why == ERROR_INVALID_HANDLE)
            result.taken_elsewhere = true;
        else
            result.error = "cannot create the lock (error " + std::to_string(why) + ")";
        return result;
    }
    if (why == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        result.taken_elsewhere = true;
        return result;
    }
    result.lock.reset(new Win32InstanceLock(mutex));
    return result;
}

std::string Win32InstanceLock::MeetingPoint(const std::string& what)
{
    return "tessaril-" + NameHash(what);
}

Win32InstanceLock::~Win32InstanceLock()
{
    ::CloseHandle(static_cast<HANDLE>(mutex_));
}

} // namespace tessaril
