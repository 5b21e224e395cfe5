#include "gui/Bindings.hxx"

#include "base/Time.hxx"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QColor>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace tessaril::gui
{

namespace
{

QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor QtColour(Rgb colour)
{
    return {colour.red, colour.green, colour.blue};
}

// True, and remembered, when value differs from what was shown last (or nothing was yet).
template <class T> bool Changed(std::optional<T>& shown, const T& value)
{
    if (shown && *shown == value)
        return false;
    // Stored before the caller acts, so callers read the new value through the optional itself. A
    // binding that calls reset() on its optional makes the next call return true even for an equal
    // value, which gets the widget compared or written again.
    shown = value;
    return true;
}

// A disabled control keeps the style's greyed look: an entry box that takes no typing must not
// look like one that does.
void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, Rgb colour)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, role, QtColour(colour));
    widget->setPalette(palette);
}

// What every bound widget shows of its control: enabled, visible and its tooltip.
struct Presence {
    std::optional<bool> enabled;
    std::optional<bool> visible;
    std::optional<std::string> tool_tip;

    void Refresh(const Control& control, QWidget* widget)
    {
        if (Changed(enabled, control.Enabled()))
            widget->setEnabled(*enabled);
        if (Changed(visible, control.Visible()))
            widget->setVisible(*visible);
        if (Changed(tool_tip, control.ToolTip()))
            widget->setToolTip(Q(*tool_tip));
    }
};

// Names as the routing takes them, kept by the connections that outlive the call.
struct Route {
    // Borrowed: the sink must live as long as the widgets can send signals. The names are held as
    // strings of their own, because the text they come from may end with the call that made the
    // binding.
    EventSink* sink;
    std::string window;
    std::string control;
};

class LabelBinding final : public Binding
{
public:
    LabelBinding(tessaril::Label& control, QLabel* widget, bool follow_colour)
        : control_(control), widget_(widget), follow_colour_(follow_colour)
    {
        widget_->setTextFormat(Qt::PlainText);
    }
    void Refresh() override
    {
        if (Changed(text_, control_.Text()))
            widget_->setText(Q(*text_));
        // follow_colour_ is tested first, so without it the colour is neither read nor written and
        // the label keeps the palette it was built with.
        if (follow_colour_ && Changed(colour_, control_.Colour()))
            SetPaletteColour(widget_, QPalette::WindowText, *colour_);
        if (Changed(visible_, control_.Visible()))
            widget_->setVisible(*visible_);
    }

private:
    tessaril::Label& control_;
    QLabel* widget_;
    bool follow_colour_;
    std::optional<std::string> text_;
    std::optional<Rgb> colour_;
    std::optional<bool> visible_;
};

class ButtonBinding final : public Binding
{
public:
    ButtonBinding(tessaril::Button& control, QAbstractButton* widget, Route route)
        : control_(control), widget_(widget)
    {
        QObject::connect(widget_, &QAbstractButton::clicked, widget_,
                         [route] { route.sink->Click(route.window, route.control); });
    }
    void Refresh() override
    {
        if (Changed(caption_, control_.Text()))
            widget_->setText(Q(*caption_));
        presence_.Refresh(control_, widget_);
    }

private:
    tessaril::Button& control_;
    QAbstractButton* widget_;
    std::optional<std::string> caption_;
    Presence presence_;
};

class ToggleBinding final : public Binding
{
public:
    ToggleBinding(tessaril::Toggle& control, QAbstractButton* widget, Route route)
        : control_(control), widget_(widget)
    {
        widget_->setCheckable(true);
        // The handlers clear the other option buttons of a group, not Qt.
        if (auto* option = qobject_cast<QRadioButton*>(widget_))
            option->setAutoExclusive(false);
        QObject::connect(widget_, &QAbstractButton::clicked, widget_, [this, route] {
            // Qt has ticked or cleared the box already; what stands is what the handler left.
            checked_.reset();
            // Forgetting the value matters when the handler refuses the click. Say control and box
            // both stood at false and the click ticked the box: if the control is still false, a
            // remembered false would compare equal and the tick would stay, while the emptied
            // value lets Refresh() see the difference and clear it.
            route.sink->Click(route.window, route.control);
        });
    }
    void Refresh() override
    {
        if (Changed(caption_, control_.Caption()))
            widget_->setText(Q(*caption_));
        if (Changed(checked_, control_.Checked()) && widget_->isChecked() != *checked_) {
            const QSignalBlocker quiet(widget_);
            widget_->setChecked(*checked_);
        }
        presence_.Refresh(control_, widget_);
    }

private:
    tessaril::Toggle& control_;
    QAbstractButton* widget_;
    std::optional<std::string> caption_;
    std::optional<bool> checked_;
    Presence presence_;
};

