/*
 * Builds the log window once in its constructor: a text box and three buttons are created on the
 * client widget, bound to the viewer's controls, and handed to LayOut with the geometry the viewer
 * keeps for them.
 */
#include "gui/LogViewerView.hxx"

#include "gui/Layout.hxx"
#include "gui/Twips.hxx"

#include <QPlainTextEdit>
#include <QPushButton>

#include <cstddef>

namespace tessaril::gui
{

LogViewerView::LogViewerView(LogViewer& viewer, EventSink& sink) : ResizableView(viewer, sink)
{
    QWidget* client = Client();
    WindowBindings& b = Bindings();
    b.Title(viewer.caption, client);

    auto* text = new QPlainTextEdit(client);
    text->setFont(DesignFont("Arial", 8.25, true));
    // Lines as they stand in the file, with scroll bars both ways.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    b.TextBox(viewer.Text1, text);
    LayOut(text, viewer.text_geometry);

    // The order must match viewer.button_geometry, because index i picks both the control and its
    // place.
    const Control* buttons[] = {&viewer.Command3, &viewer.Command2, &viewer.Command1};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        QPushButton* button = AddButton(client, {});
        b.Button(*buttons[i], button);
        LayOut(button, viewer.button_geometry[i]);
        // AddButton switches auto-default off, so the default button has to be named explicitly.
        if (buttons[i] == &viewer.Command1)
            button->setDefault(true);
    }
}

} // namespace tessaril::gui
