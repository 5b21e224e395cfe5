#include "gui/JobEditorView.hxx"

#include "gui/FormLayout.hxx"
#include "gui/Twips.hxx"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace tessaril::gui
{

namespace
{

// The form in twips. The labels of the top rows and the fields right of them make two
// columns; under them the player's and Tessaril's groups stand left, the miscellaneous group
// right with its rows level with theirs, and the file loading tasks across, each path's box,
// field and "Browse" in a column of its own.
constexpr double kMargin = kFormMargin;
constexpr double kRight = JobEditor::kWidth - kDialogFrame.width - kMargin;
constexpr double kFieldLeft = 2160;
constexpr double kFieldWidth = kRight - kFieldLeft;

constexpr double kGroupsTop = 1335;
constexpr double kLeftWidth = 3960;
constexpr double kRightLeft = kMargin + kLeftWidth + 105;
constexpr double kRightWidth = kRight - kRightLeft;
constexpr double kPlayerHeight = kGroupFirstRow + 3 * kFormRow + 90;
constexpr double kTessarilTop = kGroupsTop + kPlayerHeight + 90;
constexpr double kTessarilHeight = kGroupFirstRow + 4 * kFormRow + 90;
constexpr double kGroupsBottom = kTessarilTop + kTessarilHeight;

constexpr double kFilesTop = kGroupsBottom + 90;
constexpr double kFileRow = 390;
constexpr double kFilesHeight = kGroupFirstRow + 4 * kFileRow + 30;
constexpr double kButtonsTop = kFilesTop + kFilesHeight + 120;
static_assert(kButtonsTop + kFormButtonHeight + kMargin <= JobEditor::kHeight - kDialogFrame.height,
              "the editor's buttons fit in its window");

// A check box's row in a group (from 0).
Twips BoxRow(int row, double left, double width)
{
    return {left, kGroupFirstRow + row * kFormRow, width, kFormBoxHeight};
}

// Selects a field's whole text whenever it gets the focus, by the mouse too (Qt does so only
// for the keyboard): after the click that gave the focus has placed the cursor.
class SelectOnFocus final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        return false;
    }
};

} // namespace

