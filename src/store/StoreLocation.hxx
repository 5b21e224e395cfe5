// Where the program's store lives on Linux, after the XDG base-directory rules.
#pragma once

#include <string>

namespace tessaril
{

// $XDG_CONFIG_HOME/tessaril/store.db, or ~/.config/tessaril/store.db when XDG_CONFIG_HOME is
// unset, empty or not absolute.
std::string DefaultStorePath();

// $XDG_DATA_HOME, or ~/.local/share under the same rule; no trailing separator.
std::string DataHome();

} // namespace tessaril
