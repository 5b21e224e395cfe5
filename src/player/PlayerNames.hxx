// How the program names the player it drives, and every text built from that name. The Windows
// program drives Winamp and says so; the Linux program drives MPD and says that instead. Each
// text that names the player is made here, from the names the player gives, so that the line
// the monitor writes and the line the watchdogs and cue waits compare it with are one and the
// same text and cannot drift apart.
#pragma once

#include <string>
#include <string_view>

namespace tessaril
{

struct PlayerNames {
    // As the texts name the player: "Winamp is stopped.", "Clear &Winamp playlist".
    std::string_view name;
    // The program file as the startup messages name it: "Could not find executable WINAMP.EXE.".
    std::string_view program_file;
    // The product to install, as in "Make sure you have Winamp2 installed.".
    std::string_view product;
    // The text editor a log too large for the log viewer is opened in, as its error message
    // names it: the platform's own beside its player.
    std::string_view text_editor;
};

inline constexpr PlayerNames kWinampNames{"Winamp", "WINAMP.EXE", "Winamp2", "Notepad"};
inline constexpr PlayerNames kMpdNames{"MPD", "mpd", "mpd", "the text editor"};

// "Winamp is stopped.": the now-playing line of a player that is there and stopped.
std::string StoppedLine(const PlayerNames& names);
// "Disconnected from Winamp. Start Winamp to reconnect."
std::string DisconnectedLine(const PlayerNames& names);
// "Error connecting to Winamp."
std::string PlayerErrorLine(const PlayerNames& names);

// "Winamp Playlists (*.m3u, *.pls)": the description of the player's playlist files in the
// file dialogs.
std::string PlaylistFilesText(const PlayerNames& names);

} // namespace tessaril
