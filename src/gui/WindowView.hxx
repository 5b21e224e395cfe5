// A window of the program on the screen: its top-level widget bound to its window state. The
// base of every view, main window or dialog, so that a view of a new window is its layout and
// its bindings and nothing more.
//
// Place and size follow the state's geometry (twips, the outer size as the designs give it);
// where the user moves or minimizes the window, that is written back into the geometry, which
// the handlers store when the window unloads. The close box is routed as Click(window,
// "close") and Qt's own close is ignored: the handlers decide. GUI thread only.
#pragma once

#include "gui/Bindings.hxx"
#include "gui/EventSink.hxx"
#include "gui/View.hxx"
#include "windows/state/WindowState.hxx"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class QObject;

namespace tessaril::gui
{

// How much larger a window is than its client area, in twips: the designs give a window's
// outer size and its controls' places in the client area.
struct NonClient {
    double width = 0;
    double height = 0;
};
// Borders, caption and menu bar of a fixed window.
inline constexpr NonClient kMenuWindowFrame{90, 660};
// Borders and caption of a dialog.
inline constexpr NonClient kDialogFrame{90, 375};
// A window without a frame.
inline constexpr NonClient kNoFrame{0, 0};

class WindowView : public View
{
public:
    // window: the top-level widget, owned from here on.
    WindowView(WindowState& state, EventSink& sink, QWidget* window);
    ~WindowView() override;
    WindowView(const WindowView&) = delete;
    WindowView& operator=(const WindowView&) = delete;

    const std::string& Name() const override { return state_.Name(); }
    QWidget* Widget() const override { return window_; }
    WindowState& State() const { return state_; }
    QWidget* Window() const { return window_; }
    WindowBindings& Bindings() { return bindings_; }

    // Shows the state: every binding, then place and size.
    void Refresh() override;
    // Shown at its place, in front; hidden.
    void Show() override;
    void Hide() override;

protected:
    // The geometry to follow, and the client widget whose fixed size is the outer size less
    // frame. Without it, the window keeps the place and size Qt gives it.
    void FollowGeometry(WindowGeometry& geometry, QWidget* client, NonClient frame);

private:
    class Events;
    void PlaceWindow();
    void UserMoved(QPoint at);
    void UserChangedState();

    WindowState& state_;
    EventSink& sink_;
    // A dialog's window is its owner's child and may go with it.
    QPointer<QWidget> window_;
    WindowBindings bindings_;
    std::unique_ptr<Events> events_;

    WindowGeometry* geometry_ = nullptr;
    QWidget* client_ = nullptr;
    NonClient frame_;
    // What was last shown of the geometry, and where the window was last put (pixels), so
    // that only a move by the user is written back.
    bool placed_ = false;
    WindowGeometry shown_geometry_;
    QPoint placed_at_;
};

} // namespace tessaril::gui
