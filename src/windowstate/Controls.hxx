// The state of one control of a window, as plain values. The engine and the window handlers
// write it; the Qt views render it and tessaril-sim reads and sets it by name. Every control
// offers Text()/SetText(), which is what a script compares: a line's or box's text, a button's
// or menu item's caption, a state field's value, a check box's "1"/"0", a list's lines.
// No Qt, no store, no clock here. User-interface thread only.
#pragma once

#include "base/Time.hxx"
#include "platform/EventLoop.hxx"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kDarkRed{192, 0, 0};
// The text of a refused entry.
inline constexpr Rgb kRed{255, 0, 0};

enum class ControlKind {
    Field,
    Label,
    Button,
    MenuItem,
    CheckBox,
    OptionButton,
    EntryBox,
    List,
    Timer,
    DatePicker,
    TimePicker,
};

// Where a control stands in its window and how big it is, in twips, where the window's design
// fixes it; all 0 where the view lays the control out itself.
struct ControlPlace {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ControlPlace&) const = default;
};

class Control
{
public:
    virtual ~Control() = default;

    ControlKind Kind() const { return kind_; }

    virtual std::string Text() const = 0;
    virtual void SetText(std::string_view text) = 0;

    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    virtual bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
    const ControlPlace& Place() const { return place_; }
    void SetPlace(const ControlPlace& place) { place_ = place; }
    // The text shown while the pointer rests on the control; none when empty.
    const std::string& ToolTip() const { return tool_tip_; }
    void SetToolTip(std::string_view tip) { tool_tip_ = tip; }

protected:
    explicit Control(ControlKind kind, bool visible = true) : kind_(kind), visible_(visible) {}
    Control(const Control&) = default;
    Control& operator=(const Control&) = default;

private:
    ControlKind kind_;
    bool visible_;
    bool enabled_ = true;
    ControlPlace place_;
    std::string tool_tip_;
};

// A hidden state field of a window ("nextjob", "reset", "enabjobs"): text only.
class Field : public Control
{
public:
    explicit Field(std::string_view text = {}) : Control(ControlKind::Field), text_(text) {}
    std::string Text() const override { return text_; }
    void SetText(std::string_view text) override { text_ = text; }
    bool operator==(std::string_view text) const { return text_ == text; }

private:
    std::string text_;
};

// A text line ("lbl..." and the notice lines), with its text colour.
class Label : public Control
{
public:
    explicit Label(std::string_view text = {}, bool visible = true)
        : Control(ControlKind::Label, visible), text_(text)
    {
    }
    std::string Text() const override { return text_; }
    void SetText(std::string_view text) override { text_ = text; }
    Rgb Colour() const { return colour_; }
    void SetColour(Rgb colour) { colour_ = colour; }

private:
    std::string text_;
    Rgb colour_ = kBlack;
};

// A push button; Text() is its caption.
class Button : public Control
{
public:
    explicit Button(std::string_view caption = {}, bool visible = true)
        : Control(ControlKind::Button, visible), caption_(caption)
    {
    }
    std::string Text() const override { return caption_; }
    void SetText(std::string_view caption) override { caption_ = caption; }

private:
    std::string caption_;
};

// A menu item; Text() is its caption, access-key "&" included ("&Disable Scheduler"). Its
// shortcut is written as the menus show it ("F2", "Ctrl+E", "Del"; "" for none), so a view can
// hand it to its toolkit unchanged.
class MenuItem : public Control
{
public:
    explicit MenuItem(std::string_view caption = {}, std::string_view shortcut = {})
        : Control(ControlKind::MenuItem), caption_(caption), shortcut_(shortcut)
    {
    }
    std::string Text() const override { return caption_; }
    void SetText(std::string_view caption) override { caption_ = caption; }
    bool Checked() const { return checked_; }
    void SetChecked(bool checked) { checked_ = checked; }
    const std::string& Shortcut() const { return shortcut_; }
    void SetShortcut(std::string_view shortcut) { shortcut_ = shortcut; }

private:
    std::string caption_;
    std::string shortcut_;
    bool checked_ = false;
};

// A check box or an option button: Text() is "1" when ticked, "0" when clear, as scripts set
// it; the caption is separate.
class Toggle : public Control
{
public:
    std::string Text() const override { return checked_ ? "1" : "0"; }
    // "1" ticks, anything else clears.
    void SetText(std::string_view text) override { checked_ = text == "1"; }
    bool Checked() const { return checked_; }
    void SetChecked(bool checked) { checked_ = checked; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string_view caption) { caption_ = caption; }

protected:
    Toggle(ControlKind kind, std::string_view caption) : Control(kind), caption_(caption) {}

private:
    std::string caption_;
    bool checked_ = false;
};

class CheckBox : public Toggle
{
public:
    explicit CheckBox(std::string_view caption = {}) : Toggle(ControlKind::CheckBox, caption) {}
};

class OptionButton : public Toggle
{
public:
    explicit OptionButton(std::string_view caption = {})
        : Toggle(ControlKind::OptionButton, caption)
    {
    }
};

