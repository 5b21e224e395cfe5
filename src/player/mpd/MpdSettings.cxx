#include "player/mpd/MpdSettings.hxx"

#include "base/Text.hxx"
#include "store/PlayerFolder.hxx"

#include <cstdlib>
#include <unistd.h>

namespace tessaril
{

namespace
{

std::string ReadPlayerValue(Store& store, std::string_view name)
{
    return Trim(store.ReadValue(Root::LocalMachine, keys::kPlayer, name, ""));
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/tmp");
}

} // namespace

std::string FindOnPath(const std::string& name)
{
    if (name.empty())
        return "";
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // An empty PATH entry means the current folder; a program found there by accident is
        // not one we would want to start, so it is skipped.
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return "";
}

std::string MpdSocket(Store& store)
{
    std::string socket = ReadPlayerValue(store, keys::player::kSocket);
    return socket.empty() ? PlayerFolder(store) + "socket" : socket;
}

int MpdTimeoutSeconds(Store& store)
{
    // Whole seconds only: libmpdclient's wait misbehaves below one second, and a typed "0.5"
    // must not turn into a call that never waits or waits forever.
    long long seconds = LeadingInteger(ReadPlayerValue(store, keys::player::kTimeout));
    if (seconds < 1)
        seconds = ReadPlayerValue(store, keys::player::kTimeout).empty() ? 2 : 1;
    if (seconds > 60)
        seconds = 60;
    return static_cast<int>(seconds);
}

MpdSettings MpdSettings::Read(Store& store)
{
    MpdSettings s;
    s.folder = PlayerFolder(store);
    s.program = ReadPlayerValue(store, keys::player::kProgram);
    if (s.program.empty()) {
        s.program = FindOnPath("mpd");
        if (s.program.empty())
            s.program = "mpd";
    }
    s.socket = MpdSocket(store);
    s.musicdir = ReadPlayerValue(store, keys::player::kMusicdir);
    if (s.musicdir.empty())
        s.musicdir = HomeFolder() + "/Music";
    s.linein = ReadPlayerValue(store, keys::player::kLinein);
    if (s.linein.empty())
        s.linein = "alsa://";
    s.timeout_seconds = MpdTimeoutSeconds(store);
    return s;
}

} // namespace tessaril
