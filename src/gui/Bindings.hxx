// The generic binding of a window's controls to Qt widgets, by the controls' names: a view
// builds its widgets, hands each one here with the name of its control, and from then on
// Refresh() makes the widgets show the state, and the widgets' user events go to the routing.
//
// Refresh() is called after every routed event and every timer event while the program idles
// with its windows open, so each binding remembers what it last showed and touches its widget
// only where the control changed. A name the window does not have (a control whose handlers
// have not been built) leaves its widget disabled. GUI thread only.
#pragma once

#include "gui/EventSink.hxx"
#include "windowstate/WindowState.hxx"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QAction;
class QDateEdit;
class QTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QWidget;

namespace tessaril::gui
{

class Binding
{
public:
    virtual ~Binding() = default;
    // Shows what changed since the last call (everything on the first).
    virtual void Refresh() = 0;
};

class WindowBindings
{
public:
    WindowBindings(WindowState& state, EventSink& sink);
    ~WindowBindings();
    WindowBindings(const WindowBindings&) = delete;
    WindowBindings& operator=(const WindowBindings&) = delete;

    WindowState& State() const { return state_; }

    // Each control is given by its name or as the window state's member (routed under the
    // name it was registered with).

    // A text line: its text (plain, never markup), colour and visibility. A line whose
    // colour the design fixes (Colour::Design) keeps it.
    enum class Colour { FromState, Design };
    void Label(std::string_view name, QLabel* widget, Colour colour = Colour::FromState);
    void Label(const Control& control, QLabel* widget, Colour colour = Colour::FromState);
    // A push button: caption (its "&" marks the access key), enabled, visible; a click is
    // routed as Click.
    void Button(std::string_view name, QAbstractButton* widget);
    void Button(const Control& control, QAbstractButton* widget);
    // A check box or an option button: caption, tick, enabled, visible. The click is routed
    // and the tick then shown as the handler left it.
    void Toggle(std::string_view name, QAbstractButton* widget);
    void Toggle(const Control& control, QAbstractButton* widget);
    // An entry box: text, its colour and back colour (a refused entry turns red), read-only,
    // the most characters the user may type, enabled, visible; what the user types is routed
    // as Type at each change.
    void Entry(std::string_view name, QLineEdit* widget);
    void Entry(const Control& control, QLineEdit* widget);
    // A multi-line entry box ("\n" between its lines): the same, without a limit on length.
    void TextBox(std::string_view name, QPlainTextEdit* widget);
    void TextBox(const Control& control, QPlainTextEdit* widget);
    // A list: lines, selection and current line; the user's selection is routed as Select,
    // a double click as DoubleClick.
    void List(std::string_view name, QListWidget* widget);
    void List(const Control& control, QListWidget* widget);
    // A date picker ("dd MMMM yyyy", from its earliest day on) and a time picker ("HH:mm:ss"):
    // value, enabled, visible; what the user picks is routed as Pick.
    void Date(std::string_view name, QDateEdit* widget);
    void Date(const Control& control, QDateEdit* widget);
    void Time(std::string_view name, QTimeEdit* widget);
    void Time(const Control& control, QTimeEdit* widget);
    // The window's caption from a state field of the window ("caption").
    void Title(std::string_view name, QWidget* window);
    void Title(const Control& control, QWidget* window);
    // A menu item: caption with its access key, shortcut, enabled, visible, checked; choosing
    // it is routed as Click.
    void Menu(std::string_view name, QAction* action);
    void Menu(const Control& control, QAction* action);
    // A binding of the view's own (a progress bar, a picker).
    void Add(std::unique_ptr<Binding> binding);

    // The control registered under name, or nullptr.
    Control* Find(std::string_view name) const;
    // The name a control was first registered under; "" for one the window does not have.
    std::string NameOf(const Control& control) const;

    void Refresh();

private:
    void Missing(QWidget* widget);
    // Keeps the binding, or leaves the widget disabled when there is none.
    void Keep(std::unique_ptr<Binding> binding, QWidget* widget);

    WindowState& state_;
    EventSink& sink_;
    std::vector<std::unique_ptr<Binding>> bindings_;
};

} // namespace tessaril::gui