// An entry box ("txt...", "Text1"). A refused entry may be shown red.
class EntryBox : public Control
{
public:
    explicit EntryBox(std::string_view text = {}) : Control(ControlKind::EntryBox), text_(text) {}
    std::string Text() const override { return text_; }
    void SetText(std::string_view text) override { text_ = text; }
    Rgb BackColour() const { return back_colour_; }
    void SetBackColour(Rgb colour) { back_colour_ = colour; }
    Rgb TextColour() const { return text_colour_; }
    void SetTextColour(Rgb colour) { text_colour_ = colour; }
    // What the box says of itself when the mouse rests on it; "" for nothing.
    const std::string& ToolTip() const { return tool_tip_; }
    void SetToolTip(std::string_view tip) { tool_tip_ = tip; }
    // A read-only box shows its text (which can be selected and copied) but takes no typing.
    bool ReadOnly() const { return read_only_; }
    void SetReadOnly(bool read_only) { read_only_ = read_only; }
    // The most characters the user may type (0: no limit). Text set by the program is not cut.
    std::size_t MaxLength() const { return max_length_; }
    void SetMaxLength(std::size_t max_length) { max_length_ = max_length; }

private:
    std::string text_;
    Rgb back_colour_{255, 255, 255};
    Rgb text_colour_ = kBlack;
    std::string tool_tip_;
    bool read_only_ = false;
    std::size_t max_length_ = 0;
};

// A multi-select list. Line i (from 0) stands for item i + 1 wherever a list maps lines to
// numbered records, so the lines are kept exactly in the order they were added.
class ListBox : public Control
{
public:
    ListBox() : Control(ControlKind::List) {}

    // The lines joined with "\n"; SetText replaces the lines by the text split at "\n".
    std::string Text() const override;
    void SetText(std::string_view text) override;

    const std::vector<std::string>& Lines() const { return lines_; }
    int Count() const { return static_cast<int>(lines_.size()); }
    void Clear();
    void AddLine(std::string_view line);
    // Replaces all lines; clears the selection and the current line.
    void SetLines(std::vector<std::string> lines);

    bool Selected(int index) const;
    // Out-of-range indexes are ignored.
    void SetSelected(int index, bool selected);
    void ClearSelection();
    // Indexes of the selected lines, rising.
    std::vector<int> SelectedIndexes() const;

    // The line with the focus, -1 when none.
    int Current() const { return current_; }
    // Out of range sets none (-1).
    void SetCurrent(int index);

    // The keys the list passes to its window's commands: the command (a button of the same
    // window) that Enter or Delete in the list clicks; nullptr where the key does nothing.
    enum class Key { Enter, Delete };
    const Control* KeyCommand(Key key) const
    {
        return key == Key::Enter ? enter_command_ : delete_command_;
    }
    void SetKeyCommand(Key key, const Control* command)
    {
        (key == Key::Enter ? enter_command_ : delete_command_) = command;
    }

private:
    std::vector<std::string> lines_;
    std::vector<bool> selected_;
    int current_ = -1;
    const Control* enter_command_ = nullptr;
    const Control* delete_command_ = nullptr;
};

// One of the Jobs window's timers, seen by its name: enabled while the timer runs, its text
// the period in milliseconds. It only mirrors the timer that its owner binds to it; scripts
// and views read it, the engine starts and stops the timer itself.
class TimerControl : public Control
{
public:
    TimerControl() : Control(ControlKind::Timer, false) {}
    void Bind(const Timer* timer) { timer_ = timer; }
    bool Enabled() const override { return timer_ != nullptr && timer_->Active(); }
    void SetEnabled(bool) override {}
    std::string Text() const override;
    void SetText(std::string_view) override {}

private:
    const Timer* timer_ = nullptr;
};

// A date picker: a day from an earliest date on, shown and set as "dd MMMM yyyy" ("05 March
// 2010"). The program sets it freely (a day before the earliest is raised to it); the user
// picks only days the picker offers.
class DatePicker : public Control
{
public:
    DatePicker() : Control(ControlKind::DatePicker) {}
    std::string Text() const override { return FormatDate(value_); }
    // A text that is no date changes nothing.
    void SetText(std::string_view text) override;

    const Date& Value() const { return value_; }
    void SetValue(const Date& date) { value_ = date < minimum_ ? minimum_ : date; }
    const Date& Minimum() const { return minimum_; }
    // Raises the value to the new earliest day where it lies before it.
    void SetMinimum(const Date& date);
    // A day as the user picks it: false, and nothing changed, for a text that is no date or a
    // day before the earliest.
    bool Pick(std::string_view text);

private:
    Date value_{2000, 1, 1};
    Date minimum_{1753, 1, 1};
};

// A time picker: a time of day to the second, shown and set as "HH:mm:ss", 24-hour.
class TimePicker : public Control
{
public:
    TimePicker() : Control(ControlKind::TimePicker) {}
    std::string Text() const override { return FormatTime(value_); }
    // A text that is no time changes nothing.
    void SetText(std::string_view text) override;

    TimeOfDay Value() const { return value_; }
    void SetValue(TimeOfDay time) { value_ = time; }
    // False, and nothing changed, for a text that is no time of day.
    bool Pick(std::string_view text);

private:
    TimeOfDay value_;
};

} // namespace tessaril
