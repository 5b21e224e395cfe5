// The base of the views of the resizable windows that are not modal (the QuickLists window,
// the log viewer): a tool window with a sizable border, a maximize box and a close box, not in
// the task bar, that follows its model's place, size and maximized state. What the user does to
// its size is routed, and its controls then stand where the model laid them out for the size
// it kept. A view of such a window builds its controls on Client() and hands each one to
// LayOut with the model's place for it.
#pragma once

#include "gui/WindowView.hxx"
#include "windows/WindowModel.hxx"

#include <optional>
#include <vector>

namespace tessaril::gui
{

class ResizableView : public WindowView
{
public:
    // The model's place and size, then its controls' places.
    void Refresh() override;

protected:
    ResizableView(WindowModel& model, EventSink& sink);

    QWidget* Client() const { return Window(); }
    // The widget stands at the place the model gives it (twips inside the window), laid out
    // again whenever the model lays it out anew.
    void LayOut(QWidget* widget, const WindowGeometry& at);

private:
    class ToolWindow;
    struct Laid {
        QWidget* widget;
        const WindowGeometry* at;
        std::optional<WindowGeometry> shown;
    };
    std::vector<Laid> laid_;
};

} // namespace tessaril::gui
