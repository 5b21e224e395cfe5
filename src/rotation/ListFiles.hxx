// The store side of list files: a rotation list replaced by the items of a list file, extended
// by them, or saved to one, and the File menu commands that ask for the file first.
//
// Replacing and appending read the whole file before the list is touched, and write the items
// in one store transaction: a file that is missing, refused or unreadable leaves the list as it
// was, and a crash in the middle leaves the list as before or as after, never half loaded.
// They leave lastone and the next-item field alone, and after a file was read they rebuild the
// window's list and restart the list's countdown. Saving changes nothing in the store.
// Nothing here reports a result or shows a message, except the menu commands' own boxes.
// User-interface thread only.
#pragma once

#include "platform/Dialogs.hxx"
#include "rotation/NextItem.hxx"
#include "store/RotationList.hxx"
#include "store/Store.hxx"
#include "windowstate/MainWindows.hxx"

#include <string>

namespace tessaril
{

class ListFiles
{
public:
    ListFiles(Store& store, Dialogs& dialogs, MainWindows& windows, NextItem& next_item);

    void LoadJingleList(const std::string& path);
    void AddJingleList(const std::string& path);
    void SaveJingleList(const std::string& path);
    void LoadSongList(const std::string& path);
    void AddSongList(const std::string& path);
    void SaveSongList(const std::string& path);

    // The File menu of each rotation window: "&Load ... list", "Add &... list" and
    // "&Save ... list". A cancelled dialog changes nothing; saving an empty list is refused
    // with a message before any dialog is shown.
    void ChooseAndLoadList(RotationKind kind);
    void ChooseAndAddList(RotationKind kind);
    void ChooseAndSaveList(RotationKind kind);

private:
    // False when the file gave no list; the list is then unchanged.
    bool ReadInto(RotationKind kind, const std::string& path, bool replace);
    void Load(RotationKind kind, const std::string& path, bool replace);
    void Save(RotationKind kind, const std::string& path);
    std::string ChooseListFile(RotationKind kind, FileMode mode, const std::string& title);

    Store& store_;
    Dialogs& dialogs_;
    MainWindows& windows_;
    NextItem& next_item_;
};

} // namespace tessaril
