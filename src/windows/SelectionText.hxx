// How a delete question names the lines it is about: the 1-based numbers of the selected lines
// of a list, "2, 4", and how many there are.
#pragma once

#include "windowstate/Controls.hxx"

#include <string>
#include <vector>

namespace tessaril
{

struct SelectedLines {
    // The selected line positions (from 0), rising.
    std::vector<int> positions;
    // Their numbers (position + 1) joined by ", "; longer than ten characters it is cut to its
    // first ten followed by "...", so lines 1 to 5 read "1, 2, 3, 4...".
    std::string numbers;
};

SelectedLines DescribeSelection(const ListBox& list);

} // namespace tessaril
