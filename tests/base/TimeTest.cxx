/*
 * Checks the clock and calendar helpers: times of day held as seconds since midnight, dates turned
 * into day counts and back, and the English texts written from them and read again. Tables hold
 * the border cases, and two loops then send long runs of days through both directions to catch
 * what a table misses. Day number 0 is 1 January 1970 and weekday 0 is Sunday. The last tests take
 * a schedule text and list its days when it starts with a lower-case "w".
 */
#include "base/Time.hxx"

#include <gtest/gtest.h>

#include <string_view>

namespace tessaril
{
namespace
{

TEST(FormatTime, TwoDigitsEach)
{
    EXPECT_EQ(FormatTime(TimeOfDay::Hms(0, 0, 0)), "00:00:00");
    EXPECT_EQ(FormatTime(TimeOfDay::Hms(7, 5, 9)), "07:05:09");
    EXPECT_EQ(FormatTime(TimeOfDay::Hms(23, 59, 59)), "23:59:59");
}

// Needs three fields of one or two digits, each within its range. Blanks may surround a field but
// not split it: "0 : 5 : 0" is 5 * 60 = 300, while "1 0:00:00" is refused.
TEST(ParseTime, StrictAndLooseForms)
{
    static constexpr struct {
        std::string_view text;
        int seconds; // -1: no time
    } cases[] = {
        {"10:00:00", 36000},
        {"00:00:00", 0},
        {"23:59:59", 86399},
        {"7:5:9", 7 * 3600 + 5 * 60 + 9},
        {"0 : 5 : 0", 300},
        {" 07:00:00 ", 25200},
        {"\t07 :00: 00", 25200},
        {"24:00:00", -1},
        {"10:60:00", -1},
        {"10:00:60", -1},
        {"10:00", -1},
        {"10:00:00:00", -1},
        {"", -1},
        {"abc", -1},
        {"100:00:00", -1},
        {"10:00:00 pm", -1},
        {"-1:00:00", -1},
        {"1 0:00:00", -1},
        {"10::00", -1},
        {"10:00:", -1},
    };
    for (const auto& c : cases) {
        const auto t = ParseTime(c.text);
        // A negative number can mark a refusal because real times run from 0 to 86399.
        if (c.seconds < 0) {
            EXPECT_FALSE(t.has_value()) << '"' << c.text << '"';
        } else {
            // Stops the test when there is no time, as the next line dereferences it.
            ASSERT_TRUE(t.has_value()) << '"' << c.text << '"';
            EXPECT_EQ(t->seconds, c.seconds) << '"' << c.text << '"';
        }
    }
}

// The result stays within 0 to 86399. C++ remainders keep the sign of the dividend, so going
// backwards needs a correction: 100 - 3 * 86400 - 101 is one second before a midnight, which gives
// 86399. The last row is far too large for an int, so the days must be taken off in 64 bits.
TEST(AddSeconds, WrapsPastMidnightBothWays)
{
    static constexpr struct {
        int start;
        long long add;
        int expected;
    } cases[] = {
        {3600, 60, 3660},
        {86399, 1, 0},
        {0, -1, 86399},
        {100, -86400, 100},
        {100, 3 * 86400 + 5, 105},
        {100, -3 * 86400 - 101, 86399},
        {0, 9'000'000'000'000'000'000LL, static_cast<int>(9'000'000'000'000'000'000LL % 86400)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddSeconds({c.start}, c.add).seconds, c.expected) << c.start << " + " << c.add;
}

TEST(TimeDistance, RegardlessOfSign)
{
    EXPECT_EQ(TimeDistance(TimeOfDay::Hms(10, 0, 0), TimeOfDay::Hms(10, 0, 15)), 15);
    EXPECT_EQ(TimeDistance(TimeOfDay::Hms(10, 0, 15), TimeOfDay::Hms(10, 0, 0)), 15);
    // The distance doesn't wrap: one second across midnight counts as nearly the whole day.
    EXPECT_EQ(TimeDistance(TimeOfDay::Hms(23, 59, 59), TimeOfDay::Hms(0, 0, 0)), 86399);
    EXPECT_EQ(TimeDistance({5}, {5}), 0);
}

// Day 0 is a Thursday, 4, and day -1 must give 3, so negative day numbers need a remainder that
// isn't negative. 2100 is no leap year: 28 February and 1 March have the neighbouring numbers
// 47540 and 47541.
TEST(Date, DayNumbersAndWeekdays)
{
    static constexpr struct {
        Date date;
        long long day_number;
        int weekday;
    } cases[] = {
        {{1970, 1, 1}, 0, 4},      {{1969, 12, 31}, -1, 3},  {{2000, 2, 29}, 11016, 2},
        {{2000, 3, 1}, 11017, 3},  {{2010, 3, 5}, 14673, 5}, {{1900, 3, 1}, -25508, 4},
        {{2100, 2, 28}, 47540, 0}, {{2100, 3, 1}, 47541, 1}, {{1, 1, 1}, -719162, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.date.DayNumber(), c.day_number) << FormatDate(c.date);
        EXPECT_EQ(c.date.Weekday(), c.weekday) << FormatDate(c.date);
        EXPECT_EQ(Date::FromDayNumber(c.day_number), c.date) << c.day_number;
    }
    // Every day of four centuries makes the round trip and follows the one before.
    Date previous = Date::FromDayNumber(-1);
    // 400 * 365 + 97 leap days = 146097, after which the Gregorian calendar repeats.
    for (long long n = 0; n < 146097; ++n) {
        const Date d = Date::FromDayNumber(n);
        // Fatal checks, so a mistake reports the first bad day instead of many thousands.
        ASSERT_TRUE(d.Valid()) << n;
        ASSERT_EQ(d.DayNumber(), n);
        ASSERT_LT(previous, d);
        ASSERT_EQ(d.Weekday(), (previous.Weekday() + 1) % 7);
        previous = d;
    }
}

TEST(Date, AddDaysCrossesMonthsAndYears)
{
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Date{2010, 12, 31}.AddDays(1)), (Date{2011, 1, 1}));
    EXPECT_EQ((Date{2012, 3, 1}.AddDays(-1)), (Date{2012, 2, 29}));
    EXPECT_EQ((Date{2011, 3, 1}.AddDays(-1)), (Date{2011, 2, 28}));
}

// Covers the century rule: 1900 has no 29 February, 2000 has one.
TEST(Date, Valid)
{
    static constexpr struct {
        Date date;
        bool valid;
    } cases[] = {
        {{2010, 2, 28}, true},  {{2010, 2, 29}, false}, {{2012, 2, 29}, true},
        {{1900, 2, 29}, false}, {{2000, 2, 29}, true},  {{2010, 4, 31}, false},
        {{2010, 13, 1}, false}, {{2010, 0, 1}, false},  {{2010, 1, 0}, false},
        {{2010, 12, 31}, true},
    };
    // Prints the raw fields, since month 0 or 13 has no name a formatted date could show.
    for (const auto& c : cases)
        EXPECT_EQ(c.date.Valid(), c.valid)
            << c.date.year << "-" << c.date.month << "-" << c.date.day;
}

// Weekdays count from 0 but months from 1, and a number outside the range gives an empty name.
TEST(DateNames, EnglishDaysAndMonths)
{
    EXPECT_EQ(WeekdayName(0), "Sunday");
    EXPECT_EQ(WeekdayName(6), "Saturday");
    EXPECT_EQ(WeekdayName(7), "");
    EXPECT_EQ(WeekdayName(-1), "");
    EXPECT_EQ(MonthName(1), "January");
    EXPECT_EQ(MonthName(12), "December");
    EXPECT_EQ(MonthName(0), "");
    EXPECT_EQ(MonthName(13), "");
}

TEST(FormatDate, ShortAndLongForms)
{
    EXPECT_EQ(FormatDate({2010, 3, 5}), "05 March 2010");
    EXPECT_EQ(FormatDate({2024, 12, 25}), "25 December 2024");
    EXPECT_EQ(FormatLongDate({2010, 3, 5}), "Friday, 05 March 2010");
    EXPECT_EQ(FormatLongDate({2024, 2, 29}), "Thursday, 29 February 2024");
}

// Wants a day of one or two digits, a full month name in any case and a four-digit year, with
// blanks between them. The day must exist in that month. Schedule texts such as "d" or "w  Monday
// Friday" are refused, so they can't pass for a date.
TEST(ParseDate, DayMonthNameYear)
{
    static constexpr struct {
        std::string_view text;
        Date expected;
        bool valid;
    } cases[] = {
        {"05 March 2010", {2010, 3, 5}, true},
        {"5 march 2010", {2010, 3, 5}, true},
        {" 05  MARCH 2010 ", {2010, 3, 5}, true},
        {"29 February 2012", {2012, 2, 29}, true},
        {"31 December 1999", {1999, 12, 31}, true},
        {"31 February 2010", {}, false},
        {"29 February 2010", {}, false},
        {"00 March 2010", {}, false},
        {"05 March 10", {}, false},
        {"05 March 20100", {}, false},
        {"05 Mar 2010", {}, false},
        {"05 Marchx 2010", {}, false},
        {"05March 2010", {}, false},
        {"05 March2010", {}, false},
        {"105 March 2010", {}, false},
        {"05 March 2010 x", {}, false},
        {"Friday, 05 March 2010", {}, false},
        {"d", {}, false},
        {"w  Monday Friday", {}, false},
        {"", {}, false},
        {"x", {}, false},
    };
    for (const auto& c : cases) {
        const auto d = ParseDate(c.text);
        EXPECT_EQ(d.has_value(), c.valid) << '"' << c.text << '"';
        // The check above doesn't end the test, so this guards the dereference and skips rows that
        // have no expected date.
        if (d && c.valid) {
            EXPECT_EQ(*d, c.expected) << '"' << c.text << '"';
        }
    }
}

TEST(ParseDate, ReadsEveryFormattedDateBack)
{
    // The range holds the whole of 2010, so each month name is read back, and it crosses two year
    // ends.
    for (Date d{2009, 12, 25}; d < Date{2011, 1, 10}; d = d.AddDays(1)) {
        const auto back = ParseDate(FormatDate(d));
        ASSERT_TRUE(back.has_value()) << FormatDate(d);
        EXPECT_EQ(*back, d);
    }
}

// Days keep the order they were given in. An empty result means either that the schedule isn't
// weekly or that it names no days.
TEST(WeeklyDays, RestAfterTheWTrimmedAndLowerCased)
{
    static constexpr struct {
        std::string_view schedule;
        std::string_view days;
    } cases[] = {
        {"w  Monday Friday", "monday friday"},
        {"w  Friday Monday", "friday monday"},
        {"w", ""},
        {"wMonday", "monday"},
        {"W  Monday", ""}, // only a lower-case "w" marks a weekly schedule
        {"d", ""},
        {"05 March 2010", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeeklyDays(c.schedule), c.days) << '"' << c.schedule << '"';
}

// The limit applies to the text with its commas, and the dots come on top. "monday, tuesday" has 6
// + 2 + 7 = 15 characters: 15 leaves it whole, while 14 keeps "monday, tuesda" and adds the dots.
// A limit of 0 leaves just the dots, but a schedule without days gives no text.
TEST(WeeklyDaysText, CommasAndCut)
{
    const std::string_view all_week = "w  Monday Tuesday Wednesday Thursday Friday Saturday Sunday";
    static constexpr struct {
        std::string_view schedule;
        int max_length;
        std::string_view text;
    } cases[] = {
        {"w  Monday Friday", 25, "monday, friday"},
        {"w  Monday Tuesday Wednesday Thursday Friday Saturday Sunday", 25,
         "monday, tuesday, wednesda..."},
        {"w  Monday Tuesday Wednesday Thursday Friday Saturday Sunday", 50,
         "monday, tuesday, wednesday, thursday, friday, satu..."},
        {"w  Monday Tuesday", 17, "monday, tuesday"},
        {"w  Monday Tuesday", 15, "monday, tuesday"},
        {"w  Monday Tuesday", 14, "monday, tuesda..."},
        {"w  Monday Tuesday", 0, "..."},
        {"d", 25, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeeklyDaysText(c.schedule, c.max_length), c.text)
            << '"' << c.schedule << "\" " << c.max_length;
    // 25 characters kept plus 3 dots.
    EXPECT_EQ(WeeklyDaysText(all_week, 25).size(), 28u);
}

} // namespace
} // namespace tessaril
