// Where the views send what the user does: the composition root's routing, by window and
// control name. The views decide nothing; after each event they show what the handlers made
// of it.
#pragma once

#include <string_view>
#include <vector>

namespace tessaril::gui
{

class EventSink
{
public:
    virtual ~EventSink() = default;
    virtual void Click(std::string_view window, std::string_view control) = 0;
    // The selected lines, the current one last.
    virtual void Select(std::string_view window, std::string_view control,
                        const std::vector<int>& lines) = 0;
    virtual void DoubleClick(std::string_view window, std::string_view control, int line) = 0;
    virtual void Type(std::string_view window, std::string_view control, std::string_view text) = 0;
    virtual void Pick(std::string_view window, std::string_view control,
                      std::string_view value) = 0;
    // The user moved or resized a window: its outer place and size in twips.
    virtual void Place(std::string_view window, double left, double top, double width,
                       double height) = 0;
};

} // namespace tessaril::gui
