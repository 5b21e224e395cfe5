/*
 * Builds the small dialog with two path rows and three buttons, and binds them to the
 * EditFileWindow model. The constructor does it all: it sets the fonts, adds each widget with its
 * binding, then gives Save and Cancel their Enter and Esc roles and ties the window's place to the
 * model's geometry. What the buttons do is left to the routing behind the bindings.
 */
#include "gui/EditFileView.hxx"

#include "gui/Layout.hxx"
#include "gui/Twips.hxx"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessaril::gui
{

namespace
{

// Two rows, each a line over its box; the buttons in a column on the right, Browse beside the
// new path's box.
constexpr double kLeft = 120;
constexpr double kBoxWidth = 7200;
constexpr double kLineHeight = 240;
constexpr double kBoxHeight = 315;
constexpr double kFirstRow = 90;
constexpr double kSecondRow = 780;
constexpr double kButtonLeft = 7470;
constexpr double kButtonWidth = 1215;
constexpr double kButtonHeight = 345;

QLineEdit* AddBox(QWidget* parent, Twips at)
{
    auto* box = new QLineEdit(parent);
    box->setFont(DesignFont("Arial", 9, true));
    Place(box, at);
    return box;
}

} // namespace

EditFileView::EditFileView(EditFileWindow& window, EventSink& sink, QWidget* owner)
    : DialogView(window, sink, "", DialogFrame::Tool, EditFileWindow::kWidth,
                 EditFileWindow::kHeight, owner)
{
    QWidget* client = Client();
    // Replaces the font DialogView set; Qt passes it on to child widgets that set none of their
    // own.
    client->setFont(DesignFont("Arial", 8.25, true));
    WindowBindings& b = Bindings();
    b.Title(window.caption, client);

    const QFont line_font = DesignFont("Arial", 9, true);
    b.Label(window.Label1, AddLabel(client, {kLeft, kFirstRow, kBoxWidth, kLineHeight}, line_font));
    b.Entry(window.Text1, AddBox(client, {kLeft, kFirstRow + kLineHeight, kBoxWidth, kBoxHeight}));
    b.Label(window.Label2,
            AddLabel(client, {kLeft, kSecondRow, kBoxWidth, kLineHeight}, line_font));
    // Shortened to leave room for Browse: 7200 - 1215 - 90 = 5895 wide, so it ends at 6015, and
    // Browse runs from 6105 to 7320, level with the end of the upper box.
    b.Entry(window.Text2, AddBox(client, {kLeft, kSecondRow + kLineHeight,
                                          kBoxWidth - kButtonWidth - 90, kBoxHeight}));

    QPushButton* browse =
        AddButton(client, {kLeft + kBoxWidth - kButtonWidth, kSecondRow + kLineHeight - 15,
                           kButtonWidth, kButtonHeight});
    b.Button(window.Command1, browse);
    // The buttons are 30 twips higher than the boxes, so starting 15 above centres them: 315 to
    // 660 around a box from 330 to 645.
    QPushButton* save =
        AddButton(client, {kButtonLeft, kFirstRow + kLineHeight - 15, kButtonWidth, kButtonHeight});
    b.Button(window.Command2, save);
    QPushButton* cancel = AddButton(
        client, {kButtonLeft, kSecondRow + kLineHeight - 15, kButtonWidth, kButtonHeight});
    b.Button(window.Command3, cancel);
    SetDefaultButton(save);
    SetCancelButton(cancel);
    Follow(window.geometry);
}

} // namespace tessaril::gui
