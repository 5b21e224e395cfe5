// The base of the views of the dialog windows (the job editor, the schedule dialog, the
// configuration window, the About box, ...). The window is a fixed dialog over the Jobs window,
// modal while its model is open, yet nothing waits for it: opening shows it and returns, the
// timers run on in the main loop, and the handler that closes the model hides it. Esc presses
// the button the design makes the Cancel button, Enter the default one; the close box is the
// model's Close. A view of a new dialog builds its controls on Client() and binds them.
#pragma once

#include "gui/WindowView.hxx"

class QAbstractButton;
class QDialog;
class QPushButton;

namespace tessaril::gui
{

enum class DialogFrame {
    // Caption and close box, in the task bar with the program.
    Dialog,
    // A small caption, no minimize or maximize box, not in the task bar.
    Tool,
};

class DialogView : public WindowView
{
public:
    void Show() override;

protected:
    // The outer size in twips, as the design gives it; the place comes from Follow, else the
    // window is centred over its owner.
    DialogView(WindowState& state, EventSink& sink, const char* caption, DialogFrame frame,
               double width, double height, QWidget* owner = nullptr);

    QWidget* Client() const;
    // The window's place (and size) from the model's geometry, the user's moves written back.
    void Follow(WindowGeometry& geometry);
    void SetCancelButton(QAbstractButton* button);
    void SetDefaultButton(QPushButton* button);
    // The two closing buttons side by side, the first left of the second, the second ending
    // at right (twips): save becomes the default button (Enter), cancel the one Esc presses.
    void AddClosingButtons(const Button& first, const Button& second, const Button& save,
                           const Button& cancel, double right, double top);

private:
    class ModalWindow;
    ModalWindow* dialog_;
    bool follows_ = false;
};

} // namespace tessaril::gui
