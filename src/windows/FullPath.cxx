/*
 * Judges the path by its text alone, without asking the disk: "C:\" fails at three characters,
 * "C:\a" passes at four.
 */
#include "windows/FullPath.hxx"

#include "base/Text.hxx"
#include "platform/FileSystem.hxx"

#include <string>

namespace tessaril
{

bool LooksLikeFullPath(std::string_view path)
{
    const std::string trimmed = Trim(path);
    const bool separator = trimmed.find('\\') != std::string::npos ||
                           (kPathSeparator == '/' && trimmed.find('/') != std::string::npos);
    return CharCount(trimmed) > 3 && separator;
}

} // namespace tessaril
