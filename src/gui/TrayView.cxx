#include "gui/TrayView.hxx"

#include "gui/ProgramIcon.hxx"

#include <QCursor>
#include <QMenu>
#include <QRect>
#include <QSystemTrayIcon>

#include <utility>

namespace tessaril::gui
{

TrayView::TrayView(TrayMenuState& state, EventSink& sink)
    : state_(state), bindings_(state, sink), menu_(std::make_unique<QMenu>()),
      icon_(std::make_unique<QSystemTrayIcon>(ProgramIcon()))
{
    for (const Control* item : {&state.mnurest, &state.mnudis, &state.mnuext})
        bindings_.Menu(*item, menu_->addAction(QString()));
    Refresh();
    // The menu is not the icon's own: the handlers decide when it comes up.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [&sink, name = state.Name()](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::DoubleClick)
                             sink.Click(name, "dblclick");
                         else if (reason == QSystemTrayIcon::Context)
                             sink.Click(name, "rclick");
                     });
}

TrayView::~TrayView()
{
    icon_->blockSignals(true);
    menu_->blockSignals(true);
    for (QAction* action : menu_->actions())
        action->blockSignals(true);
}

void TrayView::Refresh()
{
    bindings_.Refresh();
    if (std::string tip = state_.tooltip.Text(); tip != tooltip_) {
        tooltip_ = std::move(tip);
        icon_->setToolTip(QString::fromStdString(tooltip_));
    }
}

QWidget* TrayView::Widget() const
{
    return menu_.get();
}

void TrayView::Show()
{
    Refresh();
    icon_->show();
}

void TrayView::Hide()
{
    icon_->hide();
    menu_->hide();
}

void TrayView::PopUp()
{
    Refresh();
    // At the icon where the notification area tells where it is, else where the pointer is
    // (which is on the icon that was clicked).
    const QRect icon = icon_->geometry();
    menu_->popup(icon.isValid() && !icon.isEmpty() ? icon.center() : QCursor::pos());
}

} // namespace tessaril::gui