class EntryBinding final : public Binding
{
public:
    EntryBinding(tessaril::EntryBox& control, QLineEdit* widget, Route route)
        : control_(control), widget_(widget)
    {
        QObject::connect(widget_, &QLineEdit::textEdited, widget_,
                         [this, route](const QString& text) {
                             text_.reset();
                             route.sink->Type(route.window, route.control, text.toStdString());
                         });
    }
    void Refresh() override
    {
        // Set only when it differs from what the box holds: setting moves the cursor.
        if (Changed(text_, control_.Text())) {
            const QString text = Q(*text_);
            if (widget_->text() != text) {
                const QSignalBlocker quiet(widget_);
                widget_->setText(text);
            }
        }
        if (Changed(back_, control_.BackColour()))
            SetPaletteColour(widget_, QPalette::Base, *back_);
        if (Changed(colour_, control_.TextColour()))
            SetPaletteColour(widget_, QPalette::Text, *colour_);
        if (Changed(tip_, control_.ToolTip()))
            widget_->setToolTip(Q(*tip_));
        if (Changed(max_length_, control_.MaxLength()))
            widget_->setMaxLength(*max_length_ > 0 ? static_cast<int>(*max_length_) : 32767);
        if (Changed(read_only_, control_.ReadOnly()))
            widget_->setReadOnly(*read_only_);
        presence_.Refresh(control_, widget_);
    }

private:
    tessaril::EntryBox& control_;
    QLineEdit* widget_;
    std::optional<std::string> text_;
    std::optional<Rgb> back_;
    std::optional<Rgb> colour_;
    std::optional<std::string> tip_;
    std::optional<std::size_t> max_length_;
    std::optional<bool> read_only_;
    Presence presence_;
};

class TextBoxBinding final : public Binding
{
public:
    TextBoxBinding(tessaril::EntryBox& control, QPlainTextEdit* widget, Route route)
        : control_(control), widget_(widget)
    {
        QObject::connect(widget_, &QPlainTextEdit::textChanged, widget_, [this, route] {
            // Only what the user typed: the program's own setting is done with signals off.
            text_.reset();
            route.sink->Type(route.window, route.control, widget_->toPlainText().toStdString());
        });
    }
    void Refresh() override
    {
        if (Changed(text_, control_.Text())) {
            const QString text = Q(*text_);
            if (widget_->toPlainText() != text) {
                // textChanged, unlike the textEdited of a line edit, is also sent for
                // setPlainText(); without the blocker the program's own text would be routed back
                // as typing.
                const QSignalBlocker quiet(widget_);
                widget_->setPlainText(text);
            }
        }
        if (Changed(back_, control_.BackColour()))
            SetPaletteColour(widget_, QPalette::Base, *back_);
        if (Changed(colour_, control_.TextColour()))
            SetPaletteColour(widget_, QPalette::Text, *colour_);
        if (Changed(read_only_, control_.ReadOnly()))
            widget_->setReadOnly(*read_only_);
        presence_.Refresh(control_, widget_);
    }

private:
    tessaril::EntryBox& control_;
    QPlainTextEdit* widget_;
    std::optional<std::string> text_;
    std::optional<Rgb> back_;
    std::optional<Rgb> colour_;
    std::optional<bool> read_only_;
    Presence presence_;
};

QDate QtDate(const tessaril::Date& date)
{
    return {date.year, date.month, date.day};
}

// The pickers show their values in the words the program writes them in, whatever the
// desktop's language.
const QLocale kPickerLocale(QLocale::English, QLocale::UnitedKingdom);

