/*
 * Gathers what a delete question needs from a list's selection: the positions stay complete for
 * the deleting code, while only their joined text is shortened.
 */
#include "windows/SelectionText.hxx"

#include "base/Text.hxx"

namespace tessaril
{

SelectedLines DescribeSelection(const ListBox& list)
{
    SelectedLines selected;
    selected.positions = list.SelectedIndexes();
    std::string numbers;
    for (int position : selected.positions) {
        if (!numbers.empty())
            numbers += ", ";
        numbers += std::to_string(static_cast<long long>(position) + 1);
    }
    selected.numbers = CutWithDots(numbers, 10, 10);
    return selected;
}

} // namespace tessaril
