// Every view of the program, by the name of its window.
#include "gui/AboutBoxView.hxx"
#include "gui/ConfigWindowView.hxx"
#include "gui/JobEditorView.hxx"
#include "gui/EditFileView.hxx"
#include "gui/JobsWindowView.hxx"
#include "gui/LogViewerView.hxx"
#include "gui/QtFrontEnd.hxx"
#include "gui/QuickListsView.hxx"
#include "gui/RehearseWindowView.hxx"
#include "gui/RotationWindowView.hxx"
#include "gui/ScheduleDialogView.hxx"
#include "gui/SplashView.hxx"
#include "gui/TrayView.hxx"

#include <QWidget>

namespace tessaril::gui
{

namespace
{

// The view of a dialog's model, over the Jobs window; none when the window is not that model.
template <class Model, class ModelView> std::unique_ptr<View> Dialog(const ViewContext& c)
{
    auto* model = dynamic_cast<Model*>(&c.state);
    if (model == nullptr)
        return nullptr;
    return std::make_unique<ModelView>(*model, c.sink, c.owner);
}

// The same over another dialog of the Jobs window, built before it (the schedule dialog over
// the job editor), or over the Jobs window when there is none.
template <class Model, class ModelView>
std::unique_ptr<View> DialogOver(const ViewContext& c, const char* window)
{
    QWidget* over = c.owner != nullptr ? c.owner->findChild<QWidget*>(QString::fromLatin1(window),
                                                                      Qt::FindDirectChildrenOnly)
                                       : nullptr;
    return Dialog<Model, ModelView>({c.app, c.state, c.sink, over != nullptr ? over : c.owner});
}

// The view of a window of its own that is not modal: over no other window.
template <class Model, class ModelView> std::unique_ptr<View> Window(const ViewContext& c)
{
    auto* model = dynamic_cast<Model*>(&c.state);
    if (model == nullptr)
        return nullptr;
    return std::make_unique<ModelView>(*model, c.sink);
}

} // namespace

const std::vector<ViewMaker>& AllViews()
{
    // The Jobs window first: the dialogs stand over it.
    static const std::vector<ViewMaker> views = {
        {"main",
         [](const ViewContext& c) {
             return std::make_unique<JobsWindowView>(c.app.Windows().jobs, c.sink);
         }},
        {"jingles",
         [](const ViewContext& c) {
             return std::make_unique<RotationWindowView>(c.app.Windows().jingles, c.sink);
         }},
        {"hvr",
         [](const ViewContext& c) {
             return std::make_unique<RotationWindowView>(c.app.Windows().hvr, c.sink);
         }},
        {"splash",
         [](const ViewContext& c) {
             return std::make_unique<SplashView>(c.app.Windows().splash, c.sink);
         }},
        {"tray",
         [](const ViewContext& c) {
             return std::make_unique<TrayView>(c.app.Windows().tray, c.sink);
         }},
        {"about", [](const ViewContext& c) { return Dialog<AboutBox, AboutBoxView>(c); }},
        {"jobedit", [](const ViewContext& c) { return Dialog<JobEditor, JobEditorView>(c); }},
        {"datetime",
         [](const ViewContext& c) {
             return DialogOver<ScheduleDialog, ScheduleDialogView>(c, "jobedit");
         }},
        {"tessarilcfg",
         [](const ViewContext& c) { return Dialog<ConfigWindow, ConfigWindowView>(c); }},
        {"editjnghvr",
         [](const ViewContext& c) { return Dialog<EditFileWindow, EditFileView>(c); }},
        {"qlist", [](const ViewContext& c) { return Window<QuickListsWindow, QuickListsView>(c); }},
        {"viewlog", [](const ViewContext& c) { return Window<LogViewer, LogViewerView>(c); }},
        {"rehearse",
         [](const ViewContext& c) -> std::unique_ptr<View> {
             auto* model = dynamic_cast<RehearseWindow*>(&c.state);
             if (model == nullptr)
                 return nullptr;
             return std::make_unique<RehearseWindowView>(*model, c.sink);
         }},
    };
    return views;
}

} // namespace tessaril::gui
