#include "windows/EditFileWindow.hxx"

#include "base/Text.hxx"
#include "platform/FileSystem.hxx"
#include "rotation/RotationDisplay.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationList.hxx"
#include "windows/FullPath.hxx"
#include "windows/WindowPlacement.hxx"

#include <initializer_list>
#include <string>

namespace tessaril
{

namespace
{

constexpr Root kLm = Root::LocalMachine;

} // namespace

const FileFilter& Mp3FileFilter()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const FileFilter filter{{"MP3 Files (*.mp3)", "*.mp3"}, {"All Files (*.*)", "*.*"}};
    return filter;
}

EditFileWindow::EditFileWindow(Store& store, Dialogs& dialogs, MainWindows& windows)
    : WindowModel("editjnghvr"), store_(store), dialogs_(dialogs), windows_(windows)
{
    Text1.SetReadOnly(true);
    geometry.width = kWidth;
    geometry.height = kHeight;
    Register("caption", caption);
    Register("Label1", Label1);
    Register("Text1", Text1);
    Register("Label2", Label2);
    Register("Text2", Text2);
    Register("Command1", Command1);
    Register("Command2", Command2);
    Register("Command3", Command3);
    Register("no", no);
    Register("jnghvr", jnghvr);
}

void EditFileWindow::ClearEditFileWindow()
{
    for (Control* control :
         std::initializer_list<Control*>{&caption, &Label1, &Text1, &Label2, &Text2, &no, &jnghvr})
        control->SetText("");
    MarkMissingFile(Text1);
    MarkMissingFile(Text2);
}

void EditFileWindow::Open(RotationWindowState& caller, long long n)
{
    ClearEditFileWindow();

    const WindowGeometry& over = caller.geometry;
    geometry.width = kWidth;
    geometry.height = kHeight;
    geometry.maximized = false;
    geometry.top = ReadStoredTwips(store_, keys::window_position::kTopJngHVR,
                                   over.top + (over.height - kHeight) / 2);
    geometry.left = ReadStoredTwips(store_, keys::window_position::kLeftJngHVR,
                                    over.left + (over.width - kWidth) / 2);

    const bool jingles = caller.Kind() == RotationKind::Jingles;
    const std::string item = jingles ? "Jingle " : "Heavy Rotation song ";
    const std::string number = std::to_string(n);
    caption.SetText(jingles ? "Edit Jingle File" : "Edit Heavy Rotation Song");
    Label1.SetText("Current filename for " + item + number + " :");
    Text1.SetText(ReadItem(store_, jingles ? kJingleList : kSongList, n));
    // Often the reason for the edit: the item's file has gone.
    MarkMissingFile(Text1);
    Label2.SetText("New filename for " + item + number + " :");
    no.SetText(number);
    jnghvr.SetText(jingles ? "jng" : "hvr");
    SetShown(true);
}

bool EditFileWindow::Click(Control& control)
{
    if (&control == &Command1)
        Browse();
    else if (&control == &Command2)
        Save();
    else if (&control == &Command3)
        CloseWindow();
    else
        return false;
    return true;
}

bool EditFileWindow::TextChanged(EntryBox& box)
{
    if (&box == &Text2)
        MarkMissingFile(Text2);
    return true;
}

bool EditFileWindow::Close()
{
    CloseWindow();
    return true;
}

// Puts back the fixed size and undoes maximizing but leaves left and top alone, so a moved dialog
// keeps its new position and CloseWindow stores it.
bool EditFileWindow::Placed()
{
    geometry.width = kWidth;
    geometry.height = kHeight;
    geometry.maximized = false;
    return true;
}

void EditFileWindow::Browse()
{
    const std::string path = media_->ChooseSong(Name(), "Choose a new file");
    // A cancelled dialog keeps a path already typed.
    if (path.empty() && !Trim(Text2.Text()).empty())
        return;
    Text2.SetText(path);
    MarkMissingFile(Text2);
}

void EditFileWindow::Save()
{
    // The trimmed path is both checked and stored, so blanks around a typed name do not reach the
    // list.
    const std::string path = Trim(Text2.Text());
    if (!LooksLikeFullPath(path)) {
        dialogs_.MessageBox("Enter a correct new filename or cancel to keep the old one.",
                            "Input Error", BoxIcon::Information, BoxButtons::Ok);
        // Nothing has been written yet, and the dialog stays open with the typed text.
        return;
    }
    const long long n = LeadingInteger(no.Text());
    if (jnghvr == "jng") {
        // The store is changed first, so that the refresh that follows shows the new file.
        SetItem(store_, kJingleList, n, path);
        RefreshJingleList(store_, windows_);
    } else if (jnghvr == "hvr") {
        SetItem(store_, kSongList, n, path);
        RefreshSongList(store_, windows_);
    }
    // Safe before closing, since CloseWindow needs only the geometry and not the texts.
    ClearEditFileWindow();
    CloseWindow();
}

void EditFileWindow::CloseWindow()
{
    store_.WriteValue(kLm, keys::kWindowPosition, keys::window_position::kTopJngHVR,
                      NumberText(geometry.top));
    store_.WriteValue(kLm, keys::kWindowPosition, keys::window_position::kLeftJngHVR,
                      NumberText(geometry.left));
    SetShown(false);
}

} // namespace tessaril
