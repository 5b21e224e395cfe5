/*
 * Keeps a record of two values under one store key: what is underway and which file holds the
 * saved entries. It is written as a pair, read back until it is forgotten, and removed by deleting
 * the whole key.
 */
#include "rotation/SavedPlaylist.hxx"

#include "store/RecoveryKeys.hxx"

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
    // Both values or neither: a record that names no file, or no cause, helps nobody.
    Transaction transaction(store);
    store.WriteValue(kLm, keys::kRecovery, keys::recovery::kPlaylist, playlist_file);
    store.WriteValue(kLm, keys::kRecovery, keys::recovery::kUnderway, what);
    transaction.Commit();
}

void ForgetSavedPlaylist(Store& store)
{
    store.DeleteKey(kLm, keys::kRecovery);
}

std::optional<SavedPlaylist> ReadSavedPlaylist(Store& store)
{
    SavedPlaylist saved;
    saved.underway = store.ReadValue(kLm, keys::kRecovery, keys::recovery::kUnderway, "");
    // The cause alone decides whether a record exists, so a note made with an empty cause would
    // read back as none.
    if (saved.underway.empty())
        return std::nullopt;
    saved.playlist_file = store.ReadValue(kLm, keys::kRecovery, keys::recovery::kPlaylist, "");
    return saved;
}

} // namespace tessaril
