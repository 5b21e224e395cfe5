// The XDG base-directory rules: where a user's configuration and data live on Linux.
#pragma once

#include <string>

namespace tessaril
{

// The user's home folder: HOME when it is absolute, else the one the user database names.
std::string HomeFolder();

// The folder an XDG variable names ("XDG_CONFIG_HOME"), or below_home under the home folder
// (".config") when the variable is unset, empty or not absolute; no trailing separator.
std::string XdgFolder(const char* variable, const char* below_home);

// The user's folder for music as the XDG user-dirs rules give it (what `xdg-user-dir MUSIC`
// prints): the XDG_MUSIC_DIR line of user-dirs.dirs in the configuration folder ("$HOME/Music"
// or an absolute path), else the XDG_MUSIC_DIR variable; "" when neither names one.
std::string XdgMusicFolder();

} // namespace tessaril
