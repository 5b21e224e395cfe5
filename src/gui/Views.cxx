// Every view of the program, by the name of its window.
#include "gui/AboutBoxView.hxx"
#include "gui/JobsWindowView.hxx"
#include "gui/QtFrontEnd.hxx"
#include "gui/RotationWindowView.hxx"
#include "gui/SplashView.hxx"
#include "gui/TrayView.hxx"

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
    };
    return views;
}

} // namespace tessaril::gui
