/*
 * Builds the filter and starting folder for each open dialog, shows it through dialogs_ and learns
 * the folder from a non-empty answer. The three choosers share last_folder_, so a pick in one
 * moves where the others start. The player may be null, and is asked again for its suffixes or
 * music folder each time they are needed.
 */
#include "windows/MediaDialogs.hxx"

#include "platform/FileSystem.hxx"
#include "windows/EditFileWindow.hxx"

#include <utility>

namespace tessaril
{

MediaDialogs::MediaDialogs(Dialogs& dialogs, Player* player) : dialogs_(dialogs), player_(player) {}

FileFilter MediaDialogs::SongFilter() const
{
    const std::vector<std::string> suffixes =
        player_ != nullptr ? player_->PlayableSuffixes() : std::vector<std::string>();
    // A null player and one that names no suffixes both end here.
    if (suffixes.empty())
        return Mp3FileFilter();
    std::string patterns;
    // Suffixes come without a dot: "mp3" and "ogg" give "*.mp3;*.ogg".
    for (const std::string& suffix : suffixes)
        patterns += (patterns.empty() ? "*." : ";*.") + suffix;
    FileFilter filter{{"Audio Files", patterns}};
    for (const auto& entry : Mp3FileFilter())
        filter.push_back(entry);
    return filter;
}

std::string MediaDialogs::NextFolder() const
{
    if (!last_folder_.empty())
        return last_folder_;
    std::string music = player_ != nullptr ? player_->MusicFolder() : std::string();
    if (music.empty())
        return CurrentFolder();
    // Added only when absent, because callers expect the trailing separator.
    if (music.back() != kPathSeparator)
        music += kPathSeparator;
    return music;
}

void MediaDialogs::Chosen(const std::string& path)
{
#ifdef _WIN32
    const std::size_t end = path.find_last_of("\\/");
#else
    const std::size_t end = path.rfind(kPathSeparator);
#endif
    // The separator stays: "/music/a.mp3" gives "/music/". A path without one leaves the earlier
    // folder in force.
    if (end != std::string::npos)
        last_folder_ = path.substr(0, end + 1);
}

std::string MediaDialogs::ChooseSong(const std::string& owner, const std::string& title)
{
    std::string path =
        dialogs_.ChooseFile(owner, FileMode::Open, title, "", SongFilter(), NextFolder(), "mp3");
    if (!path.empty())
        Chosen(path);
    return path;
}

std::vector<std::string> MediaDialogs::ChooseSongs(const std::string& owner,
                                                   const std::string& title)
{
    std::vector<std::string> paths =
        dialogs_.ChooseFiles(owner, title, SongFilter(), NextFolder(), "mp3");
    // The first file stands for the whole selection.
    if (!paths.empty() && !paths.front().empty())
        Chosen(paths.front());
    return paths;
}

std::string MediaDialogs::ChoosePlaylist(const std::string& owner, const std::string& title,
                                         const FileFilter& filter)
{
    std::string path =
        dialogs_.ChooseFile(owner, FileMode::Open, title, "", filter, NextFolder(), "m3u");
    if (!path.empty())
        Chosen(path);
    return path;
}

} // namespace tessaril
