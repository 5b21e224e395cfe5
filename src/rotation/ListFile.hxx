// List files: the jingle list ("#JLSLIST", .jls), the heavy-rotation song list ("#HLSLIST",
// .hls) and extended M3U playlists ("#EXTM3U"), read into the paths they list, and a rotation
// list formatted for saving. Either list may be loaded from a file of any of the three kinds.
//
// This is the file side only: the list's store side takes the items of a ListFile in order, and
// hands its own items to WriteListFile.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

enum class ListKind {
    Jingles,  // "#JLSLIST"
    Songs,    // "#HLSLIST"
    Playlist, // "#EXTM3U"
};

// The header line of a kind of list file.
std::string_view ListHeader(ListKind kind);

// How paths are read: "\" folders, drives and network paths (Windows), or "/" folders (POSIX).
enum class PathStyle { Windows, Posix };
#ifdef _WIN32
constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// The folder part of a path: up to and including its last separator, a separator appended when
// there is none ("D:\Lists\rock.m3u" gives "D:\Lists\", "rock.m3u" gives "\"). "" gives "".
std::string FolderOfPath(std::string_view path, PathStyle style = kNativePathStyle);

// A path line of a playlist in the folder of the list (as FolderOfPath gives it). A stream
// address (any line containing "://") is taken as it stands. On Windows a line with a drive
// ("C:...") or beginning with "\\" stands too, one beginning with a single "\" is put on the
// folder's drive, and any other line is put in the folder. On POSIX a line beginning with "/"
// stands and any other line is put in the folder.
std::string ResolvePlaylistLine(std::string_view line, std::string_view folder,
                                PathStyle style = kNativePathStyle);

// Why a file gave no list. Whatever the reason, the list it was meant for stays unchanged.
enum class ListRefusal {
    None,
    Missing,    // no such file
    Unreadable, // it is there but could not be read
    NoHeader,   // empty, or its first line is not exactly one of the three headers
};

struct ListFile {
    ListRefusal refusal = ListRefusal::None;
    ListKind kind = ListKind::Jingles;
    std::vector<std::string> items; // in file order

    bool Accepted() const { return refusal == ListRefusal::None; }
};

// The list in a file's text. Comment lines (first character "#") and lines that are empty or
// only blanks are skipped; every other line is an item, taken as it stands in jingle and song
// lists (blanks included), resolved against folder in playlists.
ListFile ParseListFile(std::string_view text, std::string_view folder,
                       PathStyle style = kNativePathStyle);

// The list in the file at path, its playlist lines resolved against the file's own folder.
ListFile ReadListFile(const std::string& path);

// The text a list is saved as: its header, then one line per item, every line ending in CR LF.
std::string FormatListFile(ListKind kind, const std::vector<std::string>& items);

// Saves a list, creating or replacing the file. Nothing is written, and false returned, for an
// empty list or a path that is empty or only blanks. The file is replaced through
// ReplaceFileContents, so a failed save leaves the previous file as it was.
bool WriteListFile(const std::string& path, ListKind kind, const std::vector<std::string>& items);

} // namespace tessaril
