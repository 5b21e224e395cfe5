// The startup window ("splash"): the list of what startup does, the progress bar, and the
// version labels. Sizes in twips.
#pragma once

#include "windowstate/WindowState.hxx"

#include <string>

namespace tessaril
{

// The yellow bar inside its black frame: Text() is its width in whole twips.
class ProgressBar : public Control
{
public:
    ProgressBar() : Control(ControlKind::Label) {}
    std::string Text() const override { return std::to_string(width_); }
    // A whole number of twips; anything else sets 0.
    void SetText(std::string_view text) override;
    int Width() const { return width_; }
    void SetWidth(int twips) { width_ = twips; }

private:
    int width_ = 0;
};

class SplashState : public WindowState
{
public:
    // Where the bar sits in its frame, and how wide it grows at 100 %.
    static constexpr int kBarLeft = 105;
    static constexpr int kBarTop = 1725;
    static constexpr int kBarHeight = 330;
    static constexpr int kBarFullWidth = 8280;
    static constexpr int kFrameWidth = 8340;
    static constexpr int kFrameHeight = 390;

    SplashState();

    // What startup has done, one line a step.
    ListBox List1;
    // The bar (picfill) and its frame (picblk).
    ProgressBar picfill;
    Label picblk;
    // The big version label, and the two labels set from it at startup.
    Label version;
    Label labelver{"Version :"};
    Label labelreldate{"Released on :"};
    Label caption{"Tessaril 2 Startup"};
    Label subcaption{"Radio Automation Software"};

    WindowGeometry geometry{0, 0, 8460, 4140, false};
};

} // namespace tessaril
