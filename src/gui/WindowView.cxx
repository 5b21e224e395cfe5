#include "gui/WindowView.hxx"

#include "gui/Twips.hxx"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tessaril::gui
{

class WindowView::Events final : public QObject
{
public:
    explicit Events(WindowView& view) : view_(view) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != view_.window_)
            return false;
        switch (event->type()) {
        case QEvent::Close:
            // Not closed by Qt: the handlers decide, and hide or end as they choose.
            event->ignore();
            view_.sink_.Click(view_.Name(), "close");
            return true;
        case QEvent::Move:
            view_.UserMoved(view_.window_->pos());
            break;
        case QEvent::WindowStateChange:
            view_.UserChangedState();
            break;
        default:
            break;
        }
        return false;
    }

private:
    WindowView& view_;
};

WindowView::WindowView(WindowState& state, EventSink& sink, QWidget* window)
    : state_(state), sink_(sink), window_(window), bindings_(state, sink),
      events_(std::make_unique<Events>(*this))
{
    window_->installEventFilter(events_.get());
}

WindowView::~WindowView()
{
    if (window_ == nullptr)
        return;
    window_->removeEventFilter(events_.get());
    // Widgets going away must not be taken for the user's doing.
    for (QObject* child : window_->findChildren<QObject*>())
        child->blockSignals(true);
    delete window_;
}

void WindowView::FollowGeometry(WindowGeometry& geometry, QWidget* client, NonClient frame)
{
    geometry_ = &geometry;
    client_ = client;
    frame_ = frame;
    placed_ = false;
}

void WindowView::Refresh()
{
    bindings_.Refresh();
    PlaceWindow();
}

void WindowView::Show()
{
    Refresh();
    if (geometry_ != nullptr && geometry_->minimized) {
        window_->showMinimized();
        return;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void WindowView::Hide()
{
    window_->hide();
}

void WindowView::PlaceWindow()
{
    if (geometry_ == nullptr || (placed_ && *geometry_ == shown_geometry_))
        return;
    const bool resized = !placed_ || geometry_->width != shown_geometry_.width ||
                         geometry_->height != shown_geometry_.height;
    const bool unminimized = placed_ && shown_geometry_.minimized && !geometry_->minimized;
    shown_geometry_ = *geometry_;
    placed_ = true;

    if (geometry_->minimized) {
        // A minimized window keeps its place and size.
        if (window_->isVisible() && !window_->isMinimized())
            window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
        return;
    }
    if (unminimized && window_->isMinimized())
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    if (resized && client_ != nullptr) {
        client_->setFixedSize(
            PxSize(geometry_->width - frame_.width, geometry_->height - frame_.height));
        // The window around the client (a menu bar) takes its size from it.
        if (client_ != window_ && window_->sizeHint().isValid())
            window_->setFixedSize(window_->sizeHint());
    }
    placed_at_ = QPoint(Px(geometry_->left), Px(geometry_->top));
    window_->move(placed_at_);
}

void WindowView::UserMoved(QPoint at)
{
    if (geometry_ == nullptr || !window_->isVisible() || window_->isMinimized())
        return;
    if (placed_ && at == placed_at_)
        return;
    geometry_->left = TwipsOfPx(at.x());
    geometry_->top = TwipsOfPx(at.y());
    placed_at_ = at;
    shown_geometry_ = *geometry_;
}

void WindowView::UserChangedState()
{
    if (geometry_ == nullptr)
        return;
    geometry_->minimized = window_->isMinimized();
    shown_geometry_.minimized = geometry_->minimized;
}

} // namespace tessaril::gui
