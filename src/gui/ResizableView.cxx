#include "gui/ResizableView.hxx"

#include "gui/Layout.hxx"
#include "gui/ProgramIcon.hxx"
#include "gui/Twips.hxx"

#include <QDialog>

namespace tessaril::gui
{

// A dialog for its default button (Enter presses it), yet never modal; Esc is not Qt's reject,
// which would hide the window behind the model's back.
class ResizableView::ToolWindow final : public QDialog
{
public:
    ToolWindow()
        : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                               Qt::WindowCloseButtonHint)
    {
        setModal(false);
        setSizeGripEnabled(false);
    }
    void reject() override {}
};

ResizableView::ResizableView(WindowModel& model, EventSink& sink)
    : WindowView(model, sink, new ToolWindow())
{
    QWidget* window = Window();
    window->setWindowIcon(ProgramIcon());
    window->setFont(BaseFont());
    FollowGeometry(model.geometry, window, kSizableFrame, Sizing::Resizable);
}

void ResizableView::LayOut(QWidget* widget, const WindowGeometry& at)
{
    laid_.push_back({widget, &at, std::nullopt});
}

void ResizableView::Refresh()
{
    WindowView::Refresh();
    for (Laid& laid : laid_) {
        if (laid.shown && *laid.shown == *laid.at)
            continue;
        laid.shown = *laid.at;
        Place(laid.widget, {laid.at->left, laid.at->top, laid.at->width, laid.at->height});
    }
}

} // namespace tessaril::gui