// Digits typed into a picker replace the part they are typed into (the hours, the minutes,
// the seconds, the day, the year): each part takes its own number of digits (four for the
// year, else two), then the next part is typed; a separator ends a part early and moves on,
// unless the part before it has just been filled and the picker moved on by itself. A digit
// that would make no time or no day the picker offers is not taken: the part keeps its last
// good value and the picker beeps. So the picker never shows a half-typed part that is not its
// value (Qt's own picker would show one, keep its old value, and put the digits typed beside
// the old ones into another part). The month keeps Qt's own typing of its name.
//
// A click into a picker selects the part it lands on (the hours, the month), as pickers do, so
// that the digits typed next replace it; Qt's own picker would only place the cursor there.
class PartTyping final : public QObject
{
public:
    explicit PartTyping(QDateTimeEdit* picker) : QObject(picker), picker_(picker)
    {
        picker->installEventFilter(this);
        for (QObject* child : picker->children())
            if (auto* widget = qobject_cast<QWidget*>(child))
                widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (watched == picker_)
                return Key(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
            Restart();
            break;
        case QEvent::MouseButtonRelease:
            // After the picker has placed its cursor for the click.
            QTimer::singleShot(0, picker_, [picker = picker_] {
                picker->setSelectedSection(picker->currentSection());
            });
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static int Digits(QDateTimeEdit::Section section)
    {
        switch (section) {
        case QDateTimeEdit::HourSection:
        case QDateTimeEdit::MinuteSection:
        case QDateTimeEdit::SecondSection:
        case QDateTimeEdit::DaySection:
            return 2;
        case QDateTimeEdit::YearSection:
            return 4;
        default:
            return 0;
        }
    }

    void Restart()
    {
        typed_.clear();
        filled_ = false;
    }

    bool Key(const QKeyEvent& key)
    {
        const QDateTimeEdit::Section section = picker_->currentSection();
        const QString text = key.text();
        const bool plain =
            !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            text.size() == 1;
        if (plain && !text[0].isLetterOrNumber() && text[0].isPrint()) {
            Separator();
            return true;
        }
        const int digits = Digits(section);
        if (digits == 0) {
            Restart();
            return false;
        }
        if (plain && text[0] >= u'0' && text[0] <= u'9') {
            Digit(section, digits, text[0]);
            return true;
        }
        Restart();
        // Rubbing out would leave a part half typed: a part is replaced by typing over it.
        return key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete;
    }

    void Separator()
    {
        const bool filled = filled_;
        Restart();
        if (!filled)
            MoveTo(picker_->currentSectionIndex() + 1);
    }

    void Digit(QDateTimeEdit::Section section, int digits, QChar digit)
    {
        // Typing goes on in the part it began in, unless something else moved the picker.
        if (section != section_ || picker_->dateTime() != left_)
            Restart();
        section_ = section;
        filled_ = false;
        const QString candidate = typed_ + digit;
        if (Take(section, candidate.toInt())) {
            typed_ = candidate;
        } else if (candidate.size() < digits) {
            // No value yet ("0" of a day, the first digits of a year): the next digits make it.
            typed_ = candidate;
        } else {
            QApplication::beep();
        }
        left_ = picker_->dateTime();
        if (typed_.size() < digits) {
            picker_->setSelectedSection(section);
            return;
        }
        Restart();
        filled_ = true;
        MoveTo(picker_->currentSectionIndex() + 1);
        left_ = picker_->dateTime();
        section_ = picker_->currentSection();
    }

    // The part given the value, when that makes a time or day the picker offers.
    bool Take(QDateTimeEdit::Section section, int value)
    {
        const QDateTime now = picker_->dateTime();
        QDate date = now.date();
        QTime time = now.time();
        switch (section) {
        case QDateTimeEdit::HourSection:
            time = QTime(value, time.minute(), time.second());
            break;
        case QDateTimeEdit::MinuteSection:
            time = QTime(time.hour(), value, time.second());
            break;
        case QDateTimeEdit::SecondSection:
            time = QTime(time.hour(), time.minute(), value);
            break;
        case QDateTimeEdit::DaySection:
            date = QDate(date.year(), date.month(), value);
            break;
        case QDateTimeEdit::YearSection:
            date = QDate(value, date.month(), date.day());
            break;
        default:
            return false;
        }
        if (!date.isValid() || !time.isValid())
            return false;
        const QDateTime taken(date, time, now.timeSpec());
        if (taken < picker_->minimumDateTime() || taken > picker_->maximumDateTime())
            return false;
        const int index = picker_->currentSectionIndex();
        picker_->setDateTime(taken);
        picker_->setCurrentSectionIndex(index);
        return true;
    }

    // The part at that index selected, the last one where there is none after it.
    void MoveTo(int index)
    {
        picker_->setCurrentSectionIndex(std::min(index, picker_->sectionCount() - 1));
        picker_->setSelectedSection(picker_->currentSection());
    }

    QDateTimeEdit* picker_;
    QDateTimeEdit::Section section_ = QDateTimeEdit::NoSection;
    // The digits typed into the part so far, and what the picker held after the last one.
    QString typed_;
    QDateTime left_;
    // The part before has just been filled: a separator typed now only confirms it.
    bool filled_ = false;
};

class DateBinding final : public Binding
{
public:
    DateBinding(tessaril::DatePicker& control, QDateEdit* widget, Route route)
        : control_(control), widget_(widget)
    {
        widget_->setLocale(kPickerLocale);
        widget_->setDisplayFormat(QStringLiteral("dd MMMM yyyy"));
        widget_->setCalendarPopup(true);
        new PartTyping(widget_);
        QObject::connect(widget_, &QDateEdit::dateChanged, widget_,
                         [this, route](const QDate& date) {
                             const tessaril::Date picked{date.year(), date.month(), date.day()};
                             // What the widget shows already: the refresh after the pick
                             // sets it again only when the model took another value.
                             value_ = picked;
                             route.sink->Pick(route.window, route.control, FormatDate(picked));
                         });
    }
    void Refresh() override
    {
        const QSignalBlocker quiet(widget_);
        if (Changed(minimum_, control_.Minimum())) {
            widget_->setMinimumDate(QtDate(*minimum_));
            GreyDaysBefore(QtDate(*minimum_));
        }
        if (Changed(value_, control_.Value()))
            widget_->setDate(QtDate(*value_));
        presence_.Refresh(control_, widget_);
    }

private:
    // The calendar takes no click on a day before the earliest but draws it as any other:
    // the days of the earliest day's month before it are drawn greyed, as the days it
    // cannot offer.
    void GreyDaysBefore(const QDate& earliest)
    {
        QCalendarWidget* calendar = widget_->calendarWidget();
        if (calendar == nullptr)
            return;
        // A null date clears the formats of all days, so days greyed for an earlier minimum look
        // normal again when the minimum moves back.
        calendar->setDateTextFormat(QDate(), QTextCharFormat());
        // The loop below greys the 42 days that end on the day before the earliest one: six weeks
        // of seven days, enough for every cell before it on the page of its own month. The
        // earliest day itself keeps its normal look.
        QTextCharFormat grey;
        grey.setForeground(calendar->palette().brush(QPalette::Disabled, QPalette::Text));
        // The page of a month shows at most six weeks.
        for (QDate day = earliest.addDays(-42); day < earliest; day = day.addDays(1))
            calendar->setDateTextFormat(day, grey);
    }

    tessaril::DatePicker& control_;
    QDateEdit* widget_;
    std::optional<tessaril::Date> minimum_;
    std::optional<tessaril::Date> value_;
    Presence presence_;
};

class TimeBinding final : public Binding
{
public:
    TimeBinding(tessaril::TimePicker& control, QTimeEdit* widget, Route route)
        : control_(control), widget_(widget)
    {
        widget_->setLocale(kPickerLocale);
        widget_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        new PartTyping(widget_);
        QObject::connect(
            widget_, &QTimeEdit::timeChanged, widget_, [this, route](const QTime& time) {
                const TimeOfDay picked = TimeOfDay::Hms(time.hour(), time.minute(), time.second());
                // What the widget shows already. Setting it again would put the cursor back to
                // the start of its field, so that the next digit typed began the field anew.
                value_ = picked;
                route.sink->Pick(route.window, route.control, FormatTime(picked));
            });
    }
    void Refresh() override
    {
        if (Changed(value_, control_.Value())) {
            const QSignalBlocker quiet(widget_);
            widget_->setTime(QTime(value_->Hour(), value_->Minute(), value_->Second()));
        }
        presence_.Refresh(control_, widget_);
    }

private:
    tessaril::TimePicker& control_;
    QTimeEdit* widget_;
    std::optional<TimeOfDay> value_;
    Presence presence_;
};

class TitleBinding final : public Binding
{
public:
    TitleBinding(Control& control, QWidget* window) : control_(control), window_(window) {}
    void Refresh() override
    {
        if (Changed(title_, control_.Text()))
            window_->setWindowTitle(Q(*title_));
    }

private:
    Control& control_;
    QWidget* window_;
    std::optional<std::string> title_;
};

class ListBinding final : public Binding
{
public:
    ListBinding(tessaril::ListBox& control, QListWidget* widget, Route route)
        : control_(control), widget_(widget)
    {
        widget_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        QObject::connect(widget_, &QListWidget::itemSelectionChanged, widget_,
                         [this, route] { UserSelected(route); });
        QObject::connect(widget_, &QListWidget::itemDoubleClicked, widget_,
                         [this, route](QListWidgetItem* item) {
                             const int line = widget_->row(item);
                             if (line >= 0)
                                 route.sink->DoubleClick(route.window, route.control, line);
                         });
    }

    void Refresh() override
    {
        // Clearing the list and selecting items both raise itemSelectionChanged; unblocked,
        // UserSelected() would route a half-restored selection as the user's choice.
        const QSignalBlocker quiet(widget_);
        if (Changed(lines_, control_.Lines())) {
            QStringList lines;
            lines.reserve(static_cast<qsizetype>(lines_->size()));
            for (const std::string& line : *lines_)
                lines << Q(line);
            widget_->clear();
            widget_->addItems(lines);
            // clear() has taken the widget's selection and current row with it. Both values are
            // forgotten so that the steps below restore them even when those of the control have
            // not changed.
            selected_.reset();
            current_.reset();
        }
        // NoUpdate moves the current row without touching the selection, which the next step sets
        // by itself; without that flag Qt would select the row as well.
        if (Changed(current_, control_.Current()))
            widget_->setCurrentRow(*current_, QItemSelectionModel::NoUpdate);
        if (Changed(selected_, control_.SelectedIndexes())) {
            // Starts from no selection, since the loop only adds to it. item() returns null for a
            // row outside the list, and such an index is skipped.
            widget_->clearSelection();
            for (int line : *selected_)
                if (QListWidgetItem* item = widget_->item(line))
                    item->setSelected(true);
        }
        presence_.Refresh(control_, widget_);
    }

private:
    // With rows 1, 3 and 5 selected and 3 current, the sink gets 1, 5, 3. If the current row is
    // not among the selected ones, the rows go out in rising order, and with nothing selected the
    // list is empty.
    void UserSelected(const Route& route)
    {
        std::vector<int> lines;
        const int current = widget_->currentRow();
        bool current_selected = false;
        for (int i = 0; i < widget_->count(); ++i) {
            if (!widget_->item(i)->isSelected())
                continue;
            if (i == current)
                current_selected = true;
            else
                lines.push_back(i);
        }
        // The routing makes the last line the current one.
        if (current_selected)
            lines.push_back(current);
        selected_.reset();
        current_.reset();
        route.sink->Select(route.window, route.control, lines);
    }

    tessaril::ListBox& control_;
    QListWidget* widget_;
    std::optional<std::vector<std::string>> lines_;
    std::optional<std::vector<int>> selected_;
    std::optional<int> current_;
    Presence presence_;
};

// Enter and Delete in a list click the commands its control names for them, as a person
// expects of a list (Enter opens the line, Delete deletes the selected lines). The keys are
// the list's own: a menu shortcut of the same key comes first, and a key the list does not
// pass on keeps its usual meaning.
class ListKeys final : public QObject
{
public:
    ListKeys(QListWidget* widget, Route route, std::string enter, std::string remove)
        : QObject(widget), route_(std::move(route)), enter_(std::move(enter)),
          remove_(std::move(remove))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const std::string* command = nullptr;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            command = &enter_;
        else if (key->key() == Qt::Key_Delete)
            command = &remove_;
        if (command == nullptr || command->empty())
            return false;
        route_.sink->Click(route_.window, *command);
        return true;
    }

private:
    Route route_;
    std::string enter_;
    std::string remove_;
};

class MenuBinding final : public Binding
{
public:
    MenuBinding(tessaril::MenuItem& control, QAction* action, Route route)
        : control_(control), action_(action)
    {
        QObject::connect(action_, &QAction::triggered, action_, [this, route] {
            // Qt has already flipped the tick of a checkable action by now, so the value is
            // forgotten as in ToggleBinding. setChecked() sends no triggered signal, which is why
            // Refresh() needs no blocker here.
            checked_.reset();
            route.sink->Click(route.window, route.control);
        });
    }
    void Refresh() override
    {
        if (Changed(caption_, control_.Text()))
            action_->setText(Q(*caption_));
        // The portable form reads key names such as "Ctrl+S" the same way whatever the desktop's
        // language. A text without keys gives an empty sequence, which takes the shortcut away.
        if (Changed(shortcut_, control_.Shortcut()))
            action_->setShortcut(
                QKeySequence::fromString(Q(*shortcut_), QKeySequence::PortableText));
        // The action becomes checkable at its first tick and stays so. One that was never ticked
        // stays plain, so a click does not flip a tick on it.
        if (Changed(checked_, control_.Checked())) {
            if (*checked_)
                action_->setCheckable(true);
            action_->setChecked(*checked_);
        }
        if (Changed(enabled_, control_.Enabled()))
            action_->setEnabled(*enabled_);
        if (Changed(visible_, control_.Visible()))
            action_->setVisible(*visible_);
    }

private:
    tessaril::MenuItem& control_;
    QAction* action_;
    std::optional<std::string> caption_;
    std::optional<std::string> shortcut_;
    std::optional<bool> checked_;
    std::optional<bool> enabled_;
    std::optional<bool> visible_;
};

} // namespace

