// The reading rules for stored and typed texts: every setting, job value and list value passes
// through them, so none may crash or give a value outside what it promises.
#include "FuzzInput.hxx"
#include "base/Text.hxx"
#include "base/Time.hxx"

#include <cmath>

using namespace tessaril;
using tessaril::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::size_t max = in.Byte();
    const std::size_t keep = in.Byte() % (max + 1);
    const int max_length = static_cast<std::int8_t>(in.Byte());
    const std::string_view text = in.Rest();

    const double number = LeadingNumber(text);
    Check(!std::isnan(number), "LeadingNumber gives a number", text);
    const long long whole = LeadingInteger(text);
    Check(std::isinf(number) || std::fabs(static_cast<double>(whole)) <= std::fabs(number) + 1,
          "LeadingInteger stays within the number", text);

    if (const auto t = ParseTime(text)) {
        Check(t->seconds >= 0 && t->seconds < kSecondsPerDay, "ParseTime gives a time of day",
              text);
        Check(ParseTime(FormatTime(*t)) == t, "a parsed time reads back from its text", text);
    }
    if (const auto d = ParseDate(text)) {
        Check(d->Valid(), "ParseDate gives a real date", text);
        Check(ParseDate(FormatDate(*d)) == d, "a parsed date reads back from its text", text);
        Check(!FormatLongDate(*d).empty(), "a parsed date has a long form", text);
    }

    const std::string cut = CutWithDots(text, max, keep);
    const std::size_t count = CharCount(text);
    if (count <= max)
        Check(cut == text, "a short enough text stays whole", text);
    else
        Check(CharCount(cut) <= keep + 3 && cut.ends_with("..."), "a long text is cut", text);

    const std::string days = WeeklyDaysText(text, max_length);
    const std::size_t days_max = max_length > 0 ? static_cast<std::size_t>(max_length) : 0;
    Check(CharCount(days) <= days_max + 3, "the weekly days line keeps its length", text);

    // Cutting never splits a character in two: the parts put together give the text back.
    const std::size_t n = keep;
    Check(FirstChars(text, n) + LastChars(text, count > n ? count - n : 0) == text,
          "first and last characters make up the text", text);
    return 0;
}
