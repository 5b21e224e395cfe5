/*
 * Keeps a window's controls in a list of name and pointer pairs, filled by Register and searched
 * in order by Find.
 */
#include "windowstate/WindowState.hxx"

#include "base/Text.hxx"

namespace tessaril
{

Control* WindowState::Find(std::string_view name) const
{
    // Names are tried across the whole list before any caption, so a caption cannot hide a
    // registered name. Among equal names the first registered wins.
    for (const auto& [control_name, control] : controls_)
        if (EqualsIgnoreCase(control_name, name))
            return control;
    for (const auto& entry : controls_) {
        Control* control = entry.second;
        const ControlKind kind = control->Kind();
        if ((kind == ControlKind::Button || kind == ControlKind::MenuItem) &&
            control->Text() == name)
            return control;
        // A box's Text() is its state; what the window shows beside it is its caption.
        if ((kind == ControlKind::CheckBox || kind == ControlKind::OptionButton) &&
            static_cast<const Toggle*>(control)->Caption() == name)
            return control;
    }
    return nullptr;
}

std::vector<std::string_view> WindowState::Names() const
{
    std::vector<std::string_view> names;
    names.reserve(controls_.size());
    for (const auto& entry : controls_)
        names.push_back(entry.first);
    return names;
}

void WindowState::Register(std::string_view name, Control& control)
{
    // The name is copied but the control is not, so it must live as long as this window.
    controls_.emplace_back(name, &control);
}

} // namespace tessaril
