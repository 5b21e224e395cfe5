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

void MarkMissingFile(EntryBox& field)
{
    const std::string path = Trim(field.Text());
    const bool missing =
        !path.empty() && path.find("://") == std::string::npos && !FileExists(path);
    field.SetTextColour(missing ? kRed : kBlack);
    field.SetToolTip(missing ? kFileNotFound : std::string_view());
}

} // namespace tessaril
