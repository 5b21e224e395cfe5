/*
 * Builds fixed English texts around the name in the PlayerNames passed in, keeping no state, so
 * equal names give equal texts.
 */
#include "player/PlayerNames.hxx"

namespace tessaril
{

std::string StoppedLine(const PlayerNames& names)
{
    // Copied into a string first, as a string_view does not join with a literal.
    return std::string(names.name) + " is stopped.";
}

std::string DisconnectedLine(const PlayerNames& names)
{
    const std::string name(names.name);
    return "Disconnected from " + name + ". Start " + name + " to reconnect.";
}

std::string PlayerErrorLine(const PlayerNames& names)
{
    return "Error connecting to " + std::string(names.name) + ".";
}

std::string PlaylistFilesText(const PlayerNames& names)
{
    return std::string(names.name) + " Playlists (*.m3u, *.pls)";
}

} // namespace tessaril
