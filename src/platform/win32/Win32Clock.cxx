#include "platform/win32/Win32Clock.hxx"

#include <windows.h>

namespace tessaril
{

DateTime Win32Clock::Now()
{
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    DateTime result;
    result.date = {now.wYear, now.wMonth, now.wDay};
    // Windows has no leap second to show; a 60 would still be kept within its minute.
    const int second = now.wSecond > 59 ? 59 : now.wSecond;
    result.time = TimeOfDay::Hms(now.wHour, now.wMinute, second);
    result.millisecond = now.wMilliseconds > 999 ? 999 : now.wMilliseconds;
    return result;
}

} // namespace tessaril
