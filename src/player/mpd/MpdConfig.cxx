#include "player/mpd/MpdConfig.hxx"

#include "base/TextFile.hxx"

#include <cerrno>
#include <sys/stat.h>

namespace tessaril
{

namespace
{

// MPD's configuration reads a quoted value with backslash escapes.
std::optional<std::string> Quoted(const std::string& value)
{
    std::string out = "\"";
    for (char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::nullopt;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

bool MakeFolders(const std::string& folder)
{
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {
    };
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string MpdConfigPath(const MpdSettings& settings)
{
    return settings.folder + "mpd.conf";
}

std::optional<std::string> MpdConfigText(const MpdSettings& s)
{
    struct Line {
        const char* name;
        std::string value;
    };
    const Line lines[] = {
        {"music_directory", s.musicdir},    {"playlist_directory", s.folder},
        {"db_file", s.folder + "database"}, {"state_file", s.folder + "state"},
        {"pid_file", s.folder + "pid"},     {"log_file", s.folder + "mpd.log"},
        {"bind_to_address", s.socket},
    };
    std::string text =
        "# MPD as Tessaril runs it. Written once when missing; your changes are kept.\n"
        "# No audio_output here: MPD picks the system's output by itself.\n";
    for (const auto& line : lines) {
        auto value = Quoted(line.value);
        if (!value)
            return std::nullopt;
        text += std::string(line.name) + " " + *value + "\n";
    }
    // Files dropped into the music folder become playable without a rescan by hand; the
    // station is never announced on the network.
    text += "auto_update \"yes\"\n";
    text += "zeroconf_enabled \"no\"\n";
    return text;
}

bool EnsureMpdConfig(const MpdSettings& settings)
{
    if (!MakeFolders(settings.folder))
        return false;
    const std::string path = MpdConfigPath(settings);
    struct stat info {
    };
    if (::stat(path.c_str(), &info) == 0)
        return true;
    auto text = MpdConfigText(settings);
    return text && ReplaceFileContents(path, *text);
}

} // namespace tessaril
