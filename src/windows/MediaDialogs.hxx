// The file dialogs that pick what the player plays: songs and jingles (one or several files)
// and the player's playlists. They offer first the audio files the player says it can play,
// then MP3 files and all files (only MP3 and all files with a player that does not say, as on
// Winamp). The first of them opens in the player's music folder (the current folder with a
// player that keeps none); every later one opens where the last file was chosen, so a run of
// additions from one folder does not walk there each time. One is shared by every window that
// asks for such files. User-interface thread only.
#pragma once

#include "platform/Dialogs.hxx"
#include "player/Player.hxx"

#include <string>
#include <vector>

namespace tessaril
{

class MediaDialogs
{
public:
    // Without a player: MP3 and all files, opening first in the current folder.
    explicit MediaDialogs(Dialogs& dialogs, Player* player = nullptr);

    // One song file; "" when cancelled.
    std::string ChooseSong(const std::string& owner, const std::string& title);
    // Several song files at once; none when cancelled.
    std::vector<std::string> ChooseSongs(const std::string& owner, const std::string& title);
    // One playlist file of the player's, offered with that filter; "" when cancelled.
    std::string ChoosePlaylist(const std::string& owner, const std::string& title,
                               const FileFilter& filter);

    // What a song dialog offers, first selected.
    FileFilter SongFilter() const;
    // Where the next dialog opens, with a trailing separator.
    std::string NextFolder() const;

private:
    void Chosen(const std::string& path);

    Dialogs& dialogs_;
    Player* player_;
    // The folder of the file chosen last, with its trailing separator; "" before the first.
    std::string last_folder_;
};

} // namespace tessaril
