/*
 * Builds the configuration dialog's form, placing each control in twips and binding it to its
 * member of the ConfigWindow model. The constructor is the whole class: once it has run, the
 * bindings inherited through DialogView carry state and user events. The vertical constants build
 * on one another, so a changed row count moves what stands below it. Controls in a group are
 * placed relative to its frame, the others relative to the client area.
 */
#include "gui/ConfigWindowView.hxx"

#include "gui/FormLayout.hxx"
#include "gui/Twips.hxx"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace tessaril::gui
{

namespace
{

// The form in twips: two groups side by side of the same height, the third across under them;
// each entry box with its labels on the row of the option it belongs to.
constexpr double kMargin = kFormMargin;
// The model's width is the outer one, so the window frame's share comes off before the margin.
constexpr double kRight = ConfigWindow::kWidth - kDialogFrame.width - kMargin;
constexpr double kEntryWidth = 450;
// An entry box on a row of check boxes stands a little higher, its text level with theirs.
constexpr double kEntryRise = (kFormEntryHeight - kFormBoxHeight) / 2;

constexpr double kLoggingWidth = 4380;
constexpr double kStartupLeft = kMargin + kLoggingWidth + 105;
// 285 + 3 * 300 + 240 + 150 = 1575, used for both top groups so that their lower edges align;
// kMiscTop is then 120 + 1575 + 90 = 1785.
constexpr double kTopGroupsHeight = kGroupFirstRow + 3 * kFormRow + kFormLineHeight + 150;
constexpr double kMiscTop = kMargin + kTopGroupsHeight + 90;
// Room for five rows: 285 + 15 + 5 * 300 + 105 = 1905. A further option needs the factor raised
// too. The buttons start at 1785 + 1905 + 120 = 3810.
constexpr double kMiscHeight = kGroupFirstRow + 15 + 5 * kFormRow + 105;
constexpr double kBottomTop = kMiscTop + kMiscHeight + 120;
// Fails the build when added rows push the buttons out: 3810 + 390 + 120 = 4320 twips must fit in
// the client height.
static_assert(kBottomTop + kFormButtonHeight + kMargin <=
                  ConfigWindow::kHeight - kDialogFrame.height,
              "the window's buttons fit in it");

Twips BoxRow(double top, double width)
{
    return {kGroupInset, top, width, kFormBoxHeight};
}

} // namespace

ConfigWindowView::ConfigWindowView(ConfigWindow& c, EventSink& sink, QWidget* owner)
    : DialogView(c, sink, "Tessaril Configuration", DialogFrame::Dialog, ConfigWindow::kWidth,
                 ConfigWindow::kHeight, owner)
{
    QWidget* client = Client();
    WindowBindings& b = Bindings();
    b.Title(c.caption, client);
    const auto box = [&](QWidget* parent, const CheckBox& control, Twips at) {
        b.Toggle(control, AddCheckBox(parent, at));
    };
    // Takes the row's top as a check box does and raises the box by (300 - 255) / 2 = 22.5 twips:
    // the trim row at 900 puts its entry at 877.5.
    const auto entry = [&](QWidget* parent, const EntryBox& control, double left, double top) {
        b.Entry(control, AddEntry(parent, {left, top - kEntryRise, kEntryWidth, kFormEntryHeight}));
    };
    const auto label = [&](QWidget* parent, const Label& control, Twips at) {
        b.Label(control, AddLabel(parent, at));
    };

    QWidget* logging =
        AddGroupFrame(client, {kMargin, kMargin, kLoggingWidth, kTopGroupsHeight}, b, c.fralogging);
    const double logging_inner = kLoggingWidth - 2 * kGroupInset;
    box(logging, c.logsongs, BoxRow(kGroupFirstRow, logging_inner));
    box(logging, c.logevents, BoxRow(kGroupFirstRow + kFormRow, logging_inner));
    const double trim_row = kGroupFirstRow + 2 * kFormRow + 15;
    constexpr double kTrimLabelWidth = 960;
    label(logging, c.lbltrimlog, {kGroupInset, trim_row, kTrimLabelWidth, kFormBoxHeight});
    entry(logging, c.txttrimlog, kGroupInset + kTrimLabelWidth, trim_row);
    const double kb_left = kGroupInset + kTrimLabelWidth + kEntryWidth + 60;
    label(logging, c.lblkb, {kb_left, trim_row, 600, kFormBoxHeight});
    label(logging, c.lbltrimnote,
          {kGroupInset, kGroupFirstRow + 3 * kFormRow + 45, logging_inner, kFormLineHeight});

    const double startup_width = kRight - kStartupLeft;
    QWidget* startup = AddGroupFrame(
        client, {kStartupLeft, kMargin, startup_width, kTopGroupsHeight}, b, c.frastartup);
    const double startup_inner = startup_width - 2 * kGroupInset;
    box(startup, c.quickstart, BoxRow(kGroupFirstRow, startup_inner));
    box(startup, c.autoplay, BoxRow(kGroupFirstRow + kFormRow, startup_inner));
    // The extra 15 keeps this box level with the trim row of the Logging group, both at 900.
    box(startup, c.autoload, BoxRow(kGroupFirstRow + 2 * kFormRow + 15, startup_inner));

    QWidget* misc =
        AddGroupFrame(client, {kMargin, kMiscTop, kRight - kMargin, kMiscHeight}, b, c.framisc);
    const double misc_inner = kRight - kMargin - 2 * kGroupInset;
    constexpr double kSilenceBoxWidth = 4800;
    const double silence_row = kGroupFirstRow + 15;
    box(misc, c.silencedet, BoxRow(silence_row, kSilenceBoxWidth));
    entry(misc, c.txtsilencedet, kGroupInset + kSilenceBoxWidth + 30, silence_row);
    label(
        misc, c.lblsec,
        {kGroupInset + kSilenceBoxWidth + 30 + kEntryWidth + 60, silence_row, 600, kFormBoxHeight});
    // The silence row counts as row 0, so these four stand at 600, 900, 1200 and 1500; the last
    // ends at 1755, inside the frame's 1905.
    int row = 1;
    for (const CheckBox* option : {&c.autostart, &c.lowcpu, &c.nodelete, &c.shownames})
        box(misc, *option, BoxRow(silence_row + row++ * kFormRow, misc_inner));

    label(client, c.lblversion,
          {kMargin, kBottomTop + (kFormButtonHeight - kFormLineHeight) / 2, 3600, kFormLineHeight});
    // Cancel stands left and Save right; the second pair of arguments gives the roles, Save for
    // Enter and Cancel for Esc.
    AddClosingButtons(c.cmdcancel, c.cmdsave, c.cmdsave, c.cmdcancel, kRight, kBottomTop);
    Follow(c.geometry);
}

} // namespace tessaril::gui