// Both are kept by reference, and the address of the sink goes into the routes, so both must
// outlive this object and the signals of its widgets.
WindowBindings::WindowBindings(WindowState& state, EventSink& sink) : state_(state), sink_(sink) {}

WindowBindings::~WindowBindings() = default;

Control* WindowBindings::Find(std::string_view name) const
{
    return state_.Find(name);
}

// Goes back from a control to its name by comparing addresses, so it must be the very object this
// window's state holds. A control of another window gives an empty name, which the methods below
// treat as a missing control: buttons, entries, lists, pickers and menu actions are disabled,
// while labels and titles are left as they are.
std::string WindowBindings::NameOf(const Control& control) const
{
    for (std::string_view name : state_.Names())
        if (state_.Find(name) == &control)
            return std::string(name);
    return {};
}

void WindowBindings::Missing(QWidget* widget)
{
    // Shown as the design has it, but it does nothing yet.
    widget->setEnabled(false);
}

namespace
{

// The control as the binding needs it, or nullptr when it is of another kind.
template <class C> C* As(Control* control, std::initializer_list<ControlKind> kinds)
{
    if (control == nullptr)
        return nullptr;
    for (ControlKind kind : kinds)
        if (control->Kind() == kind)
            return dynamic_cast<C*>(control);
    return nullptr;
}

// The binding of the named control, when the window has one of those kinds under that name.
template <class B, class C, class W>
std::unique_ptr<Binding> Make(WindowState& state, EventSink& sink, std::string_view name, W* widget,
                              std::initializer_list<ControlKind> kinds)
{
    C* control = name.empty() ? nullptr : As<C>(state.Find(name), kinds);
    if (control == nullptr)
        return nullptr;
    // Known by the name of its control, as tests and tools look widgets up.
    if (widget->objectName().isEmpty())
        widget->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    // The constructor of B connects the signals, but the widget shows nothing of the control until
    // the first Refresh(). The binding lives on the heap, so the pointer to it held by its
    // connections stays valid when bindings_ grows.
    return std::make_unique<B>(*control, widget, Route{&sink, state.Name(), std::string(name)});
}

} // namespace

