// Calendar arithmetic (proleptic Gregorian) for date-time values and their texts.
#include "engine/date_time.h"

#include "engine/error.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vellum::engine {

namespace {

// Days from 1970-01-01 of a civil date, and back (Howard Hinnant's algorithms).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Counting January and February as months of the previous year puts the leap day at the end of
    // the shifted year, so the day-of-year step needs no leap test; for example, February of year
    // 2000 is computed as year 1999.
    y -= m <= 2;
    // C++ integer division truncates toward zero, so negative years subtract 399 first to get
    // floor division; year -1 then lands in era -1, not era 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March as 0, and (153 * month + 2) / 5 gives the days before that month:
    // March gives 0 and April gives (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // yoe is 0..399, so this adds one leap day every 4 years and drops one every 100; the 400-year
    // rule comes from the era multiplier below.
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Does the inverse of DaysFromCivil: z counts days on the same base, and the results go into year,
// month and day.
void CivilFromDays(long long z, int &year, int &month, int &day)
{
    z += 719468;
    // Floor division for negative day counts, mirroring the era step in DaysFromCivil.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Removes the leap days inside the era before dividing by 365, so the last day of a leap year
    // still maps to the same yoe (0..399).
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the (153 * mp + 2) / 5 step to get the March-based month 0..11 from the day of the
    // year.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the civil year after the March-based one, which undoes the
    // shift in DaysFromCivil.
    year = static_cast<int>(y + (month <= 2));
}

// Subtracting this value makes 1899-12-30 day 0, so DaysFromCivil(1900, 1, 1) - kEpochOffset is 2.
const long long kEpochOffset = DaysFromCivil(1899, 12, 30);

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads n digits (exactly) at pos.
bool ReadDigits(std::string_view t, std::size_t &pos, int n, int &out)
{
    // Fails before reading when fewer than n characters remain; on any failure pos and out stay
    // unchanged.
    if (pos + static_cast<std::size_t>(n) > t.size())
        return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = t[pos + static_cast<std::size_t>(i)];
        if (!IsDigit(c))
            return false;
        v = v * 10 + (c - '0');
    }
    // pos moves only after all n characters have been confirmed as digits.
    pos += static_cast<std::size_t>(n);
    out = v;
    return true;
}

// Reads 1 to max digits.
bool ReadNumber(std::string_view t, std::size_t &pos, int max, int &out)
{
    // Stops at the first non-digit or after max digits, so "123" with max 2 reads 12 and leaves
    // pos on "3"; it fails, with out set to 0, when no digit is present.
    int v = 0, n = 0;
    while (pos < t.size() && IsDigit(t[pos]) && n < max) {
        v = v * 10 + (t[pos] - '0');
        ++pos;
        ++n;
    }
    out = v;
    return n > 0;
}

// Reads H or HH, then ":MM", an optional ":SS" and an optional fraction; pos is left after the
// last character consumed, and fields that are not read keep their earlier values in p.
bool ParseTime(std::string_view t, std::size_t &pos, DateParts &p)
{
    if (!ReadNumber(t, pos, 2, p.hour) || pos >= t.size() || t[pos] != ':')
        return false;
    ++pos;
    if (!ReadDigits(t, pos, 2, p.minute))
        return false;
    if (pos < t.size() && t[pos] == ':') {
        ++pos;
        if (!ReadDigits(t, pos, 2, p.second))
            return false;
        if (pos < t.size() && (t[pos] == '.' || t[pos] == ',')) {
            ++pos;
            // Only the first three fraction digits count and the rest are skipped, so ".12345"
            // truncates to 123 ms.
            int ms = 0, digits = 0;
            while (pos < t.size() && IsDigit(t[pos])) {
                if (digits < 3) {
                    ms = ms * 10 + (t[pos] - '0');
                    ++digits;
                }
                ++pos;
            }
            // A '.' or ',' with no digits after it is rejected.
            if (digits == 0)
                return false;
            // Pads short fractions to milliseconds: ".5" reads 5, which becomes 50 and then 500.
            while (digits++ < 3)
                ms *= 10;
            p.millisecond = ms;
        }
    }
    // Only digits are read, so no field can be negative; only the upper bounds need checking.
    return p.hour < 24 && p.minute < 60 && p.second < 60;
}

bool ParseDate(std::string_view t, std::size_t &pos, DateParts &p)
{
    const std::size_t start = pos;
    int first = 0;
    // The length of the first digit run (up to 8) decides the layout.
    if (!ReadNumber(t, pos, 8, first))
        return false;
    const std::size_t len = pos - start;
    // first / 10000 keeps the top four digits, and the next two divisions split off month and day:
    // 10000102 gives 1000, 1 and 2. Callers validate the ranges.
    if (len == 8) { // YYYYMMDD
        p.year = first / 10000;
        p.month = first / 100 % 100;
        p.day = first % 100;
        return true;
    }
    if (pos >= t.size())
        return false;
    const char sep = t[pos];
    if (sep != '-' && sep != '.' && sep != '/')
        return false;
    ++pos;
    int second = 0, third = 0;
    // The same separator must appear twice, so mixed forms such as "2000-01/02" fail.
    if (!ReadNumber(t, pos, 2, second) || pos >= t.size() || t[pos] != sep)
        return false;
    ++pos;
    if (len == 4) { // YYYY-MM-DD
        if (!ReadNumber(t, pos, 2, third))
            return false;
        p.year = first;
        p.month = second;
        p.day = third;
        // Only the dotted year-first form may carry one trailing '.'.
        if (sep == '.' && pos < t.size() && t[pos] == '.')
            ++pos;
        return true;
    }
    // A one- or two-digit day is accepted only with '.', followed by exactly four year digits.
    if (len <= 2 && sep == '.') { // DD.MM.YYYY
        if (!ReadDigits(t, pos, 4, third))
            return false;
        p.day = first;
        p.month = second;
        p.year = third;
        return true;
    }
    // Runs of 3, 5, 6 or 7 digits, and a short first number with '-' or '/', fit no layout.
    return false;
}

} // namespace

