#include "rotation/InsertPlayback.hxx"

#include "base/TextFile.hxx"
#include "platform/FileSystem.hxx"
#include "rotation/RotationDisplay.hxx"
#include "rotation/SavedPlaylist.hxx"
#include "store/RotationList.hxx"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace tessaril
{

namespace
{

constexpr double kClearWaitMs = 10;
constexpr double kSettleMs = 100;
constexpr double kPlaylistLookMs = 500;
// The player is asked this many times for its playlist; the last request ends the attempts.
constexpr int kPlaylistRequests = 6;

constexpr const char* kPlaylistFile = "winamp.m3u";

struct RunTexts {
    const char* title;
    const char* nothing_selected;
    const char* question;
};

const RunTexts& TextsOf(RotationKind kind)
{
    static constexpr RunTexts jingles{"Run Jingle", "You must select a jingle first.",
                                      "Are you sure you wish to run Jingle "};
    static constexpr RunTexts songs{"Run Song", "You must select a song first.",
                                    "Are you sure you wish to run Heavy Rotation song "};
    return kind == RotationKind::Jingles ? jingles : songs;
}

bool NoticeShown(const Label& notice)
{
    return notice.Visible() && !notice.Text().empty();
}

} // namespace

InsertPlayback::InsertPlayback(Store& store, EventLoop& loop, Player& player, Dialogs& dialogs,
                               MainWindows& windows, NextItem& next_item,
                               std::function<std::string()> player_folder)
    : store_(store), loop_(loop), player_(player), dialogs_(dialogs), windows_(windows),
      next_item_(next_item), player_folder_(std::move(player_folder))
{
}

bool InsertPlayback::PlayInsert(const std::string& path, std::string_view what)
{
    // A name the player may not be given is refused before anything is saved or cleared.
    if (!FileExists(path) || !PlayerMayTake(path))
        return false;

    // The player writes its playlist some time after the request. A file left from an earlier
    // save counts as well: the player is not waited for twice.
    const std::string playlist = player_folder_() + kPlaylistFile;
    std::optional<std::string> saved;
    for (int requests = 0;;) {
        player_.WritePlaylist();
        ++requests;
        if (requests == kPlaylistRequests) {
            // Without a saved playlist nothing may be cleared, or the programme would be lost.
            next_item_.ApplySongInterval();
            RefreshSongList(store_, windows_);
            return false;
        }
        if (FileExists(playlist)) {
            // A player that writes the file some time after the request may still have an
            // earlier request pending and write the file again while the list is empty.
            // What it holds now is the programme to give back.
            saved = ReadFileText(playlist);
            break;
        }
        loop_.Pause(kPlaylistLookMs);
    }

    NoteSavedPlaylist(store_, what, playlist);
    while (player_.PlaylistLength() > 0) {
        player_.ClearPlaylist();
        loop_.Pause(kClearWaitMs);
    }
    loop_.Pause(kSettleMs);
    player_.ClearPlaylist();
    loop_.Pause(kSettleMs);

    // Alone in the list, the item plays from its start and whatever was on air stops.
    player_.AddFile(path);
    player_.StartPlay();

    // Cleared while it plays, the item stays on air with the list empty, so the saved entries
    // added next come after it.
    loop_.Pause(kSettleMs);
    while (player_.PlaylistLength() > 0) {
        player_.ClearPlaylist();
        loop_.Pause(kClearWaitMs);
    }
    loop_.Pause(kSettleMs);
    if (saved && ReadFileText(playlist) != saved)
        ReplaceFileContents(playlist, *saved);
    player_.AddFile(playlist);
    ForgetSavedPlaylist(store_);
    return true;
}

void InsertPlayback::RunJingle()
{
    Run(RotationKind::Jingles);
}

void InsertPlayback::RunSong()
{
    Run(RotationKind::Songs);
}

void InsertPlayback::Run(RotationKind kind)
{
    // A scheduled insert under way owns the player until its notice goes.
    if (NoticeShown(windows_.jingles.Label3) || NoticeShown(windows_.hvr.Label3))
        return;

    const RunTexts& texts = TextsOf(kind);
    RotationWindowState& window = windows_.Rotation(kind);
    const int current = window.List1.Current();
    if (current < 0) {
        dialogs_.MessageBox(texts.nothing_selected, texts.title, BoxIcon::Information,
                            BoxButtons::Ok);
        return;
    }

    const long long n = static_cast<long long>(current) + 1;
    const std::string question = std::string("Warning ! This will interrrupt any song on air.\n") +
                                 texts.question + std::to_string(n) + " ?";
    if (dialogs_.MessageBox(question, texts.title, BoxIcon::Information, BoxButtons::YesNo) !=
        BoxAnswer::Yes)
        return;

    const RotationList& list = kind == RotationKind::Jingles ? kJingleList : kSongList;
    const std::string path = ReadItem(store_, list, n);
    if (FileExists(path)) {
        PlayInsert(path,
                   (kind == RotationKind::Jingles ? "Jingle " : "HVR Song ") + std::to_string(n));
        return;
    }

    // The list's window shows at most as many lines as a 16-bit position can name.
    if (current > std::numeric_limits<std::int16_t>::max())
        return;
    const auto position = static_cast<std::int16_t>(current);
    if (kind == RotationKind::Jingles) {
        DeleteJingles(store_, position);
        RefreshJingleList(store_, windows_);
    } else {
        DeleteSongs(store_, position);
        RefreshSongList(store_, windows_);
    }
}

} // namespace tessaril
