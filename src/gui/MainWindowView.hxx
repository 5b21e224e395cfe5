// What the views of the three main windows (Jobs, Jingles, Heavy Rotation) share: the window
// (fixed size, minimize but no maximize, the program's icon), the status frame, the list, the
// switch and navigation rows, the shutdown banner with its Cancel button, the busy notice, and
// the menus, as the window's state lays them out. Each window adds its own column of commands.
#pragma once

#include "gui/Layout.hxx"
#include "gui/WindowView.hxx"
#include "windowstate/MainWindowState.hxx"
#include "windowstate/Menus.hxx"

#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QMainWindow;
class QMenu;
class QPushButton;

namespace tessaril::gui
{

class MainWindowView : public WindowView
{
public:
    void Refresh() override;

    QListWidget* List() const { return list_; }

protected:
    MainWindowView(MainWindowState& state, EventSink& sink, const Label& next_line,
                   const Label& own_line);

    MainWindowState& Main() const { return state_; }
    QWidget* Client() const { return client_; }

    // A button at the place the state gives it, or else at the design's place here.
    QPushButton* AddCommand(const Control& button, Twips design);

private:
    void AddMenus(const std::vector<Menu>& menus);

    MainWindowState& state_;
    QWidget* client_;
    QListWidget* list_;
    QLabel* lblwait_;
    std::optional<WindowGeometry> lblwait_at_;
};

} // namespace tessaril::gui
