/*
 * Gives the dialog views their common window: an application-modal QDialog of fixed size, with a
 * default button and a button for Esc. The constructor makes the window and hands it to
 * WindowView; a derived constructor then fills Client(), names the closing buttons and may call
 * Follow. Show reads the flag that Follow sets to decide whether it must place the window itself.
 */
#include "gui/DialogView.hxx"

#include "gui/FormLayout.hxx"
#include "gui/ProgramIcon.hxx"
#include "gui/Twips.hxx"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace tessaril::gui
{

// Esc is not Qt's reject (which would hide the window behind the model's back) but the
// design's Cancel button, when it has one.
class DialogView::ModalWindow final : public QDialog
{
public:
    ModalWindow(QWidget* owner, Qt::WindowFlags flags) : QDialog(owner, flags) {}
    void reject() override
    {
        // A hidden or disabled button must not be pressed by the keyboard, so Esc then does
        // nothing. The QPointer turns null if the button is destroyed first.
        if (cancel_ != nullptr && cancel_->isEnabled() && cancel_->isVisible())
            cancel_->click();
    }
    QPointer<QAbstractButton> cancel_;
};

namespace
{

Qt::WindowFlags Flags(DialogFrame frame)
{
    // CustomizeWindowHint turns off Qt's default decorations, so only the hints listed here apply.
    const Qt::WindowFlags fixed = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return (frame == DialogFrame::Tool ? Qt::Tool : Qt::Dialog) | fixed;
}

} // namespace

DialogView::DialogView(WindowState& state, EventSink& sink, const char* caption, DialogFrame frame,
                       double width, double height, QWidget* owner)
    : WindowView(state, sink, new ModalWindow(owner, Flags(frame))),
      dialog_(static_cast<ModalWindow*>(Widget()))
{
    // Found by its window's name, as the dialogs that stand over it look for it.
    dialog_->setObjectName(QString::fromStdString(state.Name()));
    dialog_->setWindowTitle(QString::fromUtf8(caption));
    dialog_->setWindowIcon(ProgramIcon());
    dialog_->setFont(BaseFont());
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setSizeGripEnabled(false);
    // Qt's fixed size leaves out the window frame, hence the subtraction from the outer size.
    dialog_->setFixedSize(PxSize(width - kDialogFrame.width, height - kDialogFrame.height));
}

QWidget* DialogView::Client() const
{
    return dialog_;
}

void DialogView::Follow(WindowGeometry& geometry)
{
    follows_ = true;
    FollowGeometry(geometry, dialog_, kDialogFrame);
}

void DialogView::SetCancelButton(QAbstractButton* button)
{
    dialog_->cancel_ = button;
}

void DialogView::SetDefaultButton(QPushButton* button)
{
    button->setDefault(true);
}

// Roles are matched by address, so save and cancel must be the very objects passed as first or
// second. The buttons are 105 twips apart: they start at right - 2505 and right - 1200.
void DialogView::AddClosingButtons(const Button& first, const Button& second, const Button& save,
                                   const Button& cancel, double right, double top)
{
    const double width = kFormButtonWidth;
    for (const auto& [control, left] :
         {std::pair{&first, right - 2 * width - 105}, std::pair{&second, right - width}}) {
        QPushButton* button = AddButton(dialog_, {left, top, width, kFormButtonHeight});
        Bindings().Button(*control, button);
        if (control == &save)
            SetDefaultButton(button);
        if (control == &cancel)
            SetCancelButton(button);
    }
}

void DialogView::Show()
{
    // Centred at each opening, but not when already visible, so that a repeated Show leaves a
    // moved window in place. An owner framed at 100,100 with 800 x 600 pixels puts a 400 x 300
    // dialog at 300,250.
    if (!follows_ && !dialog_->isVisible()) {
        if (QWidget* owner = dialog_->parentWidget(); owner != nullptr && owner->isVisible())
            dialog_->move(owner->frameGeometry().center() - dialog_->rect().center());
    }
    WindowView::Show();
}

} // namespace tessaril::gui
