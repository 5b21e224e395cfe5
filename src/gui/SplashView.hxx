// The startup window ("splash"): a red window without a frame, centred on the screen and kept
// out of the task bar, with the list of what startup does, the yellow progress bar in its black
// frame, the version labels and the program's title picture. Repaint() draws it at once, as
// startup asks at each step of the bar.
#pragma once

#include "gui/WindowView.hxx"
#include "windowstate/SplashState.hxx"

class QListWidget;

namespace tessaril::gui
{

class SplashView final : public WindowView
{
public:
    SplashView(SplashState& state, EventSink& sink);

    void Show() override;
    // Refreshes and paints now, without waiting for the event loop.
    void Repaint();

private:
    SplashState& state_;
    QWidget* bar_;
    QListWidget* list_;
    int bar_pixels_ = -1;
    int lines_ = -1;
};

} // namespace tessaril::gui
