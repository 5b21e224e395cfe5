// The live clock: the local date and time of the system, as the user's time zone has it.
#pragma once

#include "platform/Clock.hxx"

namespace tessaril
{

class SystemClock : public Clock
{
public:
    DateTime Now() override;
};

} // namespace tessaril
