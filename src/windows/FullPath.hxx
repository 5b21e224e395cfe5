// The check the editors make of a path typed or chosen for a file to schedule or to put into a
// list: it must name its folder as well as its file.
#pragma once

#include <string_view>

namespace tessaril
{

// More than three characters with a folder separator among them, blanks around it not counted.
// A backslash separates folders everywhere, as stored jobs and lists write them; on Linux a
// slash does too. A path without a folder would be taken relative to wherever the program
// happens to run.
bool LooksLikeFullPath(std::string_view path);

} // namespace tessaril
