/*
 * Holds the text conversions and list handling of the controls. Text goes through a parser for
 * dates and times, and a text that does not parse leaves the old value in place. A list keeps one
 * selection flag for each line, and the methods that change the lines change the flags with them.
 */
#include "windowstate/Controls.hxx"

#include "base/Text.hxx"

#include <utility>

namespace tessaril
{

void DatePicker::SetText(std::string_view text)
{
    if (const auto date = ParseDate(text))
        SetValue(*date);
}

void DatePicker::SetMinimum(const Date& date)
{
    minimum_ = date;
    // SetValue compares with minimum_, so the new minimum has to be stored first. Lowering the
    // minimum leaves the value as it is.
    SetValue(value_);
}

bool DatePicker::Pick(std::string_view text)
{
    const auto date = ParseDate(text);
    // Stricter than SetText: with a minimum of 05 March 2010, picking 03 March 2010 is refused,
    // whereas SetText would store 05 March.
    if (!date || *date < minimum_)
        return false;
    value_ = *date;
    return true;
}

void TimePicker::SetText(std::string_view text)
{
    Pick(text);
}

bool TimePicker::Pick(std::string_view text)
{
    const auto time = ParseTime(text);
    if (!time)
        return false;
    value_ = *time;
    return true;
}

std::string TimerControl::Text() const
{
    // Empty until a timer is bound.
    return timer_ != nullptr ? NumberText(timer_->Interval()) : std::string();
}

std::string ListBox::Text() const
{
    std::string text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines_[i];
    }
    return text;
}

void ListBox::SetText(std::string_view text)
{
    std::vector<std::string> lines;
    // An empty text gives no lines rather than one empty line. "a\n\nb" gives three lines, the
    // middle one empty, and a trailing "\n" adds an empty last line.
    if (!text.empty()) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find('\n', start);
            // For the last line end is npos; the count is then larger than what remains, and
            // substr stops at the end of the text.
            lines.emplace_back(text.substr(start, end - start));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
    SetLines(std::move(lines));
}

void ListBox::Clear()
{
    SetLines({});
}

void ListBox::AddLine(std::string_view line)
{
    lines_.emplace_back(line);
    // Keeps selected_ as long as lines_, which Selected and SelectedIndexes rely on when they
    // index it.
    selected_.push_back(false);
}

void ListBox::SetLines(std::vector<std::string> lines)
{
    lines_ = std::move(lines);
    selected_.assign(lines_.size(), false);
    current_ = -1;
}

bool ListBox::Selected(int index) const
{
    return index >= 0 && index < Count() && selected_[static_cast<std::size_t>(index)];
}

void ListBox::SetSelected(int index, bool selected)
{
    if (index >= 0 && index < Count())
        selected_[static_cast<std::size_t>(index)] = selected;
}

void ListBox::ClearSelection()
{
    selected_.assign(lines_.size(), false);
}

std::vector<int> ListBox::SelectedIndexes() const
{
    std::vector<int> indexes;
    for (int i = 0; i < Count(); ++i)
        if (selected_[static_cast<std::size_t>(i)])
            indexes.push_back(i);
    return indexes;
}

void ListBox::SetCurrent(int index)
{
    current_ = index >= 0 && index < Count() ? index : -1;
}

} // namespace tessaril
