// How a player's window title names the entry on air, the way Winamp's does: "3. Artist - Title
// - Winamp". Every player builds its title from these, so that the monitor and the watchdogs,
// which read the title, find the same text whichever player plays.
#pragma once

#include <string>
#include <string_view>

namespace tessaril
{

// "3. Artist - Title - Winamp": the entry at number (from 1), its name, the player's name.
std::string EntryTitle(long number, std::string_view name, std::string_view player);

// The name a song's tags give it: "Artist - Title", the title alone without an artist, and ""
// without a title (the file then names it).
std::string TaggedName(std::string_view artist, std::string_view title);

// The file's name without its folders and its extension: "Song" for "/music/Song.flac". The
// separators are the characters that end a folder's name; a name that begins with its only dot
// keeps it.
std::string BareFileName(std::string_view path, std::string_view separators);

} // namespace tessaril
