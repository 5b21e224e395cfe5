// What a second start of the program says where another one already runs for its settings
// store and cannot be asked to bring its window forward (the program without windows, or one
// that does not answer). The same on every platform.
#pragma once

#include <string_view>

namespace tessaril
{

inline constexpr std::string_view kAlreadyRunning = "Tessaril is already running.";

} // namespace tessaril
