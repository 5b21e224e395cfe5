// The item commands of the Jingles and Heavy Rotation windows: their buttons, File menu items
// and the list's double click.
#include "app/Routes.hxx"

#include "windows/RotationCommands.hxx"

namespace tessaril
{

void Application::BuildRotationRoutes()
{
    for (RotationKind kind : {RotationKind::Jingles, RotationKind::Songs}) {
        RotationWindowState& state = windows_.Rotation(kind);
        Routes::Window* w = routes_->Find(state.Name());
        auto add = [this, kind] { rotation_commands_->Add(kind); };
        auto edit = [this, kind] { rotation_commands_->Edit(kind); };
        auto remove = [this, kind] { rotation_commands_->DeleteSelected(kind); };
        w->clicks.push_back({"Command1", add});
        w->clicks.push_back({state.add_item.Text(), add});
        w->clicks.push_back({"Command7", edit});
        w->clicks.push_back({state.edit_item.Text(), edit});
        w->double_clicks.push_back({"List1", edit});
        w->clicks.push_back({"Command2", remove});
        w->clicks.push_back({state.delete_item.Text(), remove});
        w->clicks.push_back({"Command8", [this, kind] { rotation_commands_->SaveInterval(kind); }});
    }
}

} // namespace tessaril
