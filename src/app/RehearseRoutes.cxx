// The "Rehearse today" window, and the Jobs window's Window menu item that opens it.
#include "app/Routes.hxx"

#include "windows/RehearseWindow.hxx"

namespace tessaril
{

void Application::BuildRehearseWindow()
{
    rehearse_ = std::make_unique<RehearseWindow>(windows_, ports_.rehearsals);
    RegisterModel(*rehearse_);
    routes_->Find(windows_.jobs.Name())
        ->clicks.push_back({windows_.jobs.rehearse_item.Text(), [this] { rehearse_->Open(); }});
}

} // namespace tessaril
