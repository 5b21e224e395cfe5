// What the views of the three main windows (Jobs, Jingles, Heavy Rotation) share: the window
// (fixed size, minimize but no maximize, the program's icon), the status frame, the list, the
// switch and navigation rows, the shutdown banner with its Cancel button, the busy notice, and
// the building of the menus. Each window adds its own column of commands and its menus.
#pragma once

#include "gui/Layout.hxx"
#include "gui/WindowView.hxx"
#include "windows/state/MainWindowState.hxx"
#include "windows/state/Menus.hxx"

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
    MainWindowView(MainWindowState& state, EventSink& sink, const char* caption,
                   const Label& next_line, const Label& own_line);

    MainWindowState& Main() const { return state_; }
    QWidget* Client() const { return client_; }

    // The menus of the menu bar, as the state lays them out.
    void AddMenus(const std::vector<Menu>& menus);
    // A button at the place the state gives it, or else at the design's place here.
    QPushButton* AddCommand(const Control& button, Twips design);

private:
    MainWindowState& state_;
    QWidget* client_;
    QListWidget* list_;
    QLabel* lblwait_;
    std::optional<WindowGeometry> lblwait_at_;
};

} // namespace tessaril::gui
