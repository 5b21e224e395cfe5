/*
 * Sets the notices and banner on the three main windows, with Label4's text itself serving as the
 * cue-wait state.
 */
#include "engine/Notices.hxx"

#include "windowstate/MainWindows.hxx"

namespace tessaril {

void ClearRunningNotices(MainWindows& windows)
{
    for (MainWindowState* w : windows.Main()) {
        w->Label3.SetVisible(false);
        w->Label4.SetVisible(false);
        w->Label3.SetText("");
        // Hiding alone would not end a wait: the check below compares text, not visibility.
        w->Label4.SetText("");
    }
}

bool InsertCueWaitUnderWay(const MainWindows& windows)
{
    // A job's own wait, held in the Jobs window's Label4, does not count here.
    return windows.jingles.Label4.Text() == kCueWaitText ||
           windows.hvr.Label4.Text() == kCueWaitText;
}

void ShowTimerBanner(MainWindows& windows, std::string_view text)
{
    const bool show = !text.empty();
    // The casts give the braced list one element type, which its deduction needs.
    for (MainWindowState* w : {static_cast<MainWindowState*>(&windows.jobs),
                               static_cast<MainWindowState*>(&windows.hvr),
                               static_cast<MainWindowState*>(&windows.jingles)}) {
        w->lbltimer.SetVisible(show);
        w->lbltimer.SetText(text);
    }
}

} // namespace tessaril
