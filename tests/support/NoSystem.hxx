// A system that refuses to shut down and keeps no start-with-the-system entry: for tests that
// need a System and must never touch the real one. The rehearsals' stand-in, under the tests'
// namespace.
#pragma once

#include "sim/InertSystem.hxx"

namespace tessaril::testing
{

using tessaril::NoSystem;

} // namespace tessaril::testing
