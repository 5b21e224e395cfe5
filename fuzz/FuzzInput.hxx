// A fuzzer's bytes taken apart: a few small numbers from the front, then texts split at NUL
// bytes, so one input can carry several arguments and still mutate well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tessaril::fuzz
{

class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size)
    {
    }

    // The next byte, 0 when there is none.
    std::uint8_t Byte()
    {
        if (rest_.empty())
            return 0;
        const auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }

    // The text up to the next NUL (which is dropped), or all that is left.
    std::string_view Text()
    {
        const std::size_t nul = rest_.find('\0');
        const std::string_view text = rest_.substr(0, nul);
        rest_ = nul == std::string_view::npos ? std::string_view() : rest_.substr(nul + 1);
        return text;
    }

    std::string_view Rest()
    {
        const std::string_view text = rest_;
        rest_ = {};
        return text;
    }

private:
    std::string_view rest_;
};

// A broken property: report it and abort, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "property broken: %s\n%.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

inline void Check(bool ok, const char* what, std::string_view detail = {})
{
    if (!ok)
        Fail(what, detail);
}

} // namespace tessaril::fuzz
