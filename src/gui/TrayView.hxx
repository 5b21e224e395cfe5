// The notification-area icon ("tray") and its menu. The icon's double click and context click
// are routed as Click("tray", "dblclick") and Click("tray", "rclick"); the menu is shown only
// when the handlers ask for it (PopUp), at the icon. Show and Hide add and remove the icon.
#pragma once

#include "gui/Bindings.hxx"
#include "gui/View.hxx"
#include "windowstate/TrayMenuState.hxx"

#include <memory>
#include <string>

class QMenu;
class QSystemTrayIcon;

namespace tessaril::gui
{

class TrayView final : public View
{
public:
    TrayView(TrayMenuState& state, EventSink& sink);
    ~TrayView() override;

    const std::string& Name() const override { return state_.Name(); }
    QWidget* Widget() const override;
    // The menu's items and the icon's tooltip.
    void Refresh() override;
    void Show() override;
    void Hide() override;
    void PopUp();

    QSystemTrayIcon* Icon() const { return icon_.get(); }
    QMenu* Menu() const { return menu_.get(); }

private:
    TrayMenuState& state_;
    WindowBindings bindings_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::string tooltip_;
};

} // namespace tessaril::gui
