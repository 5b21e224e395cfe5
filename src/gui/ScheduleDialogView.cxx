/*
 * Lays out the dialog for a job's date, time and looping days in twips and ties its controls to
 * the ScheduleDialog state. The constants derive the frame's height and the button row from what
 * stands above them, and static asserts stop the build if the sums outgrow the dialog. The
 * constructor works from top to bottom, while a local binding copies a label's text and visibility
 * to a disabled drop-down at each Refresh that finds them changed.
 */
#include "gui/ScheduleDialogView.hxx"

#include "gui/FormLayout.hxx"
#include "gui/Twips.hxx"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>

#include <optional>
#include <string>

namespace tessaril::gui
{

namespace
{

// The form in twips: the two pickers beside their labels, "Loop job", and the frame of the
// looping details with the days in four columns.
constexpr double kMargin = kFormMargin;
constexpr double kRight = ScheduleDialog::kWidth - kDialogFrame.width - kMargin;
constexpr double kPickerLeft = 780;
constexpr double kPickerHeight = 345;
constexpr Twips kDatePlace{kPickerLeft, 120, 2400, kPickerHeight};

constexpr double kFrameTop = 1335;
constexpr double kDayColumn = 1290;
// Counted from the top of the frame, not of the dialog, as the day boxes are the frame's children;
// kFrameHeight adds one kFormRow to it, which leaves room for two rows of days.
constexpr double kDaysTop = kGroupFirstRow + 645;
constexpr double kFrameHeight = kDaysTop + kFormRow + kFormBoxHeight + 120;
constexpr double kButtonsTop = kFrameTop + kFrameHeight + 120;
static_assert(kButtonsTop + kFormButtonHeight + kMargin <=
                  ScheduleDialog::kHeight - kDialogFrame.height,
              "the dialog's buttons fit in its window");
static_assert(kGroupInset + 4 * kDayColumn <= kRight - kMargin, "four day columns fit");

// The place-holder of the date picker: a drop-down that offers nothing, showing the text of
// its control.
class PlaceholderBinding final : public Binding
{
public:
    PlaceholderBinding(const Label& control, QComboBox* widget) : control_(control), widget_(widget)
    {
        widget_->setEnabled(false);
    }
    void Refresh() override
    {
        // The empty optional makes the first Refresh fill the list even when the text is empty.
        // Clearing first keeps it to a single item, which Qt then makes the current one.
        if (!text_ || *text_ != control_.Text()) {
            text_ = control_.Text();
            widget_->clear();
            widget_->addItem(QString::fromStdString(*text_));
        }
        if (!visible_ || *visible_ != control_.Visible()) {
            visible_ = control_.Visible();
            widget_->setVisible(*visible_);
        }
    }

private:
    // Held by reference, so the control must outlive this binding.
    const Label& control_;
    QComboBox* widget_;
    std::optional<std::string> text_;
    std::optional<bool> visible_;
};

} // namespace

ScheduleDialogView::ScheduleDialogView(ScheduleDialog& s, EventSink& sink, QWidget* owner)
    : DialogView(s, sink, "Job Time / Date Settings", DialogFrame::Dialog, ScheduleDialog::kWidth,
                 ScheduleDialog::kHeight, owner)
{
    QWidget* client = Client();
    WindowBindings& b = Bindings();
    b.Title(s.caption, client);

    b.Label(s.lbldate, AddLabel(client, {kMargin, 172, kPickerLeft - kMargin, kFormLineHeight}));
    auto* date = new QDateEdit(client);
    Place(date, kDatePlace);
    b.Date(s.date1, date);
    // Shares the date picker's place and is created after it, so it lies on top and covers the
    // picker while Combo1 is visible.
    auto* placeholder = new QComboBox(client);
    Place(placeholder, kDatePlace);
    b.Add(std::make_unique<PlaceholderBinding>(s.Combo1, placeholder));

    b.Label(s.lbltime, AddLabel(client, {kMargin, 592, kPickerLeft - kMargin, kFormLineHeight}));
    auto* time = new QTimeEdit(client);
    Place(time, {kPickerLeft, 540, 1200, kPickerHeight});
    b.Time(s.time1, time);

    b.Toggle(s.checkloop, AddCheckBox(client, {kMargin, 990, 2400, kFormBoxHeight}));

    QWidget* frame =
        AddGroupFrame(client, {kMargin, kFrameTop, kRight - kMargin, kFrameHeight}, b, s.fraloop);
    b.Toggle(s.radiodaily,
             AddOptionButton(frame, {kGroupInset, kGroupFirstRow, kDayColumn, kFormBoxHeight}));
    b.Toggle(s.radioweekly, AddOptionButton(frame, {kGroupInset + kDayColumn, kGroupFirstRow,
                                                    kDayColumn, kFormBoxHeight}));
    b.Label(s.lbldays, AddLabel(frame, {kGroupInset, kGroupFirstRow + 345,
                                        kRight - kMargin - 2 * kGroupInset, kFormLineHeight}));
    // Four boxes to a row: i = 5 gives column 1 and row 1, so left is kGroupInset + 1290 and top
    // is kDaysTop + kFormRow. A ninth box would start a third row, beyond the frame's height.
    int i = 0;
    for (CheckBox* day : s.DayBoxes()) {
        const double left = kGroupInset + (i % 4) * kDayColumn;
        const double top = kDaysTop + (i / 4) * kFormRow;
        b.Toggle(*day, AddCheckBox(frame, {left, top, kDayColumn, kFormBoxHeight}));
        ++i;
    }

    AddClosingButtons(s.cmdsave, s.cmdcancel, s.cmdsave, s.cmdcancel, kRight, kButtonsTop);
    Follow(s.geometry);
}

} // namespace tessaril::gui
