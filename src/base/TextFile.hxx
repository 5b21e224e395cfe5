// Whole text files: read into lines, written with CR LF, appended to, and replaced so that a
// crash or a failed write never leaves a half-written file behind. Bytes pass unchanged: the
// files are in the system's character set (UTF-8 on Linux). Paths are UTF-8.
//
// Every call opens, works on and closes its file before it returns; nothing is kept open.
// None of them throws.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

// A line ends at CR LF or at a lone CR. On POSIX a lone LF ends a line too, since playlists and
// logs made there by other tools use it; on Windows a lone LF stays part of its line, as the
// system's own line reading does.
#ifdef _WIN32
constexpr bool kLoneLineFeedEndsLine = false;
#else
constexpr bool kLoneLineFeedEndsLine = true;
#endif

// The lines of a text, without their ends. A last line without an end is included; a text that
// ends with a line end has no empty line after it, and an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text,
                                    bool lone_lf_ends_line = kLoneLineFeedEndsLine);

// The length of the first line's end at text[at] (2 for CR LF, 1 for a lone CR or, when it
// counts, a lone LF), 0 when no line ends there.
std::size_t LineEndAt(std::string_view text, std::size_t at,
                      bool lone_lf_ends_line = kLoneLineFeedEndsLine);

// Each line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// The whole file; nothing when it cannot be opened or read.
std::optional<std::string> ReadFileText(const std::string& path);

// ReadFileText split into lines.
std::optional<std::vector<std::string>> ReadLines(const std::string& path);

// Appends one line and its CR LF, creating the file when it is missing.
bool AppendLine(const std::string& path, std::string_view line);

// AppendLine for a file that must hold whole lines only: the line and its CR LF are written
// together, and when they cannot all be written (a full disk) the file is cut back to its
// length before the call, or removed when the call created it. False then; true when the whole
// line is in the file.
bool AppendWholeLine(const std::string& path, std::string_view line);

// Replaces the file's contents, or creates it: the text goes to a new file beside it, is
// flushed to disk, and that file is renamed over the old one. A crash at any moment leaves
// either the old file or the new one; on a failure the old file stays as it was, the new one
// is removed and false is returned, with the platform's error number in *error_number when
// asked for. A replaced file keeps its permissions, and a file we may not write to is refused.
bool ReplaceFileContents(const std::string& path, std::string_view text,
                         int* error_number = nullptr);

// ReplaceFileContents with the lines joined by JoinLines.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines);

// Removes the first line of a text file (up to its first line end as SplitLines reads it, or
// the whole text when it has none) and writes every later line back ending in CR LF, through
// ReplaceFileContents. False, with the file unchanged, when it cannot be read or replaced.
bool DropFirstLine(const std::string& path);

// The steps of ReplaceFileContents at which a test may stop or fail it.
enum class ReplaceStep {
    Written, // the new file is written, not yet flushed
    Flushed, // the new file is on disk, not yet renamed
    Renamed, // the new file has taken the old one's name; too late to fail
};

// Test seam: called at each step of ReplaceFileContents; returning false makes the Written or
// Flushed step fail as a failed write would. An empty function (the default) lets every step pass.
// Not for use while other threads replace files.
void SetReplaceStepHook(std::function<bool(ReplaceStep)> hook);

} // namespace tessaril
