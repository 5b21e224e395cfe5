// A window of the program on the screen: its top-level widget bound to its window state. The
// base of every view, main window or dialog, so that a view of a new window is its layout and
// its bindings and nothing more.
//
// Place and size follow the state's geometry (twips, the outer size as the designs give it);
// where the user moves or resizes the window, that is routed as Place, and the window then
// shows what the handlers made of it (a resizable window snaps back to its smallest size). The
// window's boxes are routed as Click(window, "close"), "minimize", "maximize" and "restore"
// (coming back from the task bar or from maximized), each where the window has that box; Qt's
// own close is ignored: the handlers decide. GUI thread only.
#pragma once

#include "gui/Bindings.hxx"
#include "gui/EventSink.hxx"
#include "gui/View.hxx"
#include "windowstate/WindowState.hxx"

#include <QPoint>
#include <QPointer>
#include <QSize>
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
// Sizable borders and caption.
inline constexpr NonClient kSizableFrame{120, 420};

enum class Sizing {
    // The size is the state's alone.
    Fixed,
    // The user resizes and maximizes the window; the state's rules decide what stands.
    Resizable,
};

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
    // Shown at its place, in front; hidden. A window that was hidden comes with the focus in
    // its first field.
    void Show() override;
    void Hide() override;
    // Where the user types first: the first control in the tab order that takes the focus,
    // passing over boxes that are read-only; nullptr for none.
    QWidget* FirstField() const;

protected:
    // The geometry to follow, and the client widget whose size is the outer size less frame
    // (fixed, or the window's own when resizable). Without it, the window keeps the place and
    // size Qt gives it.
    void FollowGeometry(WindowGeometry& geometry, QWidget* client, NonClient frame,
                        Sizing sizing = Sizing::Fixed);

private:
    class Events;
    void PlaceWindow();
    void UserPlaced();
    void UserChangedState();
    // A place and client size on the screen (pixels) as outer twips.
    WindowGeometry TwipsOf(QPoint at, QSize size) const;

    WindowState& state_;
    EventSink& sink_;
    // A dialog's window is its owner's child and may go with it.
    QPointer<QWidget> window_;
    WindowBindings bindings_;
    std::unique_ptr<Events> events_;

    WindowGeometry* geometry_ = nullptr;
    QWidget* client_ = nullptr;
    NonClient frame_;
    bool resizable_ = false;
    // What was last shown of the geometry, and where the window was last put and how big it
    // was made (pixels), so that only the user's doing is routed.
    bool placed_ = false;
    WindowGeometry shown_geometry_;
    QPoint placed_at_;
    QSize placed_size_;
    // The place and size of a resizable window before it was maximized, for its coming back.
    QPoint normal_at_;
    QSize normal_size_;
};

} // namespace tessaril::gui
