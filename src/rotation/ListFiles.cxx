/*
 * Fills the stored rotation lists from list files, writes them out again, and runs the dialogs
 * that ask for a path. The calls that take a path only fix the list kind and whether to replace or
 * append; Load and Save do the work, and the menu commands end in them too. Load goes through
 * ReadInto and, only when that succeeds, rebuilds the window's list and restarts its countdown.
 * Save reads the items from the store and hands them to WriteListFile.
 */
#include "rotation/ListFiles.hxx"

#include "base/Text.hxx"
#include "platform/FileSystem.hxx"
#include "rotation/ListFile.hxx"
#include "rotation/RotationDisplay.hxx"

#include <vector>

namespace tessaril
{

namespace
{

// What the dialogs need for one rotation list. The open filter takes in *.m3u playlists as well,
// the save filter only the list's own extension or all files.
struct DialogTexts {
    const char* window;
    FileFilter open_filter;
    FileFilter save_filter;
    const char* extension;
    const char* empty_message;
    const char* empty_title;
};

const DialogTexts& TextsOf(RotationKind kind)
{
    static const DialogTexts jingles{
        "jingles",
        {{"Tessaril Jingle Lists (*.jls, *.m3u)", "*.jls;*.m3u"}, {"All Files (*.*)", "*.*"}},
        {{"Tessaril Jingle Lists (*.jls)", "*.jls"}, {"All Files (*.*)", "*.*"}},
        "jls",
        "There are no jingles to save in a list. ",
        "Save Jingle List",
    };
    static const DialogTexts songs{
        "hvr",
        {{"Tessaril Heavy Rotation Song Lists (*.hls, *.m3u)", "*.hls; *.m3u"},
         {"All Files (*.*)", "*.*"}},
        {{"Tessaril Heavy Rotation Song Lists (*.hls)", "*.hls"}, {"All Files (*.*)", "*.*"}},
        "hls",
        "There are no songs to save in a list. ",
        "Save Song List",
    };
    return kind == RotationKind::Jingles ? jingles : songs;
}

} // namespace

ListFiles::ListFiles(Store& store, Dialogs& dialogs, MainWindows& windows, NextItem& next_item)
    : store_(store), dialogs_(dialogs), windows_(windows), next_item_(next_item)
{
}

void ListFiles::LoadJingleList(const std::string& path)
{
    Load(RotationKind::Jingles, path, true);
}

void ListFiles::AddJingleList(const std::string& path)
{
    Load(RotationKind::Jingles, path, false);
}

void ListFiles::SaveJingleList(const std::string& path)
{
    Save(RotationKind::Jingles, path);
}

void ListFiles::LoadSongList(const std::string& path)
{
    Load(RotationKind::Songs, path, true);
}

void ListFiles::AddSongList(const std::string& path)
{
    Load(RotationKind::Songs, path, false);
}

void ListFiles::SaveSongList(const std::string& path)
{
    Save(RotationKind::Songs, path);
}

bool ListFiles::ReadInto(RotationKind kind, const std::string& path, bool replace)
{
    // The whole file is read before the list is touched, so a file that breaks off while
    // being read costs nothing.
    const ListFile file = ReadListFile(path);
    // The file's own kind is not compared with the list's, so a song list can fill the jingle
    // list. An accepted file without items is no refusal: with replace set it empties the list.
    if (!file.Accepted())
        return false;

    const RotationList& list = ListOf(kind);
    Transaction transaction(store_);
    if (replace)
        ClearItems(store_, list);
    AppendItems(store_, list, file.items);
    transaction.Commit();
    return true;
}

void ListFiles::Load(RotationKind kind, const std::string& path, bool replace)
{
    if (!ReadInto(kind, path, replace))
        return;
    if (kind == RotationKind::Jingles) {
        RefreshJingleList(store_, windows_);
        next_item_.ApplyJingleInterval();
    } else {
        RefreshSongList(store_, windows_);
        // The stored intervals of both lists count here: at 600 seconds each they tie, and the
        // next song is due 610 seconds from now.
        next_item_.ApplySongInterval();
    }
}

void ListFiles::Save(RotationKind kind, const std::string& path)
{
    const RotationList& list = ListOf(kind);
    const long long count = ItemCount(store_, list);
    // A negative count must stop here, as the cast below would turn it into a huge reservation. A
    // cancelled dialog arrives as an empty path and ends here too.
    if (count <= 0 || Trim(path).empty())
        return;
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count));
    // Item numbers start at 1: a count of 3 reads items 1, 2 and 3, in list order.
    for (long long n = 1; n <= count; ++n)
        items.push_back(ReadItem(store_, list, n));
    WriteListFile(path, kind == RotationKind::Jingles ? ListKind::Jingles : ListKind::Songs, items);
}

std::string ListFiles::ChooseListFile(RotationKind kind, FileMode mode, const std::string& title)
{
    const DialogTexts& texts = TextsOf(kind);
    return dialogs_.ChooseFile(texts.window, mode, title, "",
                               mode == FileMode::Open ? texts.open_filter : texts.save_filter,
                               CurrentFolder(), texts.extension);
}

void ListFiles::ChooseAndLoadList(RotationKind kind)
{
    const std::string path = ChooseListFile(kind, FileMode::Open, "Choose a list to load");
    if (!path.empty())
        Load(kind, path, true);
}

void ListFiles::ChooseAndAddList(RotationKind kind)
{
    const std::string path = ChooseListFile(kind, FileMode::Open, "Choose a list to add");
    if (!path.empty())
        Load(kind, path, false);
}

void ListFiles::ChooseAndSaveList(RotationKind kind)
{
    // Asked before the dialog so the user is told why; Save makes the same check silently for
    // calls that bring a path.
    if (ItemCount(store_, ListOf(kind)) <= 0) {
        const DialogTexts& texts = TextsOf(kind);
        dialogs_.MessageBox(texts.empty_message, texts.empty_title, BoxIcon::Information,
                            BoxButtons::Ok);
        return;
    }
    Save(kind, ChooseListFile(kind, FileMode::Save, "Choose a name for your list"));
}

} // namespace tessaril
