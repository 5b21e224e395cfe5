// Times of day and dates as the stored and shown texts have them: "HH:mm:ss", "dd mmmm yyyy"
// and "dddd, dd mmmm yyyy", with English day and month names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaril {

constexpr int kSecondsPerDay = 86400;

// A time of day to the whole second, 0 .. 86399.
struct TimeOfDay {
    int seconds = 0;

    static constexpr TimeOfDay Hms(int h, int m, int s) { return {h * 3600 + m * 60 + s}; }
    int Hour() const { return seconds / 3600; }
    int Minute() const { return seconds / 60 % 60; }
    int Second() const { return seconds % 60; }
    auto operator<=>(const TimeOfDay&) const = default;
};

// "HH:mm:ss", two digits each.
std::string FormatTime(TimeOfDay t);

// Reads "H:M:S" with one or two digits a part, blanks around the parts allowed ("0 : 5 : 0" is
// 0 h 5 min 0 s). Hours 0..23, minutes and seconds 0..59. Anything else is no time.
std::optional<TimeOfDay> ParseTime(std::string_view text);

// The time of day that many seconds later (or earlier, when negative), wrapping past midnight.
TimeOfDay AddSeconds(TimeOfDay t, long long seconds);

// The distance between two times of the same day in seconds, regardless of sign.
int TimeDistance(TimeOfDay a, TimeOfDay b);

struct Date {
    int year = 2000;
    int month = 1; // 1..12
    int day = 1;   // 1..31

    // 0 = Sunday .. 6 = Saturday
    int Weekday() const;
    // Days since 1970-01-01.
    long long DayNumber() const;
    static Date FromDayNumber(long long days);
    Date AddDays(long long days) const { return FromDayNumber(DayNumber() + days); }
    bool Valid() const;
    auto operator<=>(const Date&) const = default;
};

// "Sunday" .. "Saturday" for 0..6; "January" .. "December" for 1..12.
std::string_view WeekdayName(int weekday);
std::string_view MonthName(int month);

// "05 March 2010"
std::string FormatDate(const Date& d);
// "Friday, 05 March 2010"
std::string FormatLongDate(const Date& d);

// Reads the "dd mmmm yyyy" form: a day of one or two digits, a blank, a full month name (letter
// case ignored), a blank, a four-digit year; blanks around the whole text allowed. The day must
// exist in that month.
std::optional<Date> ParseDate(std::string_view text);

// A local date and time to the millisecond, as the clock gives it.
struct DateTime {
    Date date;
    TimeOfDay time;
    int millisecond = 0;

    auto operator<=>(const DateTime&) const = default;
};

// Weekly schedule texts: for a text whose first character is "w", the rest after that
// character, trimmed and lower-cased ("w  Monday Friday" gives "monday friday"); else "".
std::string WeeklyDays(std::string_view schedule);

// WeeklyDays with every blank replaced by ", "; longer than max_length characters, its first
// max_length characters followed by "...".
std::string WeeklyDaysText(std::string_view schedule, int max_length);

} // namespace tessaril