JobEditorView::JobEditorView(JobEditor& e, EventSink& sink, QWidget* owner)
    : DialogView(e, sink, "Job Window", DialogFrame::Dialog, JobEditor::kWidth, JobEditor::kHeight,
                 owner)
{
    QWidget* client = Client();
    WindowBindings& b = Bindings();
    b.Title(e.caption, client);
    auto* select_on_focus = new SelectOnFocus(client);
    const auto entry = [&](QWidget* parent, const EntryBox& control, Twips at) {
        QLineEdit* widget = AddEntry(parent, at);
        // Watched before it is bound: typing is seen as typing before the routing refreshes.
        if (e.SelectsAllOnChange(control))
            Watch(control, widget);
        b.Entry(control, widget);
        if (e.SelectsAllOnFocus(control))
            widget->installEventFilter(select_on_focus);
        return widget;
    };
    const auto box = [&](QWidget* parent, const CheckBox& control, Twips at) {
        b.Toggle(control, AddCheckBox(parent, at));
    };
    const auto label = [&](QWidget* parent, const Label& control, Twips at) {
        b.Label(control, AddLabel(parent, at));
    };

    label(client, e.lbljobno, {kMargin, 150, kFieldLeft - kMargin - 60, kFormLineHeight});
    label(client, e.jobno, {kFieldLeft, 150, 1500, kFormLineHeight});
    label(client, e.lblname, {kMargin, 510, kFieldLeft - kMargin - 60, kFormLineHeight});
    entry(client, e.txtjobname, {kFieldLeft, 480, kFieldWidth, kFormEntryHeight});
    QPushButton* datetime = AddButton(client, {kMargin, 855, kFieldLeft - kMargin - 60, 360});
    b.Button(e.cmddatetime, datetime);
    label(client, e.lbldatetime, {kFieldLeft, 915, kFieldWidth, kFormLineHeight});

    const double inner = kLeftWidth - 2 * kGroupInset;
    QWidget* player =
        AddGroupFrame(client, {kMargin, kGroupsTop, kLeftWidth, kPlayerHeight}, b, e.fraplayer);
    box(player, e.washuffle, BoxRow(0, kGroupInset, inner));
    box(player, e.warepeat, BoxRow(1, kGroupInset, inner));
    box(player, e.waclear, BoxRow(2, kGroupInset, inner));

    QWidget* tessaril = AddGroupFrame(client, {kMargin, kTessarilTop, kLeftWidth, kTessarilHeight},
                                      b, e.fratessaril);
    box(tessaril, e.jingles, BoxRow(0, kGroupInset, inner));
    box(tessaril, e.hvr, BoxRow(1, kGroupInset, inner));
    // The two rows of Cue and Shuffle boxes, their headings in a column before them.
    constexpr double kCueLeft = 1200;
    constexpr double kShuffleLeft = 2205;
    const std::tuple<const Label*, const CheckBox*, const CheckBox*> rows[] = {
        {&e.lbljngrow, &e.cuejng, &e.shufjng}, {&e.lblhvrrow, &e.cuehvr, &e.shufhvr}};
    int row = 2;
    for (const auto& [heading, cue, shuffle] : rows) {
        const Twips at = BoxRow(row++, kGroupInset, kCueLeft - kGroupInset);
        label(tessaril, *heading, {at.left, at.top, at.width, at.height});
        box(tessaril, *cue, {kCueLeft, at.top, kShuffleLeft - kCueLeft, at.height});
        box(tessaril, *shuffle, {kShuffleLeft, at.top, kLeftWidth - kShuffleLeft, at.height});
    }

    QWidget* misc = AddGroupFrame(
        client, {kRightLeft, kGroupsTop, kRightWidth, kGroupsBottom - kGroupsTop}, b, e.framisc);
    const double misc_inner = kRightWidth - 2 * kGroupInset;
    box(misc, e.live, BoxRow(0, kGroupInset, misc_inner));
    box(misc, e.cuejob, BoxRow(1, kGroupInset, misc_inner));
    box(misc, e.shutdown, BoxRow(2, kGroupInset, misc_inner));
    // The intervals level with "Enable Jingles" and "Enable Heavy Rotation", whose intervals
    // they are; their fields and "minutes." in columns.
    constexpr double kIntervalBoxWidth = 2880;
    constexpr double kMinutesField = kGroupInset + kIntervalBoxWidth + 30;
    constexpr double kMinutesFieldWidth = 450;
    constexpr double kMinutesLabel = kMinutesField + kMinutesFieldWidth + 60;
    const double first_interval = kTessarilTop - kGroupsTop;
    const std::tuple<const CheckBox*, const EntryBox*, const Label*> intervals[] = {
        {&e.jingleint, &e.txtjingleint, &e.lbljngmin}, {&e.hvrint, &e.txthvrint, &e.lblhvrmin}};
    row = 0;
    for (const auto& [interval, field, minutes] : intervals) {
        const Twips at = BoxRow(row++, kGroupInset, kIntervalBoxWidth);
        const double top = first_interval + at.top;
        box(misc, *interval, {at.left, top, at.width, at.height});
        entry(misc, *field,
              {kMinutesField, top - (kFormEntryHeight - kFormBoxHeight) / 2, kMinutesFieldWidth,
               kFormEntryHeight});
        label(misc, *minutes,
              {kMinutesLabel, top, kRightWidth - kGroupInset - kMinutesLabel, at.height});
    }

    QWidget* files =
        AddGroupFrame(client, {kMargin, kFilesTop, kRight - kMargin, kFilesHeight}, b, e.frafiles);
    constexpr double kPathBoxWidth = 2760;
    constexpr double kPathField = kGroupInset + kPathBoxWidth + 45;
    constexpr double kBrowseWidth = 1065;
    const double browse_left = kRight - kMargin - kGroupInset - kBrowseWidth;
    const std::tuple<const CheckBox*, const EntryBox*, const Button*> paths[] = {
        {&e.wafile, &e.txtwafile, &e.cmdbrowsefile},
        {&e.walist, &e.txtwalist, &e.cmdbrowselist},
        {&e.jnglist, &e.txtjnglist, &e.cmdbrowsejng},
        {&e.hvrlist, &e.txthvrlist, &e.cmdbrowsehvr}};
    row = 0;
    for (const auto& [path, field, browse] : paths) {
        const double top = kGroupFirstRow + row++ * kFileRow;
        box(files, *path, {kGroupInset, top + 23, kPathBoxWidth, kFormBoxHeight});
        entry(files, *field, {kPathField, top, browse_left - 60 - kPathField, kFormEntryHeight});
        b.Button(*browse, AddButton(files, {browse_left, top - 15, kBrowseWidth, 330}));
    }

    AddClosingButtons(e.cmdcancel, e.cmdsave, e.cmdsave, e.cmdcancel, kRight, kButtonsTop);
    Follow(e.geometry);
}

void JobEditorView::Watch(const EntryBox& control, QLineEdit* widget)
{
    if (watched_ >= selected_on_change_.size())
        return;
    SelectedOnChange& watch = selected_on_change_[watched_++];
    watch.control = &control;
    watch.widget = widget;
    QObject::connect(widget, &QLineEdit::textEdited, widget, [&watch] { watch.typed = true; });
}

void JobEditorView::Refresh()
{
    DialogView::Refresh();
    // The program's texts (a chosen file, an opened job) come selected, so that typing replaces
    // them; what the user types is left as it is typed.
    for (SelectedOnChange& watch : selected_on_change_) {
        if (watch.control == nullptr)
            continue;
        const std::string text = watch.control->Text();
        if (text == watch.shown)
            continue;
        watch.shown = text;
        if (!watch.typed)
            watch.widget->selectAll();
        watch.typed = false;
    }
}

} // namespace tessaril::gui
