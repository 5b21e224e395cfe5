/*
 * Pins down the text helpers with tables of input and expected output: reading leading numbers, on
 * and path checks, trimming and case folding, counting and cutting by UTF-8 character, and
 * printing numbers. The tests share no state, so a new case is usually one more row. Printing and
 * reading numbers meet in a round trip, where the text from one must give the same double through
 * the other.
 */
#include "base/Text.hxx"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

namespace tessaril
{
namespace
{

// Reads blanks, a sign, digits and one decimal point, then stops; without a digit the result is 0.
// Exponents, hex and names aren't numbers here: "1e5" is 1, "0x10" is 0 and "inf" is 0, where
// strtod would give 100000, 16 and infinity.
TEST(LeadingNumber, ReadsTheLeadingDecimalNumberOnly)
{
    static constexpr struct {
        std::string_view text;
        double expected;
    } cases[] = {
        {"10", 10},
        {"10 min", 10},
        {"5.5", 5.5},
        {"abc", 0},
        {"", 0},
        {" -3", -3},
        {"\t+7", 7},
        {".5", 0.5},
        {"-.25", -0.25},
        {"5.", 5},
        {"1e5", 1},
        {"1E5", 1},
        {"0x10", 0},
        {"- 3", 0},
        {"-", 0},
        {".", 0},
        {"3.2.1", 3.2},
        {"  12abc", 12},
        {"1,5", 1},
        {"007", 7},
        {"inf", 0},
        {"nan", 0},
        {"0.1", 0.1},
        {"600", 600},
        {"-0", 0},
        {"12 34", 12},
        {"\xC2\xA0"
         "5",
         0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(LeadingNumber, HugeAndTinyNumbersStayFinite)
{
    // 400 nines lie far beyond the double range of about 1.8e308, and the result must be the
    // largest finite value, not infinity.
    const std::string huge(400, '9');
    EXPECT_EQ(LeadingNumber(huge), std::numeric_limits<double>::max());
    EXPECT_EQ(LeadingNumber("-" + huge), -std::numeric_limits<double>::max());
    // This is 1e-401, below the smallest double above zero, so it becomes 0.
    EXPECT_EQ(LeadingNumber("0." + std::string(400, '0') + "1"), 0);
}

// Cutting toward zero makes -5.9 into -5, where rounding down would give -6. Values beyond long
// long stop at its limits, since converting such a double directly is undefined.
TEST(LeadingInteger, CutsTowardZeroAndClamps)
{
    static constexpr struct {
        std::string_view text;
        long long expected;
    } cases[] = {
        {"15", 15},
        {"5.9", 5},
        {"-5.9", -5},
        {"abc", 0},
        {" 3 jobs", 3},
        {"99999999999999999999999", std::numeric_limits<long long>::max()},
        {"-99999999999999999999999", std::numeric_limits<long long>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInteger(c.text), c.expected) << '"' << c.text << '"';
}

// The whole text must match: a blank at either end already makes it not on.
TEST(IsOn, OnlyOnInAnyCase)
{
    static constexpr struct {
        std::string_view text;
        bool on;
    } cases[] = {
        {"on", true},   {"ON", true},   {"On", true}, {"oN", true},
        {"off", false}, {"yes", false}, {"", false},  {" on", false},
        {"on ", false}, {"onn", false}, {"1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOn(c.text), c.on) << '"' << c.text << '"';
}

// Text counts as present when it sorts after "0" byte by byte or is an absolute path. Space, "-"
// and "." come before "0", and so does "/", so "/home/radio/a.mp3" depends on the path rule, which
// differs by platform.
TEST(PathPresent, TextsAfterZeroAndAbsolutePaths)
{
    static constexpr struct {
        std::string_view text;
        bool present;
    } cases[] = {
        {"0", false},
        {"", false},
        {" C:\\a.mp3", false},
        {"-x", false},
        {".\\a.mp3", false},
        {"C:\\a.mp3", true},
        {"\\\\server\\a.mp3", true},
        {"00", true}, // sorts after "0"
        {"1", true},
        {"http://radio/stream", true},
        {"line://title=Tessaril_Scheduled_Live_Feed", true},
        {"\xC3\xA9t\xC3\xA9.mp3", true}, // bytes above 0x7F sort after "0"
#ifndef _WIN32
        {"/home/radio/a.mp3", true},
#else
        {"/home/radio/a.mp3", false},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathPresent(c.text), c.present) << '"' << c.text << '"';
}

TEST(Trim, RemovesSpacesAndTabsAtBothEnds)
{
    EXPECT_EQ(Trim("  a b \t"), "a b");
    EXPECT_EQ(Trim("\t\t"), "");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(Trim("x"), "x");
    EXPECT_EQ(Trim("\na\n"), "\na\n"); // line breaks are not blanks
}

TEST(Lower, AsciiOnly)
{
    EXPECT_EQ(Lower("MoNDAY Z"), "monday z");
    EXPECT_EQ(Lower("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89"); // "ÉTÉ": É is left alone
    EXPECT_TRUE(EqualsIgnoreCase("Friday", "FRIDAY"));
    EXPECT_FALSE(EqualsIgnoreCase("Friday", "Fridays"));
    // The second bytes, A9 and 89, differ by just the bit that separates ASCII cases, so folding
    // that bit in every byte would wrongly make these equal.
    EXPECT_FALSE(EqualsIgnoreCase("\xC3\xA9", "\xC3\x89"));
}

// The text has 11 characters in 18 bytes. Its literal is in two pieces because the "c" of "code"
// would otherwise be read as one more hex digit of the escape before it.
TEST(Characters, CountAndCutByCodePoint)
{
    // "Ünïcode ♪ 🎵": multi-byte characters of two, three and four bytes.
    const std::string_view text = "\xC3\x9Cn\xC3\xAF"
                                  "code \xE2\x99\xAA \xF0\x9F\x8E\xB5";
    EXPECT_EQ(CharCount(text), 11u);
    EXPECT_EQ(FirstChars(text, 3), "\xC3\x9Cn\xC3\xAF");
    EXPECT_EQ(LastChars(text, 3), "\xE2\x99\xAA \xF0\x9F\x8E\xB5");
    EXPECT_EQ(FirstChars(text, 100), text);
    EXPECT_EQ(LastChars(text, 100), text);
    EXPECT_EQ(FirstChars(text, 0), "");
    EXPECT_EQ(LastChars(text, 0), "");
}

// After a byte that starts no valid sequence, decoding resumes at the very next byte. In "a\xC3(b"
// the lead byte counts alone and "(" is still a character, which makes 4.
TEST(Characters, InvalidBytesCountAsOneEach)
{
    static constexpr struct {
        std::string_view text;
        std::size_t count;
    } cases[] = {
        {"", 0},
        {"\xE9t\xE9", 3},        // Latin-1 "été"
        {"\x80\x80", 2},         // stray continuation bytes
        {"\xC3", 1},             // cut-off sequence at the end
        {"\xE2\x99", 2},         // cut-off three-byte sequence
        {"\xC0\xAF", 2},         // overlong "/"
        {"\xED\xA0\x80", 3},     // a surrogate half
        {"\xF5\x80\x80\x80", 4}, // beyond U+10FFFF
        {"a\xC3(b", 4},          // lead byte followed by a non-continuation byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharCount(c.text), c.count) << testing::PrintToString(std::string(c.text));
    // Cutting never splits a valid character, and keeps invalid bytes whole.
    EXPECT_EQ(FirstChars("\xE9t\xE9", 2), "\xE9t");
    // Counting from the end must find the same boundaries as counting from the start.
    EXPECT_EQ(LastChars("a\xC3(b", 3), "\xC3(b");
}

// The second argument is the longest length left alone, the third how many characters are kept
// before the dots. 40 characters become 32 plus 3 dots, 35 in all, while exactly 35 stay
// unchanged.
TEST(CutWithDots, JobListNames)
{
    const std::string forty(40, 'n');
    const std::string thirty_five(35, 'n');
    EXPECT_EQ(CutWithDots(forty, 35, 32), std::string(32, 'n') + "...");
    EXPECT_EQ(CutWithDots(thirty_five, 35, 32), thirty_five);
    EXPECT_EQ(CutWithDots("", 35, 32), "");
    // 36 two-byte characters are 36 characters, not 72: cut to 32 characters.
    std::string umlauts;
    for (int i = 0; i < 36; ++i)
        umlauts += "\xC3\xBC";
    const std::string cut = CutWithDots(umlauts, 35, 32);
    EXPECT_EQ(CharCount(cut), 35u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    // 70 bytes are 35 two-byte characters, just at the limit, so nothing is cut.
    EXPECT_EQ(CutWithDots(umlauts.substr(0, 70), 35, 32), umlauts.substr(0, 70));
}

// Digits stop as soon as the text identifies the double, so a third has 16 of them. Large values
// are written out in full, and negative zero loses its sign.
TEST(NumberText, ShortestTextWithoutExponent)
{
    static constexpr struct {
        double value;
        std::string_view text;
    } cases[] = {
        {300, "300"},   {5.5, "5.5"},
        {0.25, "0.25"}, {0, "0"},
        {-0.0, "0"},    {-12, "-12"},
        {0.1, "0.1"},   {1e20, "100000000000000000000"},
        {600, "600"},   {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(NumberText, ReadsBackTheSameNumber)
{
    // Includes the smallest and largest positive doubles, whose plain decimal texts run to
    // hundreds of characters. The comparison is exact, so neither direction may be off by even the
    // last bit.
    for (double value : {0.1, 2.675, 123456.789, 1e-7, 5e-324, 1.7976931348623157e308, -3.5})
        EXPECT_EQ(LeadingNumber(NumberText(value)), value) << NumberText(value);
}

} // namespace
} // namespace tessaril
