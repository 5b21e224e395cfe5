/*
 * Assembles the widgets the main windows have in common and ties each to its control in the
 * window's state. The constructor creates the window and client area first, since everything after
 * is placed on them, then the status frame, list, command rows, banner, busy notice and menus. A
 * place given by the state wins over the twips constants here. Later, Refresh runs the base
 * class's update and then moves the busy notice if its geometry has changed.
 */
#include "gui/MainWindowView.hxx"

#include "gui/ProgramIcon.hxx"
#include "gui/StatusFrame.hxx"
#include "gui/Twips.hxx"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>

namespace tessaril::gui
{

namespace
{

// Where the shared controls stand in the client area (twips).
constexpr Twips kList{30, 2130, 6495, 5100};
// With buttons 1275 wide the third column ends at 9405 + 1275 = 10680, the same right edge as the
// dividers (6660 + 4020) and the Cancel button (9360 + 1320). Change these together.
constexpr double kRowLeft[] = {6660, 8025, 9405};
constexpr double kRowButtonWidth = 1275;
constexpr double kRowButtonHeight = 510;
constexpr double kSwitchHeadingTop = 5580;
constexpr double kSwitchRowTop = 5820;
constexpr double kNavigationHeadingTop = 6450;
// The row ends at 6720 + 510 = 7230, level with the bottom of the list (2130 + 5100).
constexpr double kNavigationRowTop = 6720;
constexpr Twips kBanner{6645, 5295, 4005, 240};
constexpr Twips kCancel{9360, 5310, 1320, 225};
// The two lines across the right-hand column, above the switch row and above the navigation
// row.
constexpr Twips kSwitchDivider{6660, 5550, 4020, 30};
constexpr Twips kNavigationDivider{6660, 6390, 4020, 30};

QMainWindow* NewMainWindow()
{
    // CustomizeWindowHint drops Qt's default title bar hints, so the window gets just the ones
    // listed; leaving out the maximize hint is what removes that button.
    auto* window =
        new QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                     Qt::WindowCloseButtonHint);
    window->setWindowIcon(ProgramIcon());
    window->setFont(BaseFont());
    return window;
}

} // namespace

// The window made by NewMainWindow goes to the base class, which makes the casts of Window() to
// QMainWindow valid here and in AddMenus. The state is kept by reference and must outlive the
// view.
MainWindowView::MainWindowView(MainWindowState& state, EventSink& sink, const Label& next_line,
                               const Label& own_line)
    : WindowView(state, sink, NewMainWindow()), state_(state)
{
    auto* window = static_cast<QMainWindow*>(Window());
    client_ = new QWidget(window);
    window->setCentralWidget(client_);
    WindowBindings& b = Bindings();
    b.Title(state.caption, window);

    BuildStatusFrame(client_, b, state, next_line, own_line);

    list_ = new QListWidget(client_);
    list_->setFont(DesignFont("Courier New", 9, true));
    // Lets the list measure one row and use that height for the rest, so rows must not differ in
    // height.
    list_->setUniformItemSizes(true);
    Place(list_, PlaceOf(state.List1, kList));
    b.List(state.List1, list_);

    b.Label(state.Label11,
            AddLabel(client_, PlaceOf(state.Label11, {kRowLeft[0], kSwitchHeadingTop, 2500, 225})));
    b.Label(
        state.Label9,
        AddLabel(client_, PlaceOf(state.Label9, {kRowLeft[0], kNavigationHeadingTop, 2500, 225})));
    const Control* switches[] = {&state.Command3, &state.Command4, &state.Command5};
    const Control* navigation[] = {&state.Command9, &state.Command10, &state.Command11};
    for (int i = 0; i < 3; ++i) {
        AddCommand(*switches[i], {kRowLeft[i], kSwitchRowTop, kRowButtonWidth, kRowButtonHeight});
        AddCommand(*navigation[i],
                   {kRowLeft[i], kNavigationRowTop, kRowButtonWidth, kRowButtonHeight});
    }
    AddDivider(client_, kSwitchDivider);
    AddDivider(client_, kNavigationDivider);

    b.Label(state.lbltimer, AddLabel(client_, PlaceOf(state.lbltimer, kBanner)));
    // By the design's places the banner reaches to 10650 and so runs under this button, which
    // starts at 9360. Created after the banner, the button is stacked above it.
    AddCommand(state.cancelshutdown, kCancel);

    // Only the size matters here; the first Refresh puts the notice at its real place.
    lblwait_ =
        AddLabel(client_, {0, 0, state.lblwait_geometry.width, state.lblwait_geometry.height},
                 DesignFont("Arial", 12, true), Qt::AlignCenter);
    lblwait_->setFrameShape(QFrame::Box);
    // A label normally lets its parent's background show through; the filled white one hides the
    // controls the notice covers.
    lblwait_->setAutoFillBackground(true);
    QPalette white = lblwait_->palette();
    white.setColor(QPalette::Window, Qt::white);
    lblwait_->setPalette(white);
    b.Label(state.lblwait, lblwait_);

    AddMenus(state.menus);
    FollowGeometry(state.geometry, client_, kMenuWindowFrame);
}

void MainWindowView::AddMenus(const std::vector<Menu>& menus)
{
    auto* window = static_cast<QMainWindow*>(Window());
    for (const Menu& m : menus) {
        QMenu* menu = window->menuBar()->addMenu(QString::fromStdString(m.caption));
        for (const MenuItem* item : m.items) {
            // A null entry in the menu's items stands for a separator.
            if (item == nullptr)
                menu->addSeparator();
            else
                Bindings().Menu(*item, menu->addAction(QString()));
        }
    }
}

// Needs client_, so a derived class can call it from its own constructor but not before this base
// is built.
QPushButton* MainWindowView::AddCommand(const Control& button, Twips design)
{
    QPushButton* widget = AddButton(client_, PlaceOf(button, design));
    Bindings().Button(button, widget);
    return widget;
}

void MainWindowView::Refresh()
{
    // lblwait_at_ is empty at first, so the first call always places the notice. After that it is
    // moved and raised only when the state's geometry differs from the last one applied.
    WindowView::Refresh();
    // The busy notice stands where the command that shows it has put it, over the rest.
    if (!lblwait_at_ || *lblwait_at_ != state_.lblwait_geometry) {
        lblwait_at_ = state_.lblwait_geometry;
        Place(lblwait_,
              {lblwait_at_->left, lblwait_at_->top, lblwait_at_->width, lblwait_at_->height});
        lblwait_->raise();
    }
}

} // namespace tessaril::gui