// Takes the binding over, or disables the widget when Make() found no fitting control. Without a
// binding Refresh() does not reach that widget, so it stays disabled.
void WindowBindings::Keep(std::unique_ptr<Binding> binding, QWidget* widget)
{
    if (binding != nullptr)
        bindings_.push_back(std::move(binding));
    else
        Missing(widget);
}

void WindowBindings::Label(std::string_view name, QLabel* widget, Colour colour)
{
    widget->setTextFormat(Qt::PlainText);
    // Labels bypass Make() and Keep(): one without a control keeps its design text and is not
    // greyed by Missing(). They get no object name here either.
    auto* control =
        name.empty() ? nullptr : As<tessaril::Label>(state_.Find(name), {ControlKind::Label});
    if (control != nullptr)
        bindings_.push_back(
            std::make_unique<LabelBinding>(*control, widget, colour == Colour::FromState));
}

void WindowBindings::Button(std::string_view name, QAbstractButton* widget)
{
    Keep(Make<ButtonBinding, tessaril::Button>(state_, sink_, name, widget, {ControlKind::Button}),
         widget);
}

void WindowBindings::Toggle(std::string_view name, QAbstractButton* widget)
{
    Keep(Make<ToggleBinding, tessaril::Toggle>(state_, sink_, name, widget,
                                               {ControlKind::CheckBox, ControlKind::OptionButton}),
         widget);
}

