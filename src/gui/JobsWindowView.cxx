#include "gui/JobsWindowView.hxx"

namespace tessaril::gui
{

JobsWindowView::JobsWindowView(JobsWindowState& s, EventSink& sink)
    : MainWindowView(s, sink, s.lblnextjob, s.lbljobdatetime)
{
    // The job commands stand where the window's state places them.
    for (const Control* command :
         {&s.Command1, &s.Command7, &s.Command2, &s.Command6, &s.Command12})
        AddCommand(*command, {});
}

} // namespace tessaril::gui
