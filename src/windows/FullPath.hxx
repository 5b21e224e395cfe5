// The checks the editors make of a path typed or chosen for a file to schedule or to put into a
// list: it must name its folder as well as its file, and a file that is not there is marked.
#pragma once

#include "windowstate/Controls.hxx"

#include <string_view>

namespace tessaril
{

// More than three characters with a folder separator among them, blanks around it not counted.
// A backslash separates folders everywhere, as stored jobs and lists write them; on Linux a
// slash does too. A path without a folder would be taken relative to wherever the program
// happens to run.
bool LooksLikeFullPath(std::string_view path);

// What a path field says of a file that is not there.
inline constexpr std::string_view kFileNotFound = "File not found";

// Marks a path field as its text changes: red with the tooltip "File not found" while it names
// a file that is not there; black without a tooltip when it is empty, a stream or line-input
// address, or a file that is there. Only a mark: Save still takes the path, since a file on a
// share may appear later.
void MarkMissingFile(EntryBox& field);

} // namespace tessaril