void WindowBindings::Entry(std::string_view name, QLineEdit* widget)
{
    Keep(Make<EntryBinding, tessaril::EntryBox>(state_, sink_, name, widget,
                                                {ControlKind::EntryBox}),
         widget);
}

void WindowBindings::TextBox(std::string_view name, QPlainTextEdit* widget)
{
    Keep(Make<TextBoxBinding, tessaril::EntryBox>(state_, sink_, name, widget,
                                                  {ControlKind::EntryBox}),
         widget);
}

void WindowBindings::List(std::string_view name, QListWidget* widget)
{
    auto binding =
        Make<ListBinding, tessaril::ListBox>(state_, sink_, name, widget, {ControlKind::List});
    if (binding != nullptr) {
        const auto& list = static_cast<const tessaril::ListBox&>(*state_.Find(name));
        const auto command = [&](tessaril::ListBox::Key key) {
            const Control* control = list.KeyCommand(key);
            return control != nullptr ? NameOf(*control) : std::string();
        };
        const std::string enter = command(tessaril::ListBox::Key::Enter);
        const std::string remove = command(tessaril::ListBox::Key::Delete);
        if (!enter.empty() || !remove.empty())
            new ListKeys(widget, Route{&sink_, state_.Name(), {}}, enter, remove);
    }
    Keep(std::move(binding), widget);
}

