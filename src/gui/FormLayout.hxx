// The pieces the dialogs' forms are built of, placed in twips as the rest of the windows: a
// group frame (an etched line around its controls, the group's caption on the top edge, as
// the status frame of the main windows has it), check boxes, option buttons and entry boxes.
#pragma once

#include "gui/Bindings.hxx"
#include "gui/Layout.hxx"

#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace tessaril::gui
{

// The measures the forms share, in twips: the margin around a form, a row of check boxes,
// the heights of a check box, a text line and an entry box, and a form's closing buttons.
inline constexpr double kFormMargin = 120;
inline constexpr double kFormRow = 300;
inline constexpr double kFormBoxHeight = 255;
inline constexpr double kFormLineHeight = 240;
inline constexpr double kFormEntryHeight = 300;
inline constexpr double kFormButtonWidth = 1200;
inline constexpr double kFormButtonHeight = 390;
// Controls inside a frame are placed relative to its top left corner; the first row of
// controls goes at kGroupFirstRow, clear of the caption.
inline constexpr double kGroupFirstRow = 285;
// The frame's inner margin at the left and right.
inline constexpr double kGroupInset = 105;

class GroupFrame final : public QWidget
{
public:
    explicit GroupFrame(QWidget* parent);
    void SetCaption(const QString& caption);
    const QString& Caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

// A frame at its place, its caption the text of a label control.
GroupFrame* AddGroupFrame(QWidget* parent, Twips at, WindowBindings& bindings,
                          const Control& caption);
QCheckBox* AddCheckBox(QWidget* parent, Twips at);
QRadioButton* AddOptionButton(QWidget* parent, Twips at);
QLineEdit* AddEntry(QWidget* parent, Twips at);

} // namespace tessaril::gui
