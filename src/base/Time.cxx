#include "base/Time.hxx"

#include "base/Text.hxx"

#include <array>
#include <cstdio>

namespace tessaril
{

namespace
{

constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year))
        return 29;
    return days[month - 1];
}

// A small reader over a text; every rule here is by hand so that no locale takes part.
struct Reader {
    std::string_view text;
    std::size_t pos = 0;

    bool AtEnd() const { return pos >= text.size(); }
    // Skips blanks; true when there was at least one.
    bool SkipBlanks()
    {
        const std::size_t start = pos;
        while (!AtEnd() && IsBlank(text[pos]))
            ++pos;
        return pos > start;
    }
    // Reads min_digits..max_digits decimal digits; -1 when there are fewer than min_digits or
    // a digit follows the last one allowed.
    int Digits(std::size_t min_digits, std::size_t max_digits)
    {
        const std::size_t start = pos;
        int value = 0;
        while (!AtEnd() && IsDigit(text[pos]) && pos - start < max_digits) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
        }
        const std::size_t count = pos - start;
        if (count < min_digits || (!AtEnd() && IsDigit(text[pos])))
            return -1;
        return value;
    }
    bool Take(char c)
    {
        if (AtEnd() || text[pos] != c)
            return false;
        ++pos;
        return true;
    }
    std::string_view Letters()
    {
        const std::size_t start = pos;
        while (!AtEnd() &&
               ((text[pos] >= 'a' && text[pos] <= 'z') || (text[pos] >= 'A' && text[pos] <= 'Z')))
            ++pos;
        return text.substr(start, pos - start);
    }
};

// The clock's lines are written many times a second: the common case goes without printf.
void AppendTwoDigits(std::string& out, int value)
{
    if (value >= 0 && value <= 99) {
        out += static_cast<char>('0' + value / 10);
        out += static_cast<char>('0' + value % 10);
        return;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    out += buffer;
}

} // namespace

std::string FormatTime(TimeOfDay t)
{
    std::string out;
    out.reserve(8);
    AppendTwoDigits(out, t.Hour());
    out += ':';
    AppendTwoDigits(out, t.Minute());
    out += ':';
    AppendTwoDigits(out, t.Second());
    return out;
}

std::optional<TimeOfDay> ParseTime(std::string_view text)
{
    Reader reader{text};
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !reader.Take(':'))
            return std::nullopt;
        reader.SkipBlanks();
        parts[i] = reader.Digits(1, 2);
        if (parts[i] < 0)
            return std::nullopt;
        reader.SkipBlanks();
    }
    if (!reader.AtEnd())
        return std::nullopt;
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return std::nullopt;
    return TimeOfDay::Hms(parts[0], parts[1], parts[2]);
}

TimeOfDay AddSeconds(TimeOfDay t, long long seconds)
{
    long long result = (t.seconds + seconds % kSecondsPerDay) % kSecondsPerDay;
    if (result < 0)
        result += kSecondsPerDay;
    return {static_cast<int>(result)};
}

int TimeDistance(TimeOfDay a, TimeOfDay b)
{
    return a.seconds > b.seconds ? a.seconds - b.seconds : b.seconds - a.seconds;
}

// Days from civil and civil from days, for the proleptic Gregorian calendar, after Howard
// Hinnant's well-known algorithms: exact for every year, no table, no time zone.
long long Date::DayNumber() const
{
    const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long mp = (month + 9) % 12;
    const long long doy = (153 * mp + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date Date::FromDayNumber(long long days)
{
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

int Date::Weekday() const
{
    // 1970-01-01 was a Thursday.
    const long long w = (DayNumber() + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

bool Date::Valid() const
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

std::string_view WeekdayName(int weekday)
{
    if (weekday < 0 || weekday > 6)
        return {};
    return kWeekdays[static_cast<std::size_t>(weekday)];
}

std::string_view MonthName(int month)
{
    if (month < 1 || month > 12)
        return {};
    return kMonths[static_cast<std::size_t>(month - 1)];
}

std::string FormatDate(const Date& d)
{
    std::string out;
    out.reserve(20);
    AppendTwoDigits(out, d.day);
    out += ' ';
    out += MonthName(d.month);
    out += ' ';
    if (d.year >= 0 && d.year <= 9999) {
        AppendTwoDigits(out, d.year / 100);
        AppendTwoDigits(out, d.year % 100);
    } else {
        char year[16];
        std::snprintf(year, sizeof year, "%04d", d.year);
        out += year;
    }
    return out;
}

std::string FormatLongDate(const Date& d)
{
    return std::string(WeekdayName(d.Weekday())) + ", " + FormatDate(d);
}

std::optional<Date> ParseDate(std::string_view text)
{
    Reader reader{text};
    reader.SkipBlanks();
    const int day = reader.Digits(1, 2);
    if (day < 0 || !reader.SkipBlanks())
        return std::nullopt;
    const std::string_view month_name = reader.Letters();
    int month = 0;
    for (int m = 1; m <= 12; ++m) {
        if (EqualsIgnoreCase(month_name, MonthName(m)))
            month = m;
    }
    if (month == 0 || !reader.SkipBlanks())
        return std::nullopt;
    const int year = reader.Digits(4, 4);
    if (year < 0)
        return std::nullopt;
    reader.SkipBlanks();
    if (!reader.AtEnd())
        return std::nullopt;
    const Date date{year, month, day};
    if (!date.Valid())
        return std::nullopt;
    return date;
}

std::string WeeklyDays(std::string_view schedule)
{
    if (schedule.empty() || schedule.front() != 'w')
        return {};
    return Lower(Trim(schedule.substr(1)));
}

std::string WeeklyDaysText(std::string_view schedule, int max_length)
{
    const std::string days = WeeklyDays(schedule);
    std::string text;
    text.reserve(days.size() * 2);
    for (char c : days) {
        if (c == ' ')
            text += ", ";
        else
            text += c;
    }
    const std::size_t max = max_length > 0 ? static_cast<std::size_t>(max_length) : 0;
    return CutWithDots(text, max, max);
}

} // namespace tessaril
