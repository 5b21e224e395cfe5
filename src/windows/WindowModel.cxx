/*
 * Supplies the answers a window gives for events it does not override: each one is refused, except
 * a move or resize, which is accepted with geometry left untouched.
 */
#include "windows/WindowModel.hxx"

namespace tessaril
{

bool WindowModel::Click(Control&)
{
    return false;
}

bool WindowModel::Close()
{
    return false;
}

bool WindowModel::SelectionChanged(ListBox&)
{
    return false;
}

bool WindowModel::DoubleClick(Control&, int)
{
    return false;
}

bool WindowModel::TextChanged(EntryBox&)
{
    return false;
}

RouteResult WindowModel::Pick(Control&, std::string_view)
{
    return RouteResult::NotHandled;
}

bool WindowModel::Placed()
{
    return true;
}

bool WindowModel::Maximize(bool)
{
    return false;
}

} // namespace tessaril
