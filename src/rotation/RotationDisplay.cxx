/*
 * Fetches a list's display lines afresh and sets them in one call; the two wrappers pair each list
 * with its window.
 */
#include "rotation/RotationDisplay.hxx"

namespace tessaril
{

void RefreshList(Store& store, const RotationList& list, RotationWindowState& window)
{
    window.List1.SetLines(DisplayLines(store, list));
}

void RefreshJingleList(Store& store, MainWindows& windows)
{
    RefreshList(store, kJingleList, windows.jingles);
}

void RefreshSongList(Store& store, MainWindows& windows)
{
    RefreshList(store, kSongList, windows.hvr);
}

} // namespace tessaril
