/*
 * Edits a numbered list of playlist paths in the store and hands a chosen one to the player. List1
 * is only a picture of the store: each command changes the store first and then rebuilds the lines
 * through RefreshQuickLists. Click and DoubleClick route the controls to the private commands,
 * which work on List1's current line or its selection. Load and Close are a pair, reading and
 * writing the window's placement and its open flag. Positions in List1 count from 0 and QuickLists
 * from 1, so the commands convert between them.
 */
#include "windows/QuickListsWindow.hxx"

#include "base/Text.hxx"
#include "platform/FileSystem.hxx"
#include "store/QuickListKeys.hxx"
#include "store/RootKeys.hxx"
#include "windows/SelectionText.hxx"

#include <limits>
#include <string>

namespace tessaril
{

namespace
{

constexpr Root kLm = Root::LocalMachine;

// Display lines longer than this are cut, keeping the path's drive and file name in sight.
constexpr std::size_t kLongestLine = 42;

// Where the list sits in the window, and how much of the window's size it leaves to the
// borders and the row of buttons.
constexpr double kListLeft = 45;
constexpr double kListTop = 60;
// At the design size of 9030 by 4275 the list is 8775 wide and 3210 high, and the buttons start at
// 3360.
constexpr double kListWidthLess = 255;
constexpr double kListHeightLess = 1065;
constexpr double kButtonGap = 150;

FileFilter PlaylistFilter(const PlayerNames& names)
{
    return {{PlaylistFilesText(names), "*.m3u;*.pls"}, {"All Files (*.*)", "*.*"}};
}

// Both tests count: a visible label with no text, or a hidden one that still has text, is no
// notice.
bool NoticeShown(const Label& notice)
{
    return notice.Visible() && !notice.Text().empty();
}

} // namespace

std::string QuickListsCaption(const PlayerNames& names)
{
    return "QuickLists [ " + std::string(names.name) + " Playlist Manager ]";
}

std::string EnqueueCaption(const PlayerNames& names)
{
    return "En&queue in " + std::string(names.name);
}

std::string LoadCaption(const PlayerNames& names)
{
    return "&Load in " + std::string(names.name);
}

// The dialogs and player references are declared before own_media_, whose initializer uses them,
// so their order in the class matters. The geometry must be set before the closing Resize, which
// derives the list and button places from it.
QuickListsWindow::QuickListsWindow(Store& store, Dialogs& dialogs, Player& player, EventLoop& loop,
                                   MainWindows& windows)
    : ResizableWindow("qlist"), store_(store), dialogs_(dialogs), player_(player), loop_(loop),
      windows_(windows)
{
    const PlayerNames names = player_.Names();
    caption.SetText(QuickListsCaption(names));
    Command2.SetText(EnqueueCaption(names));
    Command1.SetText(LoadCaption(names));
    geometry.width = kDesignWidth;
    geometry.height = kDesignHeight;
    Register("caption", caption);
    Register("List1", List1);
    Register("Command5", Command5);
    Register("Command4", Command4);
    Register("Command3", Command3);
    Register("Command2", Command2);
    Register("Command1", Command1);
    // The Delete key runs Command3, so it asks for the same confirmation as the button.
    List1.SetKeyCommand(ListBox::Key::Delete, &Command3);
    Resize();
}

void QuickListsWindow::Show()
{
    // Only a closed window reads the store. Loading again while open would throw away the place
    // and size the user has given it since.
    if (!Shown())
        Load();
    SetShown(true);
}

void QuickListsWindow::Load()
{
    // A window opens anew each time, at its design size over the Jobs window until the stored
    // place is read; a maximized one comes back from maximized there.
    const WindowGeometry& jobs = windows_.jobs.geometry;
    // With the Jobs window at left 1000 and 11030 wide, left becomes 1000 + (11030 - 9030) / 2 =
    // 2000.
    geometry = WindowGeometry{jobs.left + (jobs.width - kDesignWidth) / 2,
                              jobs.top + (jobs.height - kDesignHeight) / 2,
                              kDesignWidth,
                              kDesignHeight,
                              false,
                              false};
    if (ReadStoredMaximized(store_, keys::window_position::kMLst)) {
        geometry.maximized = true;
    } else {
        // The centred values serve as fallbacks for the stored ones. When maximized, the stored
        // place is not read and the centred design size remains underneath.
        geometry.top = ReadStoredTwips(store_, keys::window_position::kTopQlist, geometry.top);
        geometry.left = ReadStoredTwips(store_, keys::window_position::kLeftQlist, geometry.left);
        geometry.width = ReadStoredTwips(store_, keys::window_position::kWLst, geometry.width);
        geometry.height = ReadStoredTwips(store_, keys::window_position::kHLst, geometry.height);
    }
    store_.WriteValue(kLm, keys::kTessaril, keys::root::kQlist, "yes");
    RefreshQuickLists();
    // Needed after the geometry was replaced: it applies the smallest size to what was stored and
    // places the list and buttons anew.
    Resize();
}

void QuickListsWindow::Resize()
{
    // Comes first, because everything below is computed from the size it leaves.
    KeepSmallestSize(kMinWidth, kMinHeight);
    const double w = geometry.width - kListWidthLess;
    list_geometry = {kListLeft, kListTop, w, geometry.height - kListHeightLess, false, false};
    RightAlignButtons(button_geometry, w, list_geometry.height + kButtonGap, kButtonWidth,
                      kButtonHeight);
}

void QuickListsWindow::RefreshQuickLists()
{
    List1.SetLines(DisplayLines(store_, kQuickList, kLongestLine));
}

void QuickListsWindow::DeleteQuickLists(std::int16_t position)
{
    DeleteItem(store_, kQuickList, position);
}

bool QuickListsWindow::Click(Control& control)
{
    if (&control == &Command5)
        AddPlaylist();
    else if (&control == &Command4)
        EditPlaylistFile();
    else if (&control == &Command3)
        DeletePlaylists();
    else if (&control == &Command2)
        SendToPlayer(false);
    else if (&control == &Command1)
        SendToPlayer(true);
    else
        return false;
    return true;
}

bool QuickListsWindow::DoubleClick(Control& control, int line)
{
    if (&control != &List1)
        return false;
    // EditPlaylistFile takes its target from List1.Current(), so the line clicked has to become
    // current first.
    List1.SetCurrent(line);
    EditPlaylistFile();
    return true;
}

void QuickListsWindow::AddPlaylist()
{
    const std::string path = media_->ChoosePlaylist(Name(), "Choose a playlist to add ",
                                                    PlaylistFilter(player_.Names()));
    // Trim serves only the test: a cancelled or blank answer changes nothing, while any other path
    // is stored exactly as the dialog gave it.
    if (Trim(path).empty())
        return;
    AppendItem(store_, kQuickList, path);
    RefreshQuickLists();
}

void QuickListsWindow::EditPlaylistFile()
{
    const int current = List1.Current();
    if (current < 0) {
        dialogs_.MessageBox("Select a list first !", "Edit QuickList", BoxIcon::Information,
                            BoxButtons::Ok);
        return;
    }
    const long long n = static_cast<long long>(current) + 1;
    const std::string path = media_->ChoosePlaylist(
        Name(), "Choose a new playlist file for playlist " + std::to_string(n),
        PlaylistFilter(player_.Names()));
    if (Trim(path).empty())
        return;
    SetItem(store_, kQuickList, n, path);
    RefreshQuickLists();
}

void QuickListsWindow::DeletePlaylists()
{
    if (List1.Count() == 0)
        return;
    // Deletion works on the whole selection, unlike editing and sending, which use the current
    // line alone.
    const SelectedLines selected = DescribeSelection(List1);
    if (selected.positions.empty()) {
        dialogs_.MessageBox("You must select a playlist first.", "Delete QuickList(s)",
                            BoxIcon::Information, BoxButtons::Ok);
        return;
    }
    const std::string word = selected.positions.size() == 1 ? "playlist " : "playlists ";
    if (dialogs_.MessageBox("Are you sure you want to delete " + word + selected.numbers + " ?",
                            "Delete QuickList(s)", BoxIcon::Question,
                            BoxButtons::YesNo) != BoxAnswer::Yes)
        return;
    // Goes from the back because each deletion renumbers the entries after it. With positions 1
    // and 3 selected, 3 goes first and 1 still names the same entry; the other way round, the old
    // 3 would have moved to 2. This relies on the positions being in ascending order. A position
    // above 32767 does not fit DeleteQuickLists' parameter and is skipped.
    for (auto it = selected.positions.rbegin(); it != selected.positions.rend(); ++it)
        if (*it <= std::numeric_limits<std::int16_t>::max())
            DeleteQuickLists(static_cast<std::int16_t>(*it));
    RefreshQuickLists();
}

void QuickListsWindow::SendToPlayer(bool replace)
{
    // An insert or a job under way owns the player's playlist until its notice goes.
    if (NoticeShown(windows_.jingles.Label3) || NoticeShown(windows_.hvr.Label3) ||
        NoticeShown(windows_.jobs.Label3))
        return;
    const std::string title = replace ? "Load QuickList" : "Enqueue QuickList";
    const int current = List1.Current();
    if (current < 0) {
        dialogs_.MessageBox("Select a list first !", title, BoxIcon::Information, BoxButtons::Ok);
        return;
    }
    const long long n = static_cast<long long>(current) + 1;
    const std::string path = ReadItem(store_, kQuickList, n);
    // Shared by the check before the player is touched and the refusal after the add, so both
    // failures read alike.
    const auto problem = [&] {
        dialogs_.MessageBox("There is a problem with the list file. QuickList " +
                                std::to_string(n) +
                                (replace ? " cannot be loaded." : " cannot be enqueued."),
                            title, BoxIcon::Information, BoxButtons::Ok);
    };
    // A name the player may not be given is refused before the player's list is touched.
    if (!FileExists(path) || !PlayerMayTake(path)) {
        problem();
        return;
    }
    // Clearing is repeated until the player reports an empty list, since one request need not have
    // taken effect by the next look. The pauses process events, so other handlers can run
    // meanwhile; the last clear, after the longer pause, removes entries that turned up in
    // between. Enqueue skips all this and keeps the list.
    if (replace) {
        while (player_.PlaylistLength() > 0) {
            player_.ClearPlaylist();
            loop_.Pause(10);
        }
        loop_.Pause(100);
        player_.ClearPlaylist();
    }
    // Drops a refusal left over from an earlier add, so that the answer read after AddFile
    // concerns this path alone.
    player_.TakeAddRefusal();
    player_.AddFile(path);
    if (player_.TakeAddRefusal())
        problem();
}

bool QuickListsWindow::Close()
{
    // The next start goes by this value, so a window still open at exit keeps the "yes" that Load
    // wrote.
    store_.WriteValue(kLm, keys::kTessaril, keys::root::kQlist, "no");
    StorePlacement(store_,
                   {keys::window_position::kTopQlist, keys::window_position::kLeftQlist,
                    keys::window_position::kWLst, keys::window_position::kHLst,
                    keys::window_position::kMLst},
                   geometry, windows_.jobs.geometry, {"8955", "4275"}, true);
    SetShown(false);
    return true;
}

} // namespace tessaril
