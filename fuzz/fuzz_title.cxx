// The player's window title and its times as the now-playing monitor reads them: whatever the
// player puts there, the lines come out within their lengths and the program keeps running.
#include "FuzzInput.hxx"
#include "base/Text.hxx"
#include "engine/Monitor.hxx"

#include <cstring>

using namespace tessaril;
using tessaril::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    double times[2] = {};
    for (double& t : times) {
        std::uint8_t bytes[sizeof(double)];
        for (auto& b : bytes)
            b = in.Byte();
        std::memcpy(&t, bytes, sizeof t);
    }
    const std::string_view title = in.Rest();

    const TitleParts parts = ParseTitleParts(title);
    Check(CharCount(parts.artist) <= kTitleMaxChars && CharCount(parts.title) <= kTitleMaxChars,
          "the parts come from the title's first characters", title);
    const TitleParts shown = ShortenTitleParts(parts);
    Check(CharCount(shown.title) <= 55 && CharCount(shown.artist) <= 53, "the shown parts are cut",
          title);

    for (const double t : times) {
        if (const auto text = MinutesSeconds(t))
            Check(text->size() == 5 && (*text)[2] == ':', "a time shows as mm:ss", *text);
    }
    if (const auto text = RemainingMinutesSeconds(times[0], times[1]))
        Check(text->size() == 5 && (*text)[2] == ':', "a remaining time shows as mm:ss", *text);
    return 0;
}
