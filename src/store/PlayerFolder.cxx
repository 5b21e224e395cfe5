#include "store/PlayerFolder.hxx"

#include "base/Text.hxx"
#include "store/RootKeys.hxx"
#ifndef _WIN32
#include "store/StoreLocation.hxx"
#endif

namespace tessaril
{

std::string PlayerFolder(Store& store)
{
#ifdef _WIN32
    // Where the player registered itself: its folder is part of its install command.
    return PlayerFolderFromRegistration(
        store.ReadValue(Root::ClassesRoot, keys::kPlayerRegistration, "", ""));
#else
    std::string folder =
        store.ReadValue(Root::LocalMachine, keys::kPlayer, keys::player::kFolder, "");
    if (folder.empty())
        folder = DataHome() + "/tessaril/player/";
    if (folder.back() != '/')
        folder += '/';
    return folder;
#endif
}

std::string PlayerFolderFromRegistration(std::string command_line)
{
    // The command is "\"<folder>\\winamp.exe\" \"%1\"": the cut takes the folder's closing
    // backslash and the 16 characters after it, and the quote before it; the backslash is
    // given back below. Counted in characters, not bytes, as the registry counts them.
    std::size_t length = CharCount(command_line);
    std::string folder;
    if (length >= 18)
        folder = LastChars(FirstChars(command_line, length - 17), length - 18);
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder;
}

} // namespace tessaril
