#include "rotation/SavedPlaylist.hxx"

#include "base/TextFile.hxx"
#include "store/RecoveryKeys.hxx"

#include <charconv>
#include <string>

namespace tessaril
{

namespace
{

constexpr Root kLm = Root::LocalMachine;

} // namespace

std::string SavedPlaylistFile(Player& player)
{
    return player.PlayerFolder() + "winamp.m3u";
}

void NoteSavedPlaylist(Store& store, std::string_view what, std::string_view playlist_file)
{
    NoteSavedPlaylist(store, what, playlist_file, -1);
}

void NoteSavedPlaylist(Store& store, std::string_view what, std::string_view playlist_file,
                       long next_entry)
{
    // Both values or neither: a record that names no file, or no cause, helps nobody.
    Transaction transaction(store);
    store.WriteValue(kLm, keys::kRecovery, keys::recovery::kPlaylist, playlist_file);
    store.WriteValue(kLm, keys::kRecovery, keys::recovery::kUnderway, what);
    store.WriteValue(kLm, keys::kRecovery, keys::recovery::kNextEntry,
                     std::to_string(next_entry < 0 ? -1 : next_entry));
    transaction.Commit();
}

long EntryToFollow(Player& player)
{
    return player.NextEntry();
}

void GoOnWith(Player& player, long next_entry)
{
    player.SetNextEntry(next_entry < 0 ? 0 : next_entry);
}

void ForgetSavedPlaylist(Store& store)
{
    store.DeleteKey(kLm, keys::kRecovery);
}

std::optional<SavedPlaylist> ReadSavedPlaylist(Store& store)
{
    SavedPlaylist saved;
    saved.underway = store.ReadValue(kLm, keys::kRecovery, keys::recovery::kUnderway, "");
    if (saved.underway.empty())
        return std::nullopt;
    saved.playlist_file = store.ReadValue(kLm, keys::kRecovery, keys::recovery::kPlaylist, "");
    // A value that is not a whole number (a damaged record) means the first entry.
    const std::string next = store.ReadValue(kLm, keys::kRecovery, keys::recovery::kNextEntry, "");
    long value = -1;
    const auto [end, error] = std::from_chars(next.data(), next.data() + next.size(), value);
    if (error == std::errc() && end == next.data() + next.size() && value >= 0)
        saved.next_entry = value;
    return saved;
}

bool SavedEntriesBack(Player& player, std::string_view saved_text)
{
    if (!player.PlayerRunning())
        return false;
    if (player.PlaylistLength() != 0)
        return true;
    for (const std::string& line : SplitLines(saved_text))
        if (!line.empty() && line[0] != '#')
            return false;
    return true;
}

LeftRecord GiveBackLeftRecord(Store& store, Player& player, EventLoop& loop, std::string* underway)
{
    const std::optional<SavedPlaylist> saved = ReadSavedPlaylist(store);
    if (!saved)
        return LeftRecord::None;
    if (underway != nullptr)
        *underway = saved->underway;
    const std::string file =
        saved->playlist_file.empty() ? SavedPlaylistFile(player) : saved->playlist_file;
    const std::optional<std::string> text = ReadFileText(file);
    if (!text) {
        ForgetSavedPlaylist(store);
        return LeftRecord::Lost;
    }
    if (!player.PlayerRunning())
        return LeftRecord::Waiting;
    // Whatever the player holds now (a relaunched daemon's own last state, a list the user
    // made meanwhile) gives way to the programme the record stands for.
    while (player.PlaylistLength() > 0) {
        player.ClearPlaylist();
        loop.Pause(10);
    }
    loop.Pause(100);
    player.AddFile(file);
    // Gone again before it took them: the record waits for the next return.
    if (!SavedEntriesBack(player, *text))
        return LeftRecord::Waiting;
    ForgetSavedPlaylist(store);
    return LeftRecord::GivenBack;
}

} // namespace tessaril
