#include "gui/RotationWindowView.hxx"

#include "gui/Twips.hxx"

#include <QCheckBox>
#include <QLineEdit>

namespace tessaril::gui
{

namespace
{

// The right-hand column: two rows of item commands, a row with the choose-next button, the
// interval row and the two boxes, above the rows all three windows share.
constexpr double kLeft = 6660;
constexpr double kRight = 10680;
constexpr double kHalf = 1935;
constexpr double kWide = 2565;
constexpr double kButtonHeight = 390;
constexpr double kRow1 = 2115;
constexpr double kRow2 = 2595;
constexpr double kRow3 = 3075;
constexpr double kIntervalRow = 3660;
constexpr double kBoxRow = 4140;

const char* Caption(RotationKind kind)
{
    return kind == RotationKind::Jingles ? "Tessaril [Jingles]" : "Tessaril [Heavy Rotation]";
}

} // namespace

RotationWindowView::RotationWindowView(RotationWindowState& s, EventSink& sink)
    : MainWindowView(s, sink, Caption(s.Kind()), s.next_line, s.interval_line)
{
    QWidget* client = Client();
    WindowBindings& b = Bindings();

    AddCommand(s.Command1, {kLeft, kRow1, kHalf, kButtonHeight});
    AddCommand(s.Command7, {kRight - kHalf, kRow1, kHalf, kButtonHeight});
    AddCommand(s.Command2, {kLeft, kRow2, kWide, kButtonHeight});
    AddCommand(s.Command6, {kLeft + kWide + 75, kRow2, kRight - kLeft - kWide - 75, kButtonHeight});
    AddCommand(s.butrandomize, {kLeft, kRow3, kWide, kButtonHeight});
    AddCommand(s.Command12,
               {kLeft + kWide + 75, kRow3, kRight - kLeft - kWide - 75, kButtonHeight});

    b.Label(s.Label1, AddLabel(client, {kLeft, kIntervalRow + 45, 1680, 225}));
    auto* minutes = new QLineEdit(client);
    minutes->setFont(DesignFont("Courier New", 9, true));
    minutes->setMaxLength(3);
    minutes->setAlignment(Qt::AlignCenter);
    Place(minutes, {kLeft + 1710, kIntervalRow, 555, 315});
    b.Entry(s.Text1, minutes);
    b.Label(s.Label2, AddLabel(client, {kLeft + 2325, kIntervalRow + 45, 780, 225}));
    AddCommand(s.Command8, {kRight - 1020, kIntervalRow - 15, 1020, 345});

    auto* shuffle = new QCheckBox(client);
    Place(shuffle, {kLeft, kBoxRow, 1455, 285});
    b.Toggle(s.Check1, shuffle);
    auto* cue = new QCheckBox(client);
    Place(cue, {kLeft + kWide + 75, kBoxRow, kRight - kLeft - kWide - 75, 285});
    b.Toggle(s.Check2, cue);

    // The menus as the design lays them out, until the window's state carries them.
    AddMenus({
        {"&File",
         {&s.load_list, &s.add_list, &s.save_list, &s.add_item, &s.edit_item, &s.delete_item,
          nullptr, &s.configure_item, nullptr, &s.quit_item}},
        {"&Window",
         {&s.about_item, &s.quicklists_item, &s.mnuviewlog, nullptr, &s.refresh_item, nullptr,
          &s.minimize_item}},
    });
}

} // namespace tessaril::gui