// Checks years 1..9999 and month lengths with the Gregorian leap rule: 1900 is not a leap year (a
// century not divisible by 400), while 2000 is.
bool IsValidDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // month is already known to be 1..12, so the index month - 1 is in range.
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

double EncodeDateTime(const DateParts &p)
{
    if (!IsValidDate(p.year, p.month, p.day))
        throw Error(kErrConversion, "Invalid date: " + std::to_string(p.year) + "-" +
                                        std::to_string(p.month) + "-" + std::to_string(p.day));
    if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 ||
        p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
        throw Error(kErrConversion, "Invalid time");
    const double days = static_cast<double>(
        DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) -
        kEpochOffset);
    // 12:00:00 gives 43200 / 86400 = 0.5.
    const double time =
        ((p.hour * 60.0 + p.minute) * 60.0 + p.second + p.millisecond / 1000.0) / 86400.0;
    // Before the epoch the time of day counts away from zero, so that the whole part stays
    // the date.
    return days < 0 ? days - time : days + time;
}

double ComposeDateTime(long long day, double timeOfDay)
{
    const auto days = static_cast<double>(day);
    // Day -1 with time 0.25 gives -1.25; day 0 adds, so it always counts forward.
    return day < 0 ? days - timeOfDay : days + timeOfDay;
}

double DateTimeFromLinearDays(double linearDays)
{
    // Floor, not trunc: linear -0.75 splits into day -1 and time 0.25, which becomes -1.25.
    const double day = std::floor(linearDays);
    return ComposeDateTime(static_cast<long long>(day), linearDays - day);
}

double LinearDaysOfDateTime(double value)
{
    if (value >= 0)
        return value;
    // Turns -1.25 back into -1 + 0.25 = -0.75; non-negative values are the same in both
    // conventions.
    const double day = std::trunc(value);
    return day + std::fabs(value - day);
}

DateParts DecodeDateTime(double value)
{
    DateParts p;
    // Non-finite values are rejected, and values beyond 3e6 days in either direction are refused.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        throw Error(kErrConversion, "Invalid date-time value");
    const double whole = std::trunc(value);
    // The fraction's sign is dropped because before the epoch the time of day is stored away from
    // zero; the result is rounded to the nearest millisecond.
    long long ms = std::llround(std::fabs(value - whole) * 86400000.0);
    long long days = static_cast<long long>(whole);
    // A fraction such as 0.9999999999 rounds to 86400000 ms, which carries to the next day at
    // 00:00:00; for negative values the whole part moves one day further from zero.
    if (ms >= 86400000) { // rounding reached the next day
        ms -= 86400000;
        days += value < 0 ? -1 : 1;
    }
    // Adding kEpochOffset brings the day back to the base that CivilFromDays expects.
    CivilFromDays(days + kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

std::string DateToText(double value)
{
    const DateParts p = DecodeDateTime(value);
    char buf[32];
    // Within the accepted range CivilFromDays can return year 0 or below, so the sign is written
    // separately and the absolute value is padded to four digits: year -1 prints "-0001".
    std::snprintf(buf, sizeof buf, "%s%04d-%02d-%02d", p.year < 0 ? "-" : "", std::abs(p.year),
                  p.month, p.day);
    return buf;
}

std::string TimeToText(double value)
{
    const DateParts p = DecodeDateTime(value);
    char buf[32];
    if (p.millisecond != 0)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", p.hour, p.minute, p.second,
                      p.millisecond);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    return buf;
}

std::string DateTimeToText(double value)
{
    const DateParts p = DecodeDateTime(value);
    // Midnight shows only the date; each text helper decodes the value again.
    if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.millisecond == 0)
        return DateToText(value);
    return DateToText(value) + " " + TimeToText(value);
}

std::optional<double> ParseDateTime(std::string_view text)
{
    // Trims every byte up to ' ', including control characters, at both ends.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    DateParts p;
    std::size_t pos = 0;
    // Text counts as a time alone when it has a ':' but no '-', '.', '/' or blank, so "12:30"
    // passes while a date followed by a time does not.
    const bool timeOnly = text.find(':') != std::string_view::npos &&
                          text.find_first_of("-./", 0) == std::string_view::npos &&
                          text.find(' ') == std::string_view::npos;
    if (timeOnly) {
        if (!ParseTime(text, pos, p) || pos != text.size())
            return std::nullopt;
        // A time alone becomes the day fraction on day 0.
        return ((p.hour * 60.0 + p.minute) * 60.0 + p.second + p.millisecond / 1000.0) / 86400.0;
    }
    if (!ParseDate(text, pos, p) || !IsValidDate(p.year, p.month, p.day))
        return std::nullopt;
    // After the date, any run of blanks and 'T's may separate it from the time, but at least one
    // must be present.
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T')
            return std::nullopt;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T'))
            ++pos;
        if (!ParseTime(text, pos, p) || pos != text.size())
            return std::nullopt;
    }
    return EncodeDateTime(p);
}

} // namespace vellum::engine
