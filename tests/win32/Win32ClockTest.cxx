// The Windows clock against the system's own reading of the local time, taken another way:
// the UTC file time turned into local time by the time zone's rules.
#include "platform/win32/Win32Clock.hxx"

#include <gtest/gtest.h>

#include <windows.h>

namespace tessaril
{
namespace
{

SYSTEMTIME LocalNowByFileTime()
{
    FILETIME utc{};
    ::GetSystemTimeAsFileTime(&utc);
    FILETIME local{};
    ::FileTimeToLocalFileTime(&utc, &local);
    SYSTEMTIME out{};
    ::FileTimeToSystemTime(&local, &out);
    return out;
}

bool SameSecond(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

TEST(Win32Clock, GivesTheLocalTimeNowToTheMillisecond)
{
    Win32Clock clock;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const SYSTEMTIME before = LocalNowByFileTime();
        const DateTime now = clock.Now();
        const SYSTEMTIME after = LocalNowByFileTime();
        if (!SameSecond(before, after))
            continue; // a second boundary fell in between: try again
        EXPECT_EQ(now.date, (Date{before.wYear, before.wMonth, before.wDay}));
        EXPECT_EQ(now.time, TimeOfDay::Hms(before.wHour, before.wMinute, before.wSecond));
        EXPECT_GE(now.millisecond, 0);
        EXPECT_LT(now.millisecond, 1000);
        return;
    }
    FAIL() << "the clock crossed a second boundary on every attempt";
}

TEST(Win32Clock, NeverRunsBackwardsBetweenReadings)
{
    Win32Clock clock;
    DateTime last = clock.Now();
    for (int i = 0; i < 1000; ++i) {
        const DateTime now = clock.Now();
        EXPECT_GE(now, last);
        last = now;
    }
}

} // namespace
} // namespace tessaril
