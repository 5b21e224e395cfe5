/*
 * Joins the application to its Qt views in both directions. Hooks gives the application callbacks
 * that show, hide and repaint views, while Attach builds the views from the windows' state. User
 * input comes back through Click, Select, Type and their like, which hand it to the application
 * and then refresh every view. The views and the tray and splash pointers exist between Attach and
 * Detach, so the hooks check for them on each call.
 */
#include "gui/QtFrontEnd.hxx"

#include "gui/QtEventLoop.hxx"
#include "gui/SplashView.hxx"
#include "gui/TrayView.hxx"
#include "gui/Twips.hxx"

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <iostream>
#include <utility>

namespace tessaril::gui
{

QtFrontEnd::QtFrontEnd(Options options)
    : options_(std::move(options)), context_(std::make_unique<QObject>())
{
    UseBaseFontOutsideTheWindows();
}

QtFrontEnd::~QtFrontEnd()
{
    Detach();
}

// The callbacks capture this object, so they must not be called after it is destroyed. They look
// views up when they run, so they can be handed out before Attach.
FrontEnd QtFrontEnd::Hooks()
{
    FrontEnd hooks;
    hooks.own_folder = options_.own_folder;
    hooks.show_window = [this](std::string_view window) { ShowWindow(window, true); };
    hooks.hide_window = [this](std::string_view window) { ShowWindow(window, false); };
    hooks.repaint_splash = [this] {
        if (splash_ != nullptr)
            splash_->Repaint();
    };
    hooks.add_tray_icon = [this] {
        if (tray_ != nullptr)
            tray_->Show();
    };
    hooks.remove_tray_icon = [this] {
        if (tray_ != nullptr)
            tray_->Hide();
    };
    hooks.popup_tray_menu = [this] {
        if (tray_ != nullptr)
            tray_->PopUp();
    };
    // Without a notification area the windows go to the task bar instead, never out of reach.
    hooks.tray_available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    hooks.minimize_window = [this](std::string_view window) {
        if (QWidget* widget = WindowWidget(window))
            widget->showMinimized();
    };
    hooks.end_program = [this] {
        ending_ = true;
        // The program looks ended at once; it ends once the handler that asked has returned.
        for (const auto& view : views_)
            view->Hide();
        // A zero timer runs on_end from the event loop, not inside the caller. With context_ as
        // its context, the call is dropped if this object is destroyed first.
        if (options_.on_end)
            QTimer::singleShot(0, context_.get(), options_.on_end);
    };
    hooks.log_written = options_.on_log;
    return hooks;
}

void QtFrontEnd::Attach(Application& app, QtEventLoop* loop)
{
    app_ = &app;
    loop_ = loop;
    QWidget* owner = nullptr;
    for (const ViewMaker& maker : AllViews()) {
        // A maker whose window the application does not have is passed over, as is one that makes
        // no view.
        WindowState* state = app.FindWindow(maker.window);
        if (state == nullptr)
            continue;
        std::unique_ptr<View> made = maker.make(ViewContext{app, *state, *this, owner});
        if (made == nullptr)
            continue;
        View* view = made.get();
        views_.push_back(std::move(made));
        // Views made after this one get the Jobs window as owner; those made before it get null.
        if (view->Name() == "main")
            owner = view->Widget();
        if (auto* splash = dynamic_cast<SplashView*>(view))
            splash_ = splash;
        if (auto* tray = dynamic_cast<TrayView*>(view))
            tray_ = tray;
    }
    // Timer callbacks change state without passing through the input methods below, so the loop
    // triggers their refresh.
    if (loop_ != nullptr)
        loop_->SetAfterEvent([this] { RefreshAll(); });
    RefreshAll();
}

void QtFrontEnd::Detach()
{
    // The loop may outlive this object, and its callback captures it, so the callback is cleared
    // before the views go.
    if (loop_ != nullptr)
        loop_->SetAfterEvent({});
    loop_ = nullptr;
    // Borrowed from views_, so cleared before the views are destroyed.
    splash_ = nullptr;
    tray_ = nullptr;
    // The dialogs, built after the Jobs window, go before it.
    while (!views_.empty())
        views_.pop_back();
    app_ = nullptr;
}

void QtFrontEnd::RefreshAll()
{
    for (const auto& view : views_)
        view->Refresh();
}

// The view stays owned by views_; the pointer is good until Detach.
View* QtFrontEnd::Find(std::string_view window) const
{
    for (const auto& view : views_)
        if (view->Name() == window)
            return view.get();
    return nullptr;
}

QWidget* QtFrontEnd::WindowWidget(std::string_view window) const
{
    View* view = Find(window);
    return view != nullptr ? view->Widget() : nullptr;
}

void QtFrontEnd::ShowWindow(std::string_view window, bool shown)
{
    if (View* view = Find(window)) {
        if (shown)
            view->Show();
        else
            view->Hide();
        return;
    }
    // insert reports true just the first time a name is added, so repeated requests for a missing
    // window give one message. Hiding a missing window is silent.
    if (shown && told_missing_.insert(std::string(window)).second)
        std::cerr << "tessaril2: the window \"" << window << "\" has no view yet" << std::endl;
}

void QtFrontEnd::BringToFront()
{
    if (!Routing())
        return;
    app_->BringToFront();
    RefreshAll();
}

// Like the other input methods, does nothing unless Routing() allows it. The refresh covers all
// views because a click in one window can change what another shows.
void QtFrontEnd::Click(std::string_view window, std::string_view control)
{
    if (!Routing())
        return;
    app_->Click(window, control);
    RefreshAll();
}

void QtFrontEnd::Select(std::string_view window, std::string_view control,
                        const std::vector<int>& lines)
{
    if (!Routing())
        return;
    app_->Select(window, control, lines);
    RefreshAll();
}

void QtFrontEnd::DoubleClick(std::string_view window, std::string_view control, int line)
{
    if (!Routing())
        return;
    app_->DoubleClick(window, control, line);
    RefreshAll();
}

void QtFrontEnd::Type(std::string_view window, std::string_view control, std::string_view text)
{
    if (!Routing())
        return;
    app_->Type(window, control, text);
    RefreshAll();
}

void QtFrontEnd::Place(std::string_view window, double left, double top, double width,
                       double height)
{
    if (!Routing())
        return;
    app_->Place(window, left, top, width, height);
    RefreshAll();
}

void QtFrontEnd::Pick(std::string_view window, std::string_view control, std::string_view value)
{
    if (!Routing())
        return;
    app_->Pick(window, control, value);
    RefreshAll();
}

} // namespace tessaril::gui
