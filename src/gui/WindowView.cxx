#include "gui/WindowView.hxx"

#include "gui/Twips.hxx"

#include <QEvent>
#include <QLineEdit>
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
            view_.UserPlaced();
            break;
        case QEvent::Resize:
            if (view_.resizable_)
                view_.UserPlaced();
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

void WindowView::FollowGeometry(WindowGeometry& geometry, QWidget* client, NonClient frame,
                                Sizing sizing)
{
    geometry_ = &geometry;
    client_ = client;
    frame_ = frame;
    resizable_ = sizing == Sizing::Resizable;
    placed_ = false;
}

void WindowView::Refresh()
{
    bindings_.Refresh();
    PlaceWindow();
}

void WindowView::Show()
{
    const bool opening = !window_->isVisible();
    Refresh();
    if (geometry_ != nullptr && geometry_->minimized) {
        window_->showMinimized();
        return;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Qt would give the focus back to the widget that had it when the window was hidden,
    // mostly the button that closed it, where a blank typed presses it again.
    if (opening)
        if (QWidget* first = FirstField())
            first->setFocus(Qt::TabFocusReason);
}

QWidget* WindowView::FirstField() const
{
    for (QWidget* w = window_->nextInFocusChain(); w != nullptr && w != window_;
         w = w->nextInFocusChain()) {
        if (w->window() != window_ || !w->isVisible() || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // A box that only shows a value is not where typing goes.
        if (auto* entry = qobject_cast<QLineEdit*>(w); entry != nullptr && entry->isReadOnly())
            continue;
        return w;
    }
    return nullptr;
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
    const QPoint at(Px(geometry_->left), Px(geometry_->top));
    const QSize size = PxSize(geometry_->width - frame_.width, geometry_->height - frame_.height);
    if (resizable_) {
        if (geometry_->maximized) {
            // Its normal place and size first, for when it comes back from maximized; a
            // maximized window is as large as the screen makes it.
            if (!window_->isMaximized()) {
                placed_size_ = size;
                placed_at_ = at;
                normal_size_ = size;
                normal_at_ = at;
                window_->resize(size);
                window_->move(at);
                window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
            }
            return;
        }
        if (window_->isMaximized())
            window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
        if (resized) {
            placed_size_ = size;
            window_->resize(size);
        }
        normal_size_ = placed_size_;
        normal_at_ = at;
    } else if (resized && client_ != nullptr) {
        client_->setFixedSize(size);
        // The window around the client (a menu bar) takes its size from it.
        if (client_ != window_ && window_->sizeHint().isValid())
            window_->setFixedSize(window_->sizeHint());
    }
    placed_at_ = at;
    window_->move(placed_at_);
}

WindowGeometry WindowView::TwipsOf(QPoint at, QSize size) const
{
    WindowGeometry g = shown_geometry_;
    g.left = TwipsOfPx(at.x());
    g.top = TwipsOfPx(at.y());
    if (resizable_) {
        g.width = TwipsOfPx(size.width()) + frame_.width;
        g.height = TwipsOfPx(size.height()) + frame_.height;
    }
    return g;
}

void WindowView::UserPlaced()
{
    if (geometry_ == nullptr || !placed_ || !window_->isVisible() || window_->isMinimized())
        return;
    const QPoint at = window_->pos();
    const QSize size = window_->size();
    if (at == placed_at_ && (!resizable_ || size == placed_size_))
        return;
    placed_at_ = at;
    placed_size_ = size;
    if (resizable_ && !window_->isMaximized()) {
        normal_at_ = at;
        normal_size_ = size;
    }
    // What the screen shows now; the handlers' answer is shown over it.
    shown_geometry_ = TwipsOf(at, size);
    sink_.Place(Name(), shown_geometry_.left, shown_geometry_.top, shown_geometry_.width,
                shown_geometry_.height);
}

void WindowView::UserChangedState()
{
    if (geometry_ == nullptr)
        return;
    const Qt::WindowFlags flags = window_->windowFlags();
    const bool minimized = window_->isMinimized();
    if (minimized != geometry_->minimized) {
        shown_geometry_.minimized = minimized;
        // Only a window with a minimize box has handlers for it; any other keeps what the
        // screen shows.
        if (flags & Qt::WindowMinimizeButtonHint)
            sink_.Click(Name(), minimized ? "minimize" : "restore");
        else
            geometry_->minimized = minimized;
    }
    const bool maximized = window_->isMaximized();
    if (!resizable_ || minimized || maximized == geometry_->maximized)
        return;
    if (!(flags & Qt::WindowMaximizeButtonHint)) {
        shown_geometry_.maximized = maximized;
        geometry_->maximized = maximized;
        return;
    }
    if (!maximized) {
        // Back at its normal place and size first, so that the handlers lay it out for that
        // size and nothing is made as large as the screen on the way.
        shown_geometry_ = TwipsOf(normal_at_, normal_size_);
        sink_.Place(Name(), shown_geometry_.left, shown_geometry_.top, shown_geometry_.width,
                    shown_geometry_.height);
    }
    shown_geometry_.maximized = maximized;
    sink_.Click(Name(), maximized ? "maximize" : "restore");
}

} // namespace tessaril::gui
