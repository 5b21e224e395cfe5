// The item commands of the Jingles and Heavy Rotation windows: Add (several files at once),
// Edit (through the edit-file window), Delete selected (after a question naming the lines) and
// Save interval (within the list's range, never equal to the other list's interval). Each
// command works on the window of its list; the texts differ by window only.
//
// Nothing here waits or processes events between its steps, so the scheduler never sees a list
// half changed. User-interface thread only.
#pragma once

#include "platform/Dialogs.hxx"
#include "rotation/NextItem.hxx"
#include "store/Store.hxx"
#include "windows/EditFileWindow.hxx"
#include "windows/MediaDialogs.hxx"
#include "windowstate/MainWindows.hxx"

namespace tessaril
{

class RotationCommands
{
public:
    RotationCommands(Store& store, Dialogs& dialogs, MainWindows& windows, NextItem& next_item,
                     EditFileWindow& edit_file);

    // Appends the files chosen, in the dialog's order, and restarts the list's countdown.
    void Add(RotationKind kind);
    // Opens the edit-file window for the list's current line.
    void Edit(RotationKind kind);
    // Deletes the selected lines' items, from the bottom up so that every position still to
    // be deleted keeps its meaning. Neither the countdown nor the next item changes.
    void DeleteSelected(RotationKind kind);
    // Stores the minutes typed as the list's interval (in seconds) and restarts its countdown.
    void SaveInterval(RotationKind kind);

    // The song and playlist dialogs shared with the other windows; until this is called the
    // window has its own, for MP3 files.
    void UseMediaDialogs(MediaDialogs& media) { media_ = &media; }

private:
    void Refresh(RotationKind kind);
    void ApplyInterval(RotationKind kind);

    Store& store_;
    Dialogs& dialogs_;
    MainWindows& windows_;
    NextItem& next_item_;
    EditFileWindow& edit_file_;
    MediaDialogs own_media_{dialogs_};
    MediaDialogs* media_ = &own_media_;
};

} // namespace tessaril
