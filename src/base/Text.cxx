#include "base/Text.hxx"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tessaril
{

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char LowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length in bytes of the character that starts at pos. A byte that does not start a well-formed
// UTF-8 sequence (a stray continuation byte, an overlong or cut-off sequence) is a character of
// its own, so a name in another encoding still has a sensible length and is never cut inside.
std::size_t CharLength(std::string_view text, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 1;
    }
    if (pos + length > text.size())
        return 1;
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    if (second < low || second > high)
        return 1;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[pos + i])))
            return 1;
    }
    return length;
}

// Plain ASCII, where a character is a byte: most texts, and the cheap case.
bool IsAscii(std::string_view text)
{
    unsigned char any = 0;
    for (char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Byte offset after the first n characters.
std::size_t OffsetOfChar(std::string_view text, std::size_t n)
{
    if (IsAscii(text))
        return n < text.size() ? n : text.size();
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < text.size(); ++i)
        pos += CharLength(text, pos);
    return pos;
}

} // namespace

double LeadingNumber(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t int_start = pos;
    while (pos < text.size() && IsDigit(text[pos]))
        ++pos;
    const std::string_view int_part = text.substr(int_start, pos - int_start);
    std::string_view frac_part;
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t frac_start = ++pos;
        while (pos < text.size() && IsDigit(text[pos]))
            ++pos;
        frac_part = text.substr(frac_start, pos - frac_start);
    }
    if (int_part.empty() && frac_part.empty())
        return 0;

    // from_chars reads without the locale; it is given only digits and one point, so it cannot
    // read further than the rules allow (no exponent, no "inf").
    std::string digits;
    digits.reserve(int_part.size() + frac_part.size() + 2);
    if (int_part.empty())
        digits += '0';
    else
        digits += int_part;
    if (!frac_part.empty()) {
        digits += '.';
        digits += frac_part;
    }
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                        std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // Only a number with hundreds of digits gets here: a large one reads as the largest
        // number, a tiny one (a fraction after hundreds of zeros) as 0.
        const bool tiny = int_part.find_first_not_of('0') == std::string_view::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::max();
    } else if (result.ec != std::errc()) {
        value = 0;
    }
    return negative ? -value : value;
}

long long LeadingInteger(std::string_view text)
{
    const double value = std::trunc(LeadingNumber(text));
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<long long>::max();
    if (value <= -limit)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(value);
}

bool IsOn(std::string_view text)
{
    return EqualsIgnoreCase(text, "on");
}

bool HasControlCharacter(std::string_view text)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

bool PathPresent(std::string_view text)
{
#ifndef _WIN32
    // An absolute path here begins with "/", which sorts before "0"; it plays the part that a
    // drive letter or "\\" plays on Windows.
    if (!text.empty() && text.front() == '/')
        return true;
#endif
    // char_traits<char> compares as unsigned char, so bytes above 0x7F sort after "0".
    return text > std::string_view("0");
}

std::string Trim(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string Lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = LowerChar(c);
    return result;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerChar(a[i]) != LowerChar(b[i]))
            return false;
    }
    return true;
}

std::size_t CharCount(std::string_view text)
{
    if (IsAscii(text))
        return text.size();
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += CharLength(text, pos))
        ++count;
    return count;
}

std::string FirstChars(std::string_view text, std::size_t n)
{
    return std::string(text.substr(0, OffsetOfChar(text, n)));
}

std::string LastChars(std::string_view text, std::size_t n)
{
    if (IsAscii(text))
        return std::string(n >= text.size() ? text : text.substr(text.size() - n));
    const std::size_t count = CharCount(text);
    if (n >= count)
        return std::string(text);
    return std::string(text.substr(OffsetOfChar(text, count - n)));
}

std::string CutWithDots(std::string_view text, std::size_t max, std::size_t keep)
{
    if (CharCount(text) <= max)
        return std::string(text);
    return FirstChars(text, keep) + "...";
}

std::string NumberText(double value)
{
    if (value == 0)
        return "0"; // also -0
    if (std::isnan(value))
        return "0";
    // Fixed notation with no precision given is the shortest text that reads back the same
    // value, and never has an exponent. The largest double has 309 digits.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

} // namespace tessaril
