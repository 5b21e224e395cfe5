// The configuration window ("tessarilcfg"): the Logging and Startup groups side by side, the
// Miscellaneous group under them, the version line, and "&Cancel" and "Sa&ve". Modal over the
// main window it was opened from while its model is open.
#pragma once

#include "gui/DialogView.hxx"
#include "windows/ConfigWindow.hxx"

namespace tessaril::gui
{

class ConfigWindowView final : public DialogView
{
public:
    ConfigWindowView(ConfigWindow& config, EventSink& sink, QWidget* owner);
};

} // namespace tessaril::gui
