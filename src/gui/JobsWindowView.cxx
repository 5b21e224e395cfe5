#include "gui/JobsWindowView.hxx"

namespace tessaril::gui
{

JobsWindowView::JobsWindowView(JobsWindowState& s, EventSink& sink)
    : MainWindowView(s, sink, "Tessaril [Jobs]", s.lblnextjob, s.lbljobdatetime)
{
    AddCommand(s.Command1, {6660, 2115, 4020, 510});
    AddCommand(s.Command7, {6660, 2715, 1335, 390});
    AddCommand(s.Command2, {8115, 2715, 2565, 390});
    AddCommand(s.Command6, {8115, 3180, 2565, 390});
    AddCommand(s.Command12, {8115, 3645, 2565, 390});

    AddMenu("&File", {&s.new_item, &s.edit_item, &s.delete_item, nullptr, &s.export_item,
                      &s.import_item, nullptr, &s.configure_item, nullptr, &s.quit_item});
    AddMenu("&Window", {&s.about_item, &s.quicklists_item, &s.mnuviewlog, nullptr, &s.refresh_item,
                        nullptr, &s.minimize_item});
}

} // namespace tessaril::gui
