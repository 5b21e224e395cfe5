/*
 * Turns a player's version number into display text. VersionText tries the fixed table first and
 * only then picks digits out of what UpperHex returns, so a table entry overrides the digit rule.
 */
#include "player/PlayerVersion.hxx"

#include <cstdint>

namespace tessaril
{

namespace
{

struct NamedVersion {
    long number;
    const char* text;
};

// These players reported numbers whose hexadecimal digits do not spell their version.
constexpr NamedVersion kNamedVersions[] = {
    {5457, "1.55"}, {5792, "1.6b"}, {5807, "1.60"},  {5808, "1.61"},
    {5809, "1.62"}, {5811, "1.64"}, {5812, "1.666"}, {5813, "1.69"},
};

std::string UpperHex(std::uint32_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string reversed;
    // The loop body runs once even for 0, giving "0", so VersionText can read hex[0]
    // unconditionally.
    do {
        reversed.push_back(digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return {reversed.rbegin(), reversed.rend()};
}

} // namespace

std::string VersionText(long number)
{
    for (const auto& named : kNamedVersions) {
        if (named.number == number)
            return named.text;
    }
    const std::string hex = UpperHex(static_cast<std::uint32_t>(number));
    std::string text;
    text.push_back(hex[0]);
    text.push_back('.');
    if (hex.size() > 1)
        text.push_back(hex[1]);
    // The digit at index 2 is skipped: 0x2091 gives "2.0" and then "1".
    if (hex.size() > 3)
        text.append(hex, 3, std::string::npos);
    return text;
}

} // namespace tessaril
