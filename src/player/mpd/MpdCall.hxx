// What every operation of MpdPlayer has in common, whichever file it is written in.
#pragma once

#include "base/Text.hxx"
#include "player/mpd/MpdLink.hxx"

#include <string_view>

namespace tessaril::mpd_call
{

// Runs body and turns anything it throws into the fallback: no exception leaves an operation.
// Each exchange of the operation with MPD has its deadline for the whole reply.
template <typename T, typename F> T Guarded(T fallback, F&& body)
{
    const MpdLink::Call call;
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

template <typename F> void Guarded(F&& body)
{
    const MpdLink::Call call;
    try {
        body();
    } catch (...) {
    }
}

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

inline long RoundedSeconds(unsigned ms)
{
    return static_cast<long>((ms + 500) / 1000);
}

} // namespace tessaril::mpd_call