void WindowBindings::Menu(std::string_view name, QAction* action)
{
    auto binding =
        Make<MenuBinding, tessaril::MenuItem>(state_, sink_, name, action, {ControlKind::MenuItem});
    if (binding != nullptr)
        bindings_.push_back(std::move(binding));
    else
        action->setEnabled(false);
}

void WindowBindings::Date(std::string_view name, QDateEdit* widget)
{
    Keep(Make<DateBinding, tessaril::DatePicker>(state_, sink_, name, widget,
                                                 {ControlKind::DatePicker}),
         widget);
}

void WindowBindings::Time(std::string_view name, QTimeEdit* widget)
{
    Keep(Make<TimeBinding, tessaril::TimePicker>(state_, sink_, name, widget,
                                                 {ControlKind::TimePicker}),
         widget);
}

void WindowBindings::Title(std::string_view name, QWidget* window)
{
    // No kind is checked, since TitleBinding needs nothing but Text(). Without a control the
    // window keeps the title it has.
    if (Control* control = name.empty() ? nullptr : state_.Find(name))
        bindings_.push_back(std::make_unique<TitleBinding>(*control, window));
}

// This and the overloads below turn the control into its name and go on from there, so the kind
// check and the handling of a missing control stay in one place.
void WindowBindings::Date(const Control& control, QDateEdit* widget)
{
    Date(NameOf(control), widget);
}

void WindowBindings::Time(const Control& control, QTimeEdit* widget)
{
    Time(NameOf(control), widget);
}

void WindowBindings::Title(const Control& control, QWidget* window)
{
    Title(NameOf(control), window);
}

void WindowBindings::Label(const Control& control, QLabel* widget, Colour colour)
{
    Label(NameOf(control), widget, colour);
}

void WindowBindings::Button(const Control& control, QAbstractButton* widget)
{
    Button(NameOf(control), widget);
}

void WindowBindings::Toggle(const Control& control, QAbstractButton* widget)
{
    Toggle(NameOf(control), widget);
}

void WindowBindings::Entry(const Control& control, QLineEdit* widget)
{
    Entry(NameOf(control), widget);
}

void WindowBindings::TextBox(const Control& control, QPlainTextEdit* widget)
{
    TextBox(NameOf(control), widget);
}

void WindowBindings::List(const Control& control, QListWidget* widget)
{
    List(NameOf(control), widget);
}

void WindowBindings::Menu(const Control& control, QAction* action)
{
    Menu(NameOf(control), action);
}

// Takes over a binding built by the caller. It must not be null: Refresh() calls each entry
// without a test and, unlike Keep(), this method filters nothing.
void WindowBindings::Add(std::unique_ptr<Binding> binding)
{
    bindings_.push_back(std::move(binding));
}

// Goes through the bindings in the order they were added; where nothing changed, the widget is
// left alone. No binding may be added while it runs, since a growing bindings_ can move its
// entries under the loop.
void WindowBindings::Refresh()
{
    for (const auto& binding : bindings_)
        binding->Refresh();
}

} // namespace tessaril::gui
