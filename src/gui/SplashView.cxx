/*
 * Lays out the startup window once, in the constructor, and binds its list and labels to the
 * splash state, so that a refresh carries new text into them. The progress bar is not bound:
 * Repaint takes its width from the state and sets it by hand. Show goes through Repaint before the
 * window appears. The width and line count remembered from the last call let Repaint force
 * painting only when one of them has changed.
 */
#include "gui/SplashView.hxx"

#include "gui/Layout.hxx"
#include "gui/ProgramIcon.hxx"
#include "gui/Twips.hxx"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace tessaril::gui
{

namespace
{

constexpr double kFrameLeft = 60;
constexpr double kFrameTop = 1695;
constexpr double kColumnLeft = 6120;
constexpr double kColumnWidth = 2280;

const QColor kRed(192, 0, 0);
const QColor kDarkRed(128, 0, 0);
const QColor kYellow(255, 255, 0);

void Paint(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// A plain child widget paints no background of its own, so without the auto-fill the colour set
// here would not show.
void Fill(QWidget* widget, const QColor& colour)
{
    widget->setAutoFillBackground(true);
    Paint(widget, QPalette::Window, colour);
}

QLabel* Text(QWidget* parent, Twips at, const QFont& font, const QColor& colour,
             Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    QLabel* label = AddLabel(parent, at, font, align);
    Paint(label, QPalette::WindowText, colour);
    return label;
}

} // namespace

// FollowGeometry is not called here, so the base neither places nor sizes this window: the fixed
// size set at the end and the move in Show stand.
SplashView::SplashView(SplashState& s, EventSink& sink)
    : WindowView(s, sink, new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)),
      state_(s)
{
    QWidget* window = Window();
    window->setWindowTitle(QStringLiteral("Tessaril"));
    window->setWindowIcon(ProgramIcon());
    window->setFont(BaseFont());
    Fill(window, kRed);
    WindowBindings& b = Bindings();

    list_ = new QListWidget(window);
    list_->setToolTip(QStringLiteral("Actions taken by Tessaril during load"));
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    QPalette colours = list_->palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Text, kYellow);
    list_->setPalette(colours);
    Place(list_, {0, 0, 6000, 1425});
    b.List(s.List1, list_);

    const auto design = WindowBindings::Colour::Design;
    b.Label(s.caption,
            Text(window, {kColumnLeft, 60, kColumnWidth, 300}, DesignFont("Arial", 11, true),
                 Qt::white),
            design);
    b.Label(
        s.version,
        Text(window, {kColumnLeft, 360, kColumnWidth, 720}, DesignFont("Arial", 30, true), kYellow),
        design);
    b.Label(s.labelver,
            Text(window, {kColumnLeft, 1110, kColumnWidth, 240}, DesignFont("Arial", 8.25, true),
                 Qt::white),
            design);
    b.Label(s.labelreldate,
            Text(window, {kColumnLeft, 1350, kColumnWidth, 240}, DesignFont("Arial", 8.25, true),
                 Qt::white),
            design);

    auto* frame = new QWidget(window);
    Fill(frame, Qt::black);
    Place(frame, {kFrameLeft, kFrameTop, SplashState::kFrameWidth, SplashState::kFrameHeight});
    // A child of the frame, so its place is counted from the frame's corner; it gets its geometry
    // only at the first Repaint.
    bar_ = new QWidget(frame);
    Fill(bar_, kYellow);

    // The title picture: the program's name over its line.
    auto* picture = new QWidget(window);
    Fill(picture, kDarkRed);
    Place(picture, {kFrameLeft, 2220, SplashState::kFrameWidth, 1830});
    Text(picture, {0, 120, SplashState::kFrameWidth, 1050}, DesignFont("Arial", 44, true),
         Qt::white, Qt::AlignCenter)
        ->setText(QStringLiteral("TESSARIL"));
    b.Label(s.subcaption,
            Text(picture, {0, 1170, SplashState::kFrameWidth, 450}, DesignFont("Arial", 14, true),
                 kYellow, Qt::AlignCenter),
            design);

    window->setFixedSize(PxSize(s.geometry.width, s.geometry.height));
}

void SplashView::Show()
{
    // Centred on the screen, as the window's design places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centre less half the window gives the top left corner: in a 1920 by 1040 area at 0, 0
        // the centre is 959, 519, and a 560 by 280 window goes to 680, 380.
        Window()->move(area.center() - Window()->rect().center());
    }
    // Before show, so that the window comes up with its text and bar in place; while it is hidden,
    // Repaint forces no painting.
    Repaint();
    Window()->show();
    Window()->raise();
}

void SplashView::Repaint()
{
    // The bindings go first: the list must hold its new lines before it is counted and scrolled to
    // the last one.
    Refresh();
    const int pixels = Px(state_.picfill.Width());
    // The bar's place in its frame.
    const double left = SplashState::kBarLeft - kFrameLeft;
    const double top = SplashState::kBarTop - kFrameTop;
    const int lines = state_.List1.Count();
    // The remembered width starts at -1, so the first call places the bar even at width 0, where
    // it stays hidden.
    if (pixels != bar_pixels_) {
        bar_pixels_ = pixels;
        const QRect at = PxRect(left, top, 0, SplashState::kBarHeight);
        bar_->setGeometry(at.x(), at.y(), pixels, at.height());
        bar_->setVisible(pixels > 0);
        // When lines were added too, the whole window is painted further down, bar included, so
        // the frame is painted here only if the bar alone moved.
        if (Window()->isVisible() && lines == lines_)
            bar_->parentWidget()->repaint();
    }
    if (lines != lines_) {
        lines_ = lines;
        list_->scrollToBottom();
        if (Window()->isVisible())
            Window()->repaint();
    }
}

} // namespace tessaril::gui
