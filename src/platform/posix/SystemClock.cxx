#include "platform/posix/SystemClock.hxx"

#include <ctime>

namespace tessaril
{

DateTime SystemClock::Now()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    if (::localtime_r(&now.tv_sec, &local) == nullptr)
        return {};
    DateTime result;
    result.date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    // A leap second (tm_sec 60) is shown as the last second of its minute, so the time of day
    // stays within the day.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    result.time = TimeOfDay::Hms(local.tm_hour, local.tm_min, second);
    result.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return result;
}

} // namespace tessaril
