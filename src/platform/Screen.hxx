// The screen the windows are placed on, its size in twips (1/1440 inch) as the platform gives
// it: the Qt adapter converts from the primary screen's logical size, tests use FixedScreen.
// User-interface thread only.
#pragma once

namespace tessaril
{

struct ScreenSize {
    double width = 0;
    double height = 0;
};

class Screen
{
public:
    virtual ~Screen() = default;
    virtual ScreenSize SizeTwips() = 0;
};

// A screen of a set size: 1920 x 1080 pixels at 15 twips a pixel unless told otherwise.
class FixedScreen final : public Screen
{
public:
    FixedScreen() = default;
    explicit FixedScreen(ScreenSize size) : size_(size) {}
    ScreenSize SizeTwips() override { return size_; }

private:
    ScreenSize size_{1920 * 15, 1080 * 15};
};

} // namespace tessaril
