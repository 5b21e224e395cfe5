#include "rotation/InsertPlayback.hxx"

#include "base/TextFile.hxx"
#include "platform/FileSystem.hxx"
#include "rotation/RotationDisplay.hxx"
#include "rotation/SavedPlaylist.hxx"
#include "store/RotationList.hxx"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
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
    failure_.clear();
    if (!FileExists(path)) {
        failure_ = "the file is not there";
        return false;
    }
    // A name the player may not be given is refused before anything is saved or cleared.
    if (!PlayerMayTake(path)) {
        failure_ = kControlCharacterRefusal;
        return false;
    }
    underway_ = true;
    struct EndOfInsert {
        bool& underway;
        ~EndOfInsert() { underway = false; }
    } end_of_insert{underway_};

    const std::string playlist = player_folder_() + kPlaylistFile;
    const long next_entry = EntryToFollow(player_);
    const std::optional<std::string> saved = SavePlaylist(playlist);
    if (!saved) {
        // Without a saved playlist nothing may be cleared, or the programme would be lost.
        next_item_.ApplySongInterval();
        RefreshSongList(store_, windows_);
        return false;
    }

    NoteSavedPlaylist(store_, what, playlist, next_entry);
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
    if (ReadFileText(playlist) != saved)
        ReplaceFileContents(playlist, *saved);
    player_.AddFile(playlist);
    return SavedPlaylistBack(*saved, next_entry);
}

std::optional<std::string> InsertPlayback::SavePlaylist(const std::string& playlist)
{
    // The file of a playlist not given back yet is the only copy of that programme.
    if (const std::optional<SavedPlaylist> left = ReadSavedPlaylist(store_)) {
        failure_ = "the saved playlist of " + left->underway + " is not given back yet";
        return std::nullopt;
    }
    // A file left from an earlier save must never pass for this one: it holds an old list, and
    // giving it back would drop every song queued since. Once it is gone, only a file the
    // player wrote for this request can be there.
    std::error_code error;
    std::filesystem::remove(std::u8string(playlist.begin(), playlist.end()), error);
    if (error && FileExists(playlist)) {
        failure_ =
            "the old " + std::string(kPlaylistFile) + " cannot be removed: " + error.message();
        return std::nullopt;
    }

    for (int requests = 0;;) {
        player_.WritePlaylist();
        ++requests;
        // A player that writes the file itself says at once whether it did.
        if (const std::optional<Player::PlaylistWrite> write = player_.LastPlaylistWrite()) {
            if (!write->written) {
                failure_ = write->failure;
                return std::nullopt;
            }
            return ReadSaved(playlist);
        }
        // Another writes it some time after the request.
        if (requests == kPlaylistRequests) {
            failure_ = "the player did not save its playlist";
            return std::nullopt;
        }
        if (FileExists(playlist)) {
            // A player that writes the file some time after the request may still have an
            // earlier request pending and write the file again while the list is empty.
            // What it holds now is the programme to give back.
            return ReadSaved(playlist);
        }
        loop_.Pause(kPlaylistLookMs);
    }
}

std::optional<std::string> InsertPlayback::ReadSaved(const std::string& playlist)
{
    std::optional<std::string> text = ReadFileText(playlist);
    if (!text)
        failure_ = "the saved " + std::string(kPlaylistFile) + " cannot be read";
    return text;
}

bool InsertPlayback::SavedPlaylistBack(const std::string& saved, long next_entry)
{
    // A player gone in the middle (a crash, a kill) took nothing: the record stays, so the
    // entries go back when it answers again.
    if (!SavedEntriesBack(player_, saved)) {
        failure_ = "the player went away before the saved playlist was given back";
        record_left_ = true;
        return false;
    }
    GoOnWith(player_, next_entry);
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
    const std::string question = std::string("Warning ! This will interrupt any song on air.\n") +
                                 texts.question + std::to_string(n) + " ?";
    if (dialogs_.MessageBox(question, texts.title, BoxIcon::Information, BoxButtons::YesNo) !=
        BoxAnswer::Yes)
        return;

    const RotationList& list = ListOf(kind);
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
