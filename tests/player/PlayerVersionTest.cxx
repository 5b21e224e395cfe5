#include "player/PlayerVersion.hxx"

#include <gtest/gtest.h>

namespace tessaril
{
namespace
{

TEST(VersionText, NamedNumbersAndHexDigits)
{
    static constexpr struct {
        long number;
        const char* text;
    } cases[] = {
        // Early players named by table.
        {5457, "1.55"},
        {5792, "1.6b"},
        {5807, "1.60"},
        {5808, "1.61"},
        {5809, "1.62"},
        {5811, "1.64"},
        {5812, "1.666"},
        {5813, "1.69"},
        // Between the named ones: read from the digits 16B2.
        {5810, "1.62"},
        // The third hexadecimal digit is left out.
        {0x2095, "2.05"},
        {0x2091, "2.01"},
        {0x2000, "2.00"},
        {0x1700, "1.70"},
        {0x2A5F, "2.AF"},
        {0x12345, "1.245"},
        // Short numbers: as many digits as there are.
        {0, "0."},
        {0x5, "5."},
        {0x12, "1.2"},
        {0x123, "1.2"},
        // A negative reply reads as its 32-bit digits.
        {-1, "F.FFFFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionText(c.number), c.text) << "number " << c.number;
}

} // namespace
} // namespace tessaril
