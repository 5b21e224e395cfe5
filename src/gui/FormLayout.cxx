/*
 * Builds the pieces of a dialog's form: each helper creates a widget under the given parent, which
 * owns it, and places it in twips. Check boxes, option buttons and entry boxes come back unbound,
 * for the caller to bind. A group frame is bound here, so its caption stays empty until the
 * bindings are first refreshed.
 */
#include "gui/FormLayout.hxx"

#include "gui/Twips.hxx"
#include "windowstate/Controls.hxx"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <qdrawutil.h>

#include <optional>
#include <string>

namespace tessaril::gui
{

namespace
{

// Where the caption starts on the frame's top edge, and the blank either side of it.
constexpr double kCaptionLeft = 90;
// In pixels, unlike kCaptionLeft, which goes through Px().
constexpr int kCaptionPadding = 1;

class CaptionBinding final : public Binding
{
public:
    // Keeps a reference and a plain pointer, so the control and the frame must outlive the last
    // Refresh().
    CaptionBinding(const Control& control, GroupFrame* frame) : control_(control), frame_(frame) {}
    void Refresh() override
    {
        const std::string text = control_.Text();
        // shown_ starts without a value, so the first call sets even an empty caption.
        if (shown_ && *shown_ == text)
            return;
        shown_ = text;
        frame_->SetCaption(QString::fromStdString(text));
    }

private:
    const Control& control_;
    GroupFrame* frame_;
    std::optional<std::string> shown_;
};

} // namespace

GroupFrame::GroupFrame(QWidget* parent) : QWidget(parent) {}

void GroupFrame::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void GroupFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    // The line runs through the middle of the caption, which blanks it out where it stands.
    const int line = metrics.height() / 2;
    qDrawShadeRect(&painter, 0, line, width(), height() - line, palette(), true, 1);
    // Without a caption the top line stays unbroken.
    if (caption_.isEmpty())
        return;
    const int left = Px(kCaptionLeft);
    const QRect text(left + kCaptionPadding, 0, metrics.horizontalAdvance(caption_),
                     metrics.height());
    // Must come after the line and before the text. With left at 6 and a text 40 wide, the text
    // covers pixels 7 to 46 and the blank 6 to 47.
    painter.fillRect(text.adjusted(-kCaptionPadding, 0, kCaptionPadding, 0),
                     palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption_);
}

GroupFrame* AddGroupFrame(QWidget* parent, Twips at, WindowBindings& bindings,
                          const Control& caption)
{
    auto* frame = new GroupFrame(parent);
    Place(frame, at);
    bindings.Add(std::make_unique<CaptionBinding>(caption, frame));
    return frame;
}

QCheckBox* AddCheckBox(QWidget* parent, Twips at)
{
    auto* box = new QCheckBox(parent);
    Place(box, at);
    return box;
}

QRadioButton* AddOptionButton(QWidget* parent, Twips at)
{
    auto* option = new QRadioButton(parent);
    Place(option, at);
    return option;
}

QLineEdit* AddEntry(QWidget* parent, Twips at)
{
    auto* entry = new QLineEdit(parent);
    Place(entry, at);
    return entry;
}

} // namespace tessaril::gui
