// The notice lines and the banner that several scheduler sections share.
#pragma once

#include <string_view>

namespace tessaril {

class MainWindows;

// Hides Label3 and Label4 on all three main windows and empties them (Jobs window first, then
// Jingles, then Heavy Rotation; for each, hide both, then empty both). Ends any cue wait, job
// or insert, as a side effect.
void ClearRunningNotices(MainWindows& windows);

// The banner lbltimer of all three windows (Jobs, then Heavy Rotation, then Jingles) shown with
// the text; "" hides all three again.
void ShowTimerBanner(MainWindows& windows, std::string_view text);

} // namespace tessaril
