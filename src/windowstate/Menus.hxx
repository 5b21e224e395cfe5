// A window's menu bar as the program lays it out: each menu's caption (access key "&"
// included) and its items in order, a separator where an item is nullptr. The items are the
// window's own MenuItem controls, so a view shows their captions, shortcuts and states and
// forwards their clicks by name.
#pragma once

#include "windowstate/Controls.hxx"

#include <string>
#include <vector>

namespace tessaril
{

struct Menu {
    std::string caption;
    std::vector<MenuItem*> items;
};

} // namespace tessaril
