// The live clock on Windows: the local date and time as the system keeps it (GetLocalTime),
// in the user's time zone and with its daylight-saving rules, to the millisecond.
#pragma once

#include "platform/Clock.hxx"

namespace tessaril
{

class Win32Clock final : public Clock
{
public:
    DateTime Now() override;
};

} // namespace tessaril
