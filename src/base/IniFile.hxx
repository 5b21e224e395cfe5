// Keys of INI files (job files, the player's settings file), read and written the way the
// Windows profile functions do, on every platform, so a file moves between them unchanged.
//
// A section line holds its name in square brackets; the lines under it hold a key, "=" and the
// value (a value may itself contain "="); a line beginning with ";" is a comment. Section and key
// names are matched without regard to ASCII case and blanks around them; the first section of
// a name and, within it, the first key of a name are the ones read and written. Lines end at
// CR LF, a lone CR or a lone LF; a UTF-8 byte-order mark at the start is ignored.
#pragma once

#include <string>
#include <string_view>

namespace tessaril
{

// The longest value a read gives back, in characters: what fits a 255-character buffer.
constexpr std::size_t kIniValueMaxChars = 254;

// The value of the key with blanks around it removed, then one pair of enclosing quotes ("..."
// or '...') removed, then cut to kIniValueMaxChars characters. A missing file, section or key,
// and a value that comes out empty, give fallback.
std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view fallback);

// Writes one key: its value is replaced where the key stands, or the key is added after the
// last line of its section, or the section is added at the end of the file; the file is created
// when missing. Every other line stays as it was, byte for byte; new lines end in CR LF. The
// file is replaced whole through ReplaceFileContents, so a failed write leaves it as it was.
//
// Refused, with EINVAL: an empty section or key, a line end in any of the three texts (it would
// add lines of its own to the file), a "]" in the section, or a key that contains "=" or begins
// with "[" or ";" (it would not read back as that key). On failure false is returned with the
// platform's error number in *error_number when asked for.
bool WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value, int* error_number = nullptr);

// The same read and write on a file's text held in memory, for a caller that reads or writes
// many keys of one file: the file is then read once and written once, with exactly the result
// that one ReadIniValue or WriteIniValue per key gives. WriteIniText refuses what WriteIniValue
// refuses (EINVAL) and leaves the text as it was then.
std::string ReadIniText(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view fallback);
bool WriteIniText(std::string& text, std::string_view section, std::string_view key,
                  std::string_view value, int* error_number = nullptr);

} // namespace tessaril
