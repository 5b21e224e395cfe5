/*
 * Builds the command buttons, the interval row and two check boxes of a main window from its
 * state, all in the constructor: each control gets its place from the state and is handed to the
 * bindings.
 */
#include "gui/RotationWindowView.hxx"

#include "gui/Twips.hxx"

#include <QCheckBox>
#include <QLineEdit>

#include <initializer_list>

namespace tessaril::gui
{

RotationWindowView::RotationWindowView(RotationWindowState& s, EventSink& sink)
    : MainWindowView(s, sink, s.next_line, s.interval_line)
{
    QWidget* client = Client();
    WindowBindings& b = Bindings();

    // Everything stands where the window's state places it.
    for (const Control* command : {&s.Command1, &s.Command7, &s.Command2, &s.Command6,
                                   &s.butrandomize, &s.Command12, &s.Command8})
        AddCommand(*command, {});

    b.Label(s.Label1, AddLabel(client, PlaceOf(s.Label1, {})));
    auto* minutes = new QLineEdit(client);
    minutes->setFont(DesignFont("Courier New", 9, true));
    minutes->setAlignment(Qt::AlignCenter);
    Place(minutes, PlaceOf(s.Text1, {}));
    b.Entry(s.Text1, minutes);
    b.Label(s.Label2, AddLabel(client, PlaceOf(s.Label2, {})));

    // The list holds addresses because an initializer_list of values would copy the boxes, and the
    // binding has to be given the state's own objects.
    for (const CheckBox* box : {&s.Check1, &s.Check2}) {
        auto* widget = new QCheckBox(client);
        Place(widget, PlaceOf(*box, {}));
        b.Toggle(*box, widget);
    }
}

} // namespace tessaril::gui
