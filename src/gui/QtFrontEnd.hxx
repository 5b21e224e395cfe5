// The Qt front end of the program: the views of every window the application has, the hooks
// the application calls (show and hide a window, repaint the startup window, the notification
// icon and its menu, the end), and the way back: the user's events routed to the application,
// after each of which, and after each timer event, the views show what changed.
//
// Built before the Application (which takes its hooks) and attached to it once it exists; let
// go of it (Detach) before the Application goes. GUI thread only.
#pragma once

#include "app/Application.hxx"
#include "gui/EventSink.hxx"
#include "gui/View.hxx"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QObject;
class QWidget;

namespace tessaril
{
class QtEventLoop;
}

namespace tessaril::gui
{

class SplashView;
class TrayView;

// What a view is built from: the application, the state of its window, where its events go,
// and the Jobs window, over which dialogs stand.
struct ViewContext {
    Application& app;
    WindowState& state;
    EventSink& sink;
    QWidget* owner;
};

// One kind of view the front end builds: for the window of that name, when the application
// has it. A view of a new window is a class and one line in the table (Views.cxx).
struct ViewMaker {
    const char* window;
    std::function<std::unique_ptr<View>(const ViewContext& context)> make;
};
const std::vector<ViewMaker>& AllViews();

class QtFrontEnd final : public EventSink
{
public:
    struct Options {
        // The program's end, once the application has asked for it; called after the event
        // being handled has returned (the program ends its Qt loop here).
        std::function<void()> on_end;
        // Each line the event log has written.
        std::function<void(const std::string& line)> on_log;
        // The folder the program file lies in, without a trailing separator.
        std::function<std::string()> own_folder;
    };

    explicit QtFrontEnd(Options options);
    ~QtFrontEnd() override;
    QtFrontEnd(const QtFrontEnd&) = delete;
    QtFrontEnd& operator=(const QtFrontEnd&) = delete;

    // The hooks to give the Application.
    FrontEnd Hooks();
    // Builds the views of the application's windows; from then on timer events of loop (when
    // given) refresh them.
    void Attach(Application& app, QtEventLoop* loop);
    void Detach();

    void RefreshAll();
    // The view of a window by its name; nullptr when there is none.
    View* Find(std::string_view window) const;
    QWidget* WindowWidget(std::string_view window) const;

    // A second start of the program asked for its window (Application::BringToFront); then
    // every view refreshed.
    void BringToFront();

    // EventSink: routed to the application, then every view refreshed. Nothing is routed
    // after the end.
    void Click(std::string_view window, std::string_view control) override;
    void Select(std::string_view window, std::string_view control,
                const std::vector<int>& lines) override;
    void DoubleClick(std::string_view window, std::string_view control, int line) override;
    void Type(std::string_view window, std::string_view control, std::string_view text) override;
    void Pick(std::string_view window, std::string_view control, std::string_view value) override;
    void Place(std::string_view window, double left, double top, double width,
               double height) override;

private:
    void ShowWindow(std::string_view window, bool shown);
    bool Routing() const { return app_ != nullptr && !ending_; }

    Options options_;
    Application* app_ = nullptr;
    QtEventLoop* loop_ = nullptr;
    std::vector<std::unique_ptr<View>> views_;
    SplashView* splash_ = nullptr;
    TrayView* tray_ = nullptr;
    bool ending_ = false;
    // Where the end is called from, after the event being handled.
    std::unique_ptr<QObject> context_;
    // Windows asked for that have no view yet, each told once.
    std::set<std::string, std::less<>> told_missing_;
};

} // namespace tessaril::gui
