// The edit-file window ("editjnghvr"): a small modal window that replaces the file of one
// jingle or heavy-rotation song. The calling window sets its caption, its two lines, the item's
// number (no) and the list it belongs to (jnghvr, "jng" or "hvr") and opens it; Save writes the
// new path as that item and rebuilds the list's window, Cancel closes it with nothing written.
// However it closes, its place is stored for the next edit.
// User-interface thread only.
#pragma once

#include "platform/Dialogs.hxx"
#include "store/Store.hxx"
#include "windows/MediaDialogs.hxx"
#include "windows/WindowModel.hxx"
#include "windowstate/MainWindows.hxx"

namespace tessaril
{

// The file dialogs of the rotation windows' items offer MP3 files first.
const FileFilter& Mp3FileFilter();

class EditFileWindow final : public WindowModel
{
public:
    static constexpr double kWidth = 8955;
    static constexpr double kHeight = 1935;

    EditFileWindow(Store& store, Dialogs& dialogs, MainWindows& windows);

    // The window's title, set by the caller.
    Field caption;
    // "Current filename for Jingle N :", the item's present path (read-only), "New filename for
    // Jingle N :" and the new path.
    Label Label1;
    EntryBox Text1;
    Label Label2;
    EntryBox Text2;
    Button Command1{"&Browse"};
    Button Command2{"&Save"};
    Button Command3{"&Cancel"};
    // The item's number, and the list it belongs to: "jng" or "hvr".
    Field no;
    Field jnghvr;

    // Opens the window for item n of the caller's list, over the caller unless a place of its
    // own is stored.
    void Open(RotationWindowState& caller, long long n);
    // Empties the caption, both lines, both boxes and both fields.
    void ClearEditFileWindow();

    bool Click(Control& control) override;
    // The new path is marked while it names a file that is not there (MarkMissingFile).
    bool TextChanged(EntryBox& box) override;
    bool Close() override;
    // Its border is fixed: only its place changes.
    bool Placed() override;

    // The song and playlist dialogs shared with the other windows; until this is called the
    // window has its own, for MP3 files.
    void UseMediaDialogs(MediaDialogs& media) { media_ = &media; }

private:
    void Browse();
    void Save();
    void CloseWindow();

    Store& store_;
    Dialogs& dialogs_;
    MainWindows& windows_;
    MediaDialogs own_media_{dialogs_};
    MediaDialogs* media_ = &own_media_;
};

} // namespace tessaril
