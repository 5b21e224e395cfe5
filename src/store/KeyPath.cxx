/*
 * Folds, compares, splits and joins key paths and names. SameName and FoldedLess fold one
 * character at a time through FoldChar, so they agree with the texts FoldName builds but need no
 * buffer.
 */
#include "store/KeyPath.hxx"

#include <algorithm>

namespace tessaril
{

std::string FoldedKeyPath(std::string_view key)
{
    std::string folded;
    FoldKeyPath(key, folded);
    return folded;
}

std::string FoldedName(std::string_view name)
{
    std::string folded;
    FoldName(name, folded);
    return folded;
}

// The sizes are compared first, since std::equal reads b as far as a is long.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldChar(x) == FoldChar(y);
           });
}

bool FoldedLess::operator()(std::string_view a, std::string_view b) const
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = FoldChar(a[i]);
        const char y = FoldChar(b[i]);
        // Compared as unsigned bytes, so that bytes above 127 sort after ASCII even where char is
        // signed.
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

// The views point into key, whose text must outlive them.
std::vector<std::string_view> KeyNames(std::string_view key)
{
    std::vector<std::string_view> names;
    std::size_t start = 0;
    // For "A\" the second pass starts at 2, the size, adds nothing and sets start to 3, which ends
    // the loop.
    while (start <= key.size()) {
        const std::size_t end = std::min(key.find('\\', start), key.size());
        if (end > start)
            names.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string JoinKeyNames(std::span<const std::string_view> names)
{
    std::string path;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            path += '\\';
        path += names[i];
    }
    return path;
}

} // namespace tessaril
