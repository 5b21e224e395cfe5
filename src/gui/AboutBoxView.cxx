/*
 * Builds the About window in its constructor: the widgets are placed at fixed design units on the
 * dialog's client area and, except for the icon, bound to the controls of the AboutBox model,
 * whose texts they then follow. OK answers both Enter and Escape.
 */
#include "gui/AboutBoxView.hxx"

#include "gui/Layout.hxx"
#include "gui/ProgramIcon.hxx"
#include "gui/Twips.hxx"

#include <QLabel>
#include <QPushButton>

namespace tessaril::gui
{

namespace
{

constexpr double kTextLeft = 1440;
// The column ends at 1440 + 4230 = 5670, the same right edge as the credits (240 + 5430) and the
// OK button (4530 + 1140).
constexpr double kTextWidth = 4230;
constexpr double kLine = 240;

} // namespace

AboutBoxView::AboutBoxView(AboutBox& about, EventSink& sink, QWidget* owner)
    : DialogView(about, sink, "About Tessaril", DialogFrame::Dialog, AboutBox::kWidth,
                 AboutBox::kHeight, owner)
{
    QWidget* client = Client();
    WindowBindings& b = Bindings();
    b.Title(about.caption, client);

    auto* icon = new QLabel(client);
    icon->setPixmap(ProgramIcon().pixmap(Px(960)));
    Place(icon, {240, 240, 960, 960});

    b.Label(about.lblproduct,
            AddLabel(client, {kTextLeft, 180, kTextWidth, 480}, DesignFont("Arial", 18, true)));
    b.Label(about.lblversion,
            AddLabel(client, {kTextLeft, 690, kTextWidth, kLine}, DesignFont("Arial", 8.25, true)));
    b.Label(about.lblreldate, AddLabel(client, {kTextLeft, 930, kTextWidth, kLine}));
    b.Label(about.lbldescription, AddLabel(client, {kTextLeft, 1170, kTextWidth, kLine}));
    b.Label(about.lblcredits,
            AddLabel(client, {240, 1590, 5430, 1440}, Qt::AlignLeft | Qt::AlignTop));

    QPushButton* ok = AddButton(client, {4530, 3270, 1140, 390});
    b.Button(about.cmdok, ok);
    SetDefaultButton(ok);
    SetCancelButton(ok);
    Follow(about.geometry);
}

} // namespace tessaril::gui
