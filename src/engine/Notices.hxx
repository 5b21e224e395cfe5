// The notice lines and the banner that several scheduler sections share.
#pragma once

#include <string_view>

namespace tessaril {

class MainWindows;

// Label4 of a window while its job or insert waits for the song on air to end.
inline constexpr std::string_view kCueWaitText = "Waiting for the song on air to finish...";

// Hides Label3 and Label4 on all three main windows and empties them (Jobs window first, then
// Jingles, then Heavy Rotation; for each, hide both, then empty both). Ends any cue wait, job
// or insert, as a side effect.
void ClearRunningNotices(MainWindows& windows);

// True while a jingle or HVR song waits for the song on air to end: its wait compares the
// now-playing line with the one saved in lbltitle when the wait began.
bool InsertCueWaitUnderWay(const MainWindows& windows);

// The banner lbltimer of all three windows (Jobs, then Heavy Rotation, then Jingles) shown with
// the text; "" hides all three again.
void ShowTimerBanner(MainWindows& windows, std::string_view text);

} // namespace tessaril
