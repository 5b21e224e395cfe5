// A system that refuses to shut down and keeps no start-with-the-system entry: for tests that
// need a System and must never touch the real one.
#pragma once

#include "platform/System.hxx"

namespace tessaril::testing
{

class NoSystem final : public System
{
public:
    bool ShutdownComputer() override { return false; }
    bool IsNtFamily() override { return true; }
};

} // namespace tessaril::testing
