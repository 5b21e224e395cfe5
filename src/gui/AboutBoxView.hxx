// The About box ("about"): the program's icon, name, version, release date, description and
// credits, and OK. Modal over the Jobs window while its model is open.
#pragma once

#include "gui/DialogView.hxx"
#include "windows/AboutBox.hxx"

namespace tessaril::gui
{

class AboutBoxView final : public DialogView
{
public:
    AboutBoxView(AboutBox& about, EventSink& sink, QWidget* owner);
};

} // namespace tessaril::gui
