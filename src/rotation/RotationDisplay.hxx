// Rebuilding the list a rotation window shows (its List1) from the store: line P stands for
// item P + 1. Called after every change of a list, when a window loads and by Refresh.
#pragma once

#include "store/RotationList.hxx"
#include "store/Store.hxx"
#include "windowstate/MainWindows.hxx"

namespace tessaril
{

void RefreshList(Store& store, const RotationList& list, RotationWindowState& window);
void RefreshJingleList(Store& store, MainWindows& windows);
void RefreshSongList(Store& store, MainWindows& windows);

} // namespace tessaril
