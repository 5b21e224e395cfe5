#include "player/mpd/MpdConfig.hxx"

#include "base/TextFile.hxx"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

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

bool Exists(const std::string& path)
{
    struct stat info {
    };
    return ::stat(path.c_str(), &info) == 0;
}

// An ALSA playback device: /dev/snd/pcmC<card>D<device>p.
bool AlsaPlaybackDevice()
{
    DIR* dir = ::opendir("/dev/snd");
    if (dir == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.starts_with("pcmC") && name.ends_with('p')) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

bool SoundDeviceVisible()
{
    if (AlsaPlaybackDevice() || Exists("/dev/dsp"))
        return true;
    if (const char* server = std::getenv("PULSE_SERVER"); server != nullptr && *server != '\0')
        return true;
    std::string runtime;
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && *dir != '\0')
        runtime = dir;
    else
        runtime = "/run/user/" + std::to_string(::getuid());
    return Exists(runtime + "/pulse/native") || Exists(runtime + "/pipewire-0");
}

std::string MpdConfigPath(const MpdSettings& settings)
{
    return settings.folder + "mpd.conf";
}

std::optional<std::string> MpdConfigText(const MpdSettings& s, bool sound_device)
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
        "# MPD as Tessaril runs it. Written once when missing; your changes are kept.\n";
    text += sound_device
                ? "# No audio_output here: MPD picks the system's output by itself.\n"
                : "# No sound device was found when this file was written, so MPD plays\n"
                  "# to its null output (in real time, to nowhere). To hear it, replace\n"
                  "# the audio_output block below with one for your device (type \"alsa\",\n"
                  "# \"pulse\" or \"pipewire\"), or remove it to let MPD pick one, and\n"
                  "# restart the player.\n";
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
    if (!sound_device)
        text += "audio_output {\n"
                "  type \"null\"\n"
                "  name \"No sound device\"\n"
                "  mixer_type \"none\"\n"
                "}\n";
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
    auto text = MpdConfigText(settings, SoundDeviceVisible());
    return text && ReplaceFileContents(path, *text);
}

} // namespace tessaril
