// Key paths and names as every store reads and compares them, so that the stores agree on
// which spellings address one key or value.
//
// A key path is backslash separated; empty components are ignored, so "\A\\B\" addresses the
// same key as "A\B", and the empty path is the root itself. Key and value names compare without
// regard to ASCII case, as the registry compares them for the names the program uses; a stored
// name keeps the letter case it was created with.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

constexpr char FoldChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The path as it compares: empty components dropped ("\A\\B\" is "a\b"), ASCII letters
// lower-cased. Written into a buffer the caller keeps, so that a lookup allocates nothing; this
// runs for every read and write of the stores on disk.
inline void FoldKeyPath(std::string_view key, std::string& out)
{
    // Written in place: the folded path is never longer than the key.
    out.resize(key.size());
    char* to = out.data();
    std::size_t length = 0;
    bool cut = false;
    for (char c : key) {
        if (c == '\\') {
            cut = true;
            continue;
        }
        if (cut && length > 0)
            to[length++] = '\\';
        cut = false;
        to[length++] = FoldChar(c);
    }
    out.resize(length);
}

inline void FoldName(std::string_view name, std::string& out)
{
    out.resize(name.size());
    for (std::size_t i = 0; i < name.size(); ++i)
        out[i] = FoldChar(name[i]);
}

// The same as new texts: two spellings of one key or value give the same text.
std::string FoldedKeyPath(std::string_view key);
std::string FoldedName(std::string_view name);

// Whether two names are one, and their order as their folded spellings sort (byte by byte).
bool SameName(std::string_view a, std::string_view b);
struct FoldedLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// The names of a key path, as spelt, empty components dropped.
std::vector<std::string_view> KeyNames(std::string_view key);
// Names joined into a key path again.
std::string JoinKeyNames(std::span<const std::string_view> names);

} // namespace tessaril
