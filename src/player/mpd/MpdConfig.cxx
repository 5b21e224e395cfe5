#include "player/mpd/MpdConfig.hxx"

#include "base/TextFile.hxx"
#include "platform/posix/XdgFolders.hxx"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <dirent.h>
#include <fnmatch.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessaril
{

namespace
{

// MPD's configuration reads a quoted value with backslash escapes.
std::optional<std::string> Quoted(const std::string& value)
{
    std::string out = "\"";
    for (char c : value) {
        // A line break would end the value and start a line of its own, so a control character
        // rejects the whole value. The cast keeps bytes of UTF-8 characters, negative where char
        // is signed, from counting as below 0x20.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::nullopt;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Creates each missing parent in turn: "/a/b" makes "/a" and then "/a/b". An empty name creates
// nothing and fails at the final stat.
bool MakeFolders(const std::string& folder)
{
    // Starting at 1 keeps a leading '/' from producing an empty first part; running up to size()
    // includes the last part when no separator follows it.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {
    };
    // EEXIST is also what mkdir reports when a plain file has the name, so the result rests on the
    // path really being a directory.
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
        // The last letter tells the direction: pcmC0D0p plays, pcmC0D0c captures. The loop is left
        // by break so that the directory is still closed.
        if (name.starts_with("pcmC") && name.ends_with('p')) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// One top-level setting of an mpd.conf, as it stands in the text.
struct Setting {
    std::string name;
    std::string value;       // unquoted
    // Offsets into the whole text, not the line, with value_end one past the last character. A
    // text starting with db_file "/a" gives value_begin 8, value_end 12 and the value /a.
    std::size_t value_begin; // the value as written, quotes included
    std::size_t value_end;
};

bool NameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The top-level "name value" lines of an mpd.conf, in their order. Comments, blank lines and
// the lines of blocks ("audio_output { ... }") are none; a line that is none of these is
// skipped, as the rest of the file is still worth reading.
std::vector<Setting> TopLevelSettings(std::string_view text)
{
    std::vector<Setting> settings;
    int depth = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::size_t i = at;
        const auto blank = [&] {
            while (i < end && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
                ++i;
        };
        blank();
        const std::size_t line_end = end;
        // The next line's start is set before any of the checks below, so each continue moves on
        // to the next line.
        at = end + 1;
        if (i == line_end || text[i] == '#')
            continue;
        // A closing brace counts only as the first character of a line after blanks. Depth stops
        // at 0, so a stray brace cannot make later top-level lines look nested.
        if (text[i] == '}') {
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        const std::size_t name_begin = i;
        while (i < line_end && NameChar(text[i]))
            ++i;
        Setting setting{std::string(text.substr(name_begin, i - name_begin)), "", 0, 0};
        blank();
        // The block's own name is dropped here and only the depth is kept; settings inside it,
        // such as the name of an audio_output, are skipped until the depth is back at 0.
        if (i < line_end && text[i] == '{') {
            ++depth;
            continue;
        }
        if (depth > 0 || setting.name.empty() || i == line_end)
            continue;
        setting.value_begin = i;
        if (text[i] == '"') {
            for (++i; i < line_end && text[i] != '"'; ++i) {
                // The character after a backslash is taken as it is, so an escaped quote does not
                // end the value. This undoes what Quoted writes.
                if (text[i] == '\\' && i + 1 < line_end)
                    ++i;
                setting.value += text[i];
            }
            if (i == line_end)
                continue; // no closing quote: not a setting MPD would read either
            ++i;
        } else {
            // A bare value ends at the first blank or at a '#', which leaves a comment behind it
            // outside the recorded range and therefore untouched by a correction.
            while (i < line_end && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
                   text[i] != '#')
                setting.value += text[i++];
        }
        setting.value_end = i;
        settings.push_back(std::move(setting));
    }
    return settings;
}

// A setting and whether it stands in the file itself rather than in one it includes.
struct Located {
    Setting setting;
    bool in_file;
};

// Includes within includes, as deep as any real configuration goes; deeper (a file that
// includes itself) is not read.
constexpr int kIncludeDepth = 8;

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The files an include line names: one, or those a wildcard in its last part matches.
std::vector<std::string> IncludedFiles(const std::string& including, const std::string& name)
{
    if (name.empty())
        return {};
    const std::string path = name[0] == '/' ? name : FolderOf(including) + "/" + name;
    const auto slash = path.rfind('/');
    const std::string folder = path.substr(0, slash == 0 ? 1 : slash);
    const std::string pattern = path.substr(slash + 1);
    if (pattern.find_first_of("*?[") == std::string::npos)
        return {path};
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string entry_name = entry->d_name;
            if (entry_name != "." && entry_name != ".." &&
                ::fnmatch(pattern.c_str(), entry_name.c_str(), 0) == 0)
                files.push_back(folder + (folder == "/" ? "" : "/") + entry_name);
        }
        ::closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The settings MPD reads from a file, in its order: an include's in the include's place. A
// file that cannot be read gives none (MPD itself refuses a missing "include").
void CollectSettings(const std::string& path, std::string_view text, int depth,
                     std::vector<Located>& out)
{
    for (Setting& setting : TopLevelSettings(text)) {
        if (!path.empty() && (setting.name == "include" || setting.name == "include_optional")) {
            if (depth < kIncludeDepth)
                for (const std::string& file : IncludedFiles(path, setting.value))
                    if (const auto included = ReadFileText(file))
                        CollectSettings(file, *included, depth + 1, out);
            continue;
        }
        out.push_back({std::move(setting), depth == 0});
    }
}

std::vector<Located> SettingsRead(std::string_view text, const std::string& path)
{
    std::vector<Located> out;
    CollectSettings(path, text, 0, out);
    return out;
}

// The setting MPD goes by where a name is given more than once: the last.
const Located* LastOf(const std::vector<Located>& settings, std::string_view name)
{
    const Located* last = nullptr;
    for (const Located& located : settings)
        if (located.setting.name == name)
            last = &located;
    return last;
}

// A path as MPD reads it ("~" for the home folder), without a trailing separator.
std::string PathAsRead(std::string path)
{
    // Only the user's own home is expanded; a form such as "~name/x" stays as written. The rest of
    // the path keeps its slash, so "~/m" becomes the home folder followed by "/m".
    if (path == "~" || path.starts_with("~/"))
        path = HomeFolder() + path.substr(1);
    // The player's folder is held with a trailing separator while a user may write it without one;
    // both must compare equal. A lone "/" is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A bind_to_address that names a local socket rather than a host.
bool LocalSocket(const std::string& address)
{
    return !address.empty() && (address[0] == '/' || address[0] == '~' || address[0] == '@');
}

bool PlaylistDirectoryIsTheFolder(const MpdSettings& s, const std::vector<Located>& settings)
{
    const Located* line = LastOf(settings, "playlist_directory");
    return line != nullptr && PathAsRead(line->setting.value) == PathAsRead(s.folder);
}

bool ListensOnTheSocket(const MpdSettings& s, const std::vector<Located>& settings)
{
    for (const Located& located : settings) {
        const Setting& setting = located.setting;
        if (setting.name == "bind_to_address" && LocalSocket(setting.value) &&
            PathAsRead(setting.value) == PathAsRead(s.socket))
            return true;
    }
    return false;
}

} // namespace

bool SoundDeviceVisible()
{
    if (AlsaPlaybackDevice() || Exists("/dev/dsp"))
        return true;
    // A non-empty PULSE_SERVER counts as a device by itself; no connection is tried.
    if (const char* server = std::getenv("PULSE_SERVER"); server != nullptr && *server != '\0')
        return true;
    std::string runtime;
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && *dir != '\0')
        runtime = dir;
    else
        runtime = "/run/user/" + std::to_string(::getuid());
    // These are the sockets the two servers listen on in the user's runtime folder, for example
    // /run/user/1000/pulse/native for user 1000 when XDG_RUNTIME_DIR is unset.
    return Exists(runtime + "/pulse/native") || Exists(runtime + "/pipewire-0");
}

std::string MpdConfigPath(const MpdSettings& settings)
{
    // The folder must already end in a separator, as nothing is put between it and the name.
    // MpdConfigText joins its file names the same way.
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
        // One value that cannot be quoted abandons the whole text, so a partly filled
        // configuration is never returned.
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
    // The folder comes first because the file is written into it; it is made even when the file
    // turns out to need no writing.
    if (!MakeFolders(settings.folder))
        return false;
    const std::string path = MpdConfigPath(settings);
    struct stat info {
    };
    // Whatever stands at the path is left alone, without a look at its content. Checking that is
    // the job of MpdConfigNeedsCorrecting.
    if (::stat(path.c_str(), &info) == 0)
        return true;
    auto text = MpdConfigText(settings, SoundDeviceVisible());
    return text && ReplaceFileContents(path, *text);
}

bool MpdConfigNeedsCorrecting(const MpdSettings& settings, std::string_view text,
                              const std::string& path)
{
    const std::vector<Located> found = SettingsRead(text, path);
    return !PlaylistDirectoryIsTheFolder(settings, found) || !ListensOnTheSocket(settings, found);
}

std::optional<std::string> CorrectedMpdConfig(const MpdSettings& settings, std::string_view text,
                                              const std::string& path)
{
    const std::vector<Located> found = SettingsRead(text, path);
    const auto folder = Quoted(settings.folder);
    const auto socket = Quoted(settings.socket);
    if (!folder || !socket)
        return std::nullopt;

    // The values to put in place, by where they stand; what has no line gets one at the end.
    struct Change {
        std::size_t begin;
        std::size_t end;
        const std::string* value;
    };
    std::vector<Change> changes;
    std::string added;
    if (!PlaylistDirectoryIsTheFolder(settings, found)) {
        const Located* line = LastOf(found, "playlist_directory");
        if (line != nullptr && line->in_file)
            changes.push_back({line->setting.value_begin, line->setting.value_end, &*folder});
        else
            added += "playlist_directory " + *folder + "\n";
    }
    if (!ListensOnTheSocket(settings, found)) {
        const Setting* line = nullptr;
        for (const Located& located : found)
            if (located.in_file && located.setting.name == "bind_to_address" &&
                LocalSocket(located.setting.value) && line == nullptr)
                line = &located.setting;
        if (line != nullptr)
            changes.push_back({line->value_begin, line->value_end, &*socket});
        else
            added += "bind_to_address " + *socket + "\n";
    }

    std::string out;
    std::size_t at = 0;
    std::sort(changes.begin(), changes.end(),
              [](const Change& a, const Change& b) { return a.begin < b.begin; });
    for (const Change& change : changes) {
        out.append(text.substr(at, change.begin - at));
        out += *change.value;
        at = change.end;
    }
    out.append(text.substr(at));
    if (!added.empty()) {
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        out += added;
    }
    return out;
}

bool WriteMpdConfig(const std::string& path, std::string_view text)
{
    // Renaming a new file over a link would put a file of its own in the link's place, and
    // leave the file the user keeps (and links to) as it was.
    std::string target = path;
    struct stat info {
    };
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr)
            return false;
        target = resolved;
    }
    return ReplaceFileContents(target, text);
}

std::string MpdConfigValue(const std::string& path, std::string_view name)
{
    const auto text = ReadFileText(path);
    if (!text)
        return "";
    const std::vector<Located> found = SettingsRead(*text, path);
    const Located* line = LastOf(found, name);
    return line != nullptr ? PathAsRead(line->setting.value) : "";
}

long MpdProcessRunningOn(const std::string& path, std::string_view text)
{
    const std::vector<Located> found = SettingsRead(text, path);
    const Located* line = LastOf(found, "pid_file");
    const std::string pid_file = line != nullptr ? PathAsRead(line->setting.value) : "";
    if (pid_file.empty())
        return 0;
    const auto pid_text = ReadFileText(pid_file);
    if (!pid_text)
        return 0;
    const long pid = std::strtol(pid_text->c_str(), nullptr, 10);
    if (pid <= 1)
        return 0;
    // Its command line: the program, then its arguments, each ended by a NUL.
    const auto command = ReadFileText("/proc/" + std::to_string(pid) + "/cmdline");
    if (!command || command->empty())
        return 0;
    std::vector<std::string> words;
    for (std::size_t at = 0; at < command->size();) {
        std::size_t end = command->find('\0', at);
        if (end == std::string::npos)
            end = command->size();
        words.push_back(command->substr(at, end - at));
        at = end + 1;
    }
    const std::string& program = words.front();
    const std::size_t slash = program.find_last_of('/');
    const std::string base = slash == std::string::npos ? program : program.substr(slash + 1);
    if (!base.starts_with("mpd"))
        return 0;
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i] == path)
            return pid;
    return 0;
}

std::string MpdConfigMusicDirectory(std::string_view text)
{
    for (const Setting& setting : TopLevelSettings(text))
        if (setting.name == "music_directory")
            return PathAsRead(setting.value);
    return "";
}

} // namespace tessaril
