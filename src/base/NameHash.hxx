// A short name that stands for any text, the same on every run and every platform: 16 hex
// digits of its FNV-1a hash. For names of locks and sockets that must be derived from a path
// or key of any length.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tessaril
{

inline std::string NameHash(std::string_view text)
{
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

} // namespace tessaril
