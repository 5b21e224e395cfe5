/*
 * Builds the pieces of a player's window title by plain joining and cutting of text, without
 * touching the file system.
 */
#include "player/PlayerTitle.hxx"

namespace tessaril
{

std::string EntryTitle(long number, std::string_view name, std::string_view player)
{
    std::string title = std::to_string(number);
    title += ". ";
    title += name;
    title += " - ";
    title += player;
    return title;
}

std::string TaggedName(std::string_view artist, std::string_view title)
{
    if (title.empty())
        return {};
    if (artist.empty())
        return std::string(title);
    std::string name(artist);
    name += " - ";
    name += title;
    return name;
}

std::string BareFileName(std::string_view path, std::string_view separators)
{
    // The folders go first, so a dot in a folder's name is never taken for the extension's.
    const std::size_t sep = path.find_last_of(separators);
    std::string name(sep == std::string_view::npos ? path : path.substr(sep + 1));
    const std::size_t dot = name.find_last_of('.');
    // Only the last extension goes: "a.b.mp3" becomes "a.b".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace tessaril
