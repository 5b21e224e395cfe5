/*
 * Builds the widgets of the quick lists window once, binds each to its control in the window's
 * model and places it by the geometry the model holds.
 */
#include "gui/QuickListsView.hxx"

#include "gui/Layout.hxx"
#include "gui/Twips.hxx"

#include <QListWidget>
#include <QPushButton>

#include <cstddef>

namespace tessaril::gui
{

QuickListsView::QuickListsView(QuickListsWindow& window, EventSink& sink)
    : ResizableView(window, sink)
{
    QWidget* client = Client();
    WindowBindings& b = Bindings();
    b.Title(window.caption, client);

    auto* list = new QListWidget(client);
    list->setFont(DesignFont("Courier New", 9, true));
    list->setUniformItemSizes(true);
    b.List(window.List1, list);
    LayOut(list, window.list_geometry);

    // The order is the layout: entry i takes button_geometry[i], so Command5 gets the first place
    // and Command1 the fifth.
    const Control* buttons[] = {&window.Command5, &window.Command4, &window.Command3,
                                &window.Command2, &window.Command1};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        QPushButton* button = AddButton(client, {});
        b.Button(*buttons[i], button);
        LayOut(button, window.button_geometry[i]);
    }
}

} // namespace tessaril::gui
