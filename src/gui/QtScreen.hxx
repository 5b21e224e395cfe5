// The screen of the windowed program: the primary screen's available area (without panels and
// task bars), in twips at its logical dots per inch. GUI thread only.
#pragma once

#include "platform/Screen.hxx"

namespace tessaril
{

class QtScreen final : public Screen
{
public:
    ScreenSize SizeTwips() override;
};

} // namespace tessaril
