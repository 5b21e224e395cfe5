// The player's folder: where its program, settings and saved playlist (winamp.m3u) are, and
// where the event log is written. Always ends with the platform's separator, so callers append
// a file name to it.
#pragma once

#include "store/Store.hxx"

#include <string>

namespace tessaril
{

// Linux: the value `folder` of the Player key when it holds a text, else
// $XDG_DATA_HOME/tessaril/player/ (default ~/.local/share/tessaril/player/).
std::string PlayerFolder(Store& store);

// Windows: the folder cut from the player's registered command line, "\"<folder>winamp.exe\"
// \"%1\"": its last 17 characters and its first are dropped and a backslash appended unless it
// ends with one. A registration that is missing or shorter than 18 characters gives "\", the
// root of the current drive, where no player is installed, so that startup reports the
// missing player instead of using a folder made of a cut-up text.
std::string PlayerFolderFromRegistration(std::string command_line);

} // namespace tessaril
