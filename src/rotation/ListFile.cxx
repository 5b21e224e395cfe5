/*
 * Turns list files into a kind and a set of items, and items back into text. Reading goes from the
 * file's text through its first line, which decides the kind, to its item lines; only playlist
 * entries are resolved against the list's own folder. Refusals come back as a reason inside the
 * returned list. Writing uses the same headers, so both directions agree on how a kind is marked.
 */
#include "rotation/ListFile.hxx"

#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "platform/FileSystem.hxx"

namespace tessaril
{

namespace
{

char SeparatorOf(PathStyle style)
{
    return style == PathStyle::Windows ? '\\' : '/';
}

} // namespace

std::string_view ListHeader(ListKind kind)
{
    switch (kind) {
    case ListKind::Jingles:
        return "#JLSLIST";
    case ListKind::Songs:
        return "#HLSLIST";
    case ListKind::Playlist:
        return "#EXTM3U";
    }
    return "#JLSLIST";
}

std::string FolderOfPath(std::string_view path, PathStyle style)
{
    if (path.empty())
        return "";
    const char separator = SeparatorOf(style);
    const auto last = path.rfind(separator);
    if (last == std::string_view::npos)
        return std::string(1, separator);
    // The trailing separator stays, so a relative name can be appended directly: "/a/b.m3u" gives
    // "/a/".
    return std::string(path.substr(0, last + 1));
}

std::string ResolvePlaylistLine(std::string_view line, std::string_view folder, PathStyle style)
{
    // Stream addresses must be caught first, or they would get the folder put in front.
    if (line.find("://") != std::string_view::npos)
        return std::string(line);

    if (style == PathStyle::Posix) {
        if (line.starts_with('/'))
            return std::string(line);
        return std::string(folder) + std::string(line);
    }

    std::string path(line);
    if (!(path.size() >= 2 && path[1] == ':') && !path.starts_with('\\'))
        path = std::string(folder) + path;
    // A path from the drive's root takes only the folder's drive: with folder "C:\Music\",
    // "\x.mp3" becomes "C:\x.mp3", while a "\\server" path stays as it is.
    if (path.starts_with('\\') && !path.starts_with("\\\\"))
        path = std::string(folder.substr(0, 2)) + path;
    return path;
}

ListFile ParseListFile(std::string_view text, std::string_view folder, PathStyle style)
{
    ListFile list;
    const auto lines = SplitLines(text);
    if (lines.empty()) {
        list.refusal = ListRefusal::NoHeader;
        return list;
    }
    // The match is exact, with no trimming or case folding.
    if (lines.front() == ListHeader(ListKind::Jingles))
        list.kind = ListKind::Jingles;
    else if (lines.front() == ListHeader(ListKind::Songs))
        list.kind = ListKind::Songs;
    else if (lines.front() == ListHeader(ListKind::Playlist))
        list.kind = ListKind::Playlist;
    else {
        list.refusal = ListRefusal::NoHeader;
        return list;
    }

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Trim only tests for blank lines; a kept jingle or song line retains its outer spaces.
        if (line.starts_with('#') || Trim(line).empty())
            continue;
        if (list.kind == ListKind::Playlist)
            list.items.push_back(ResolvePlaylistLine(line, folder, style));
        else
            list.items.push_back(line);
    }
    return list;
}

ListFile ReadListFile(const std::string& path)
{
    ListFile list;
    if (path.empty() || !FileExists(path)) {
        list.refusal = ListRefusal::Missing;
        return list;
    }
    const auto text = ReadFileText(path);
    if (!text) {
        list.refusal = ListRefusal::Unreadable;
        return list;
    }
    return ParseListFile(*text, FolderOfPath(path));
}

std::string FormatListFile(ListKind kind, const std::vector<std::string>& items)
{
    std::string text(ListHeader(kind));
    text += "\r\n";
    for (const auto& item : items) {
        text += item;
        text += "\r\n";
    }
    return text;
}

bool WriteListFile(const std::string& path, ListKind kind, const std::vector<std::string>& items)
{
    // Refused before the file is touched, so an empty list never overwrites an existing one.
    if (items.empty() || Trim(path).empty())
        return false;
    return ReplaceFileContents(path, FormatListFile(kind, items));
}

} // namespace tessaril
