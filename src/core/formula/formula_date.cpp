// Civil dates from day numbers (proleptic Gregorian calendar), the readers of date and time
// texts with their rolling rules, and the clock.
#include "core/formula/formula_date.h"

#include "core/string_helpers.h"

#include <cmath>
#include <ctime>

namespace vellum::core::formula {

namespace {

// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kUnixEpochDay = 25569;

// Divides rounding toward negative infinity, where C++ division truncates toward zero. For
// example, FloorDiv(-1, 12) is -1, where -1 / 12 is 0. This lets negative months and day numbers
// fall into the previous year or cycle.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Counts the year from March, so a leap day is the last day of its year, and works in 400-year
// cycles of 146097 days. Trace for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe
// 135080. That gives 584388 + 135080 - 719468 = 0, which kUnixEpochDay moves to 25569.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d)
{
    // January and February count as the last two months of the previous year.
    y -= m <= 2;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    // Day of the year counted from March 1. March gives (0 + 2) / 5 = 0, and January (month index
    // 10) gives (1530 + 2) / 5 = 306.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + kUnixEpochDay;
}

// Reverses DaysFromCivil: it moves the day number into the March-based count, then splits it into
// era, year of era, day of year and month.
void CivilFromDays(std::int64_t dayNumber, std::int64_t &y, int &m, int &d)
{
    const std::int64_t z = dayNumber - kUnixEpochDay + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Removes the leap days within the era before dividing by 365, so yoe stays in 0..399, even on
    // the last day of a 400-year cycle.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months January and February belong to the next March-based year, so one is added back.
    y = yoe + era * 400 + (m <= 2);
}

// The search resumes after the inserted text, so a replacement is never matched again.
void ReplaceAll(std::string &text, std::string_view from, std::string_view to)
{
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// Removes at most one quote at each end, each end checked on its own.
void DropQuotes(std::string &text)
{
    if (!text.empty() && text.front() == '"')
        text.erase(0, 1);
    if (!text.empty() && text.back() == '"')
        text.pop_back();
}

// A part of a date or time: an optional minus and at most nine digits. Parts with other
// characters make the date invalid; an empty part counts as 0.
bool ReadPart(std::string_view text, std::int64_t &value)
{
    text = Trim(text);
    value = 0;
    if (text.empty())
        return true;
    bool negative = false;
    if (text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // A lone "-" or more than nine digits fails. Nine digits keeps every part below 10^9, so the
    // later int64 sums of years, days and milliseconds stay far from overflow.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    return true;
}

bool StartsWithDigit(std::string_view text)
{
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

// Reads "year", "year/day" or "year/month/day", with blanks around slashes allowed, and drops
// everything from the first blank. Months and days roll over: "2024/13/05" becomes 2025-01-05, and
// "2024/40" is day 40 of January, 2024-02-09.
bool ReadDate(std::string_view source, Number &result)
{
    std::string text(Trim(source));
    DropQuotes(text);
    ReplaceAll(text, " /", "/");
    ReplaceAll(text, "/ ", "/");
    text = std::string(Trim(text));
    result = 0;
    // A text not starting with a digit (empty, a time with a leading minus, a word) is no date:
    // result 0 with success.
    if (!StartsWithDigit(text))
        return true;
    if (const std::size_t blank = text.find(' '); blank != std::string::npos)
        text.resize(blank);
    std::int64_t year = 0, month = 1, day = 1;
    const std::size_t first = text.find('/');
    if (first == std::string::npos) {
        if (!ReadPart(text, year))
            return false;
    } else {
        const std::size_t second = text.find('/', first + 1);
        if (!ReadPart(std::string_view(text).substr(0, first), year))
            return false;
        if (second == std::string::npos) {
            if (!ReadPart(std::string_view(text).substr(first + 1), day))
                return false;
        } else if (!ReadPart(std::string_view(text).substr(first + 1, second - first - 1), month) ||
                   !ReadPart(std::string_view(text).substr(second + 1), day)) {
            return false;
        }
    }
    // Brings the month into 1..12 and moves the excess into the year. Month 0 gives year - 1,
    // month 12, and month 13 gives year + 1, month 1.
    year += FloorDiv(month - 1, 12);
    month = month - 1 - FloorDiv(month - 1, 12) * 12 + 1;
    // Years below 1 give the first day instead of failing.
    if (year < 1) {
        result = static_cast<Number>(kFirstDay);
        return true;
    }
    if (year > 9999)
        return false;
    // The day is added to the first of the month, so day 0 is the last day of the previous month
    // and negative days go further back.
    const std::int64_t dayNumber = DaysFromCivil(year, static_cast<int>(month), 1) + (day - 1);
    result = static_cast<Number>(dayNumber < kFirstDay ? kFirstDay : dayNumber);
    return true;
}

// Drops the date part up to the first blank and reads "h:m:s.ms". Text not starting with a digit
// or minus gives 0 with success. Parts are not limited, so "25:00" is 1 + 1/24 days.
bool ReadTime(std::string_view source, Number &result)
{
    std::string text(Trim(source));
    DropQuotes(text);
    text = std::string(Trim(text));
    // Only the first double blank is shortened to one, so a date and time split by two blanks
    // still has a blank left to cut at.
    if (const std::size_t dbl = text.find("  "); dbl != std::string::npos)
        text.erase(dbl, 1);
    for (const char *sep : {"/", ":", "."}) {
        ReplaceAll(text, std::string(" ") + sep, sep);
        ReplaceAll(text, std::string(sep) + " ", sep);
    }
    if (const std::size_t blank = text.find(' ', 1); blank != std::string::npos)
        text.erase(0, blank + 1);
    result = 0;
    if (text.empty() || !(StartsWithDigit(text) || text.front() == '-'))
        return true;
    std::string_view clock = text, millis;
    // The text after the dot is read as a count of milliseconds, not as a fraction: "30.500" gives
    // 500 ms, but "30.5" gives 5 ms.
    if (const std::size_t dot = text.find('.'); dot != std::string::npos) {
        clock = std::string_view(text).substr(0, dot);
        millis = std::string_view(text).substr(dot + 1);
    }
    std::int64_t parts[3] = {0, 0, 0};
    // Hours, minutes and seconds in that order, missing parts staying 0 ("10:20" is 10:20:00). The
    // third part takes the rest, so a fourth colon makes it invalid.
    for (int i = 0; i < 3; ++i) {
        const std::size_t colon = clock.find(':');
        const bool last = i == 2 || colon == std::string_view::npos;
        if (!ReadPart(last ? clock : clock.substr(0, colon), parts[i]))
            return false;
        if (last)
            break;
        clock.remove_prefix(colon + 1);
    }
    std::int64_t ms = 0;
    if (!ReadPart(millis, ms))
        return false;
    const std::int64_t total = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + ms;
    // Splits whole days off with floor division so the fraction stays in [0, 1). "-1:00" gives
    // days -1 and rest 23 hours, in total -1/24.
    const std::int64_t days = FloorDiv(total, 86400000);
    const std::int64_t rest = total - days * 86400000;
    result = static_cast<Number>(days) + static_cast<Number>(rest) / 86400000.0L;
    return true;
}

// Pads the magnitude, then puts the sign in front: Pad(-5, 2) is "-05".
std::string Pad(std::int64_t value, int width)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

} // namespace

bool ReadDateTime(std::string_view source, Number &dayNumber)
{
    const std::string_view text = Trim(source);
    // Without a slash the text is a time if it has a colon, else a date; "2024" alone is
    // 2024-01-01.
    if (text.find('/') == std::string_view::npos)
        return text.find(':') == std::string_view::npos ? ReadDate(text, dayNumber)
                                                        : ReadTime(text, dayNumber);
    Number date = 0, time = 0;
    if (!ReadDate(text, date))
        return false;
    if (text.find(':') != std::string_view::npos) {
        if (!ReadTime(text, time))
            return false;
        // Before day 0 the time of day is subtracted, so that the whole part stays the day and the
        // absolute fraction is the time, as DecodeDateTime reads it. Date -1 with time 0.25 gives
        // -1.25, decoded as day -1 at 06:00. Whole days of a rolled time are still added forward.
        if (date < 0) {
            const Number wholeDays = std::floor(time);
            date = date + wholeDays - (time - wholeDays);
        } else {
            date += time;
        }
    }
    dayNumber = date;
    return true;
}

bool DecodeDateTime(Number dayNumber, DateParts &parts)
{
    // The bounds are exclusive one day out because trunc moves toward zero, so the fractions of
    // kFirstDay and kLastDay still pass.
    if (!std::isfinite(dayNumber) || dayNumber <= static_cast<Number>(kFirstDay) - 1 ||
        dayNumber >= static_cast<Number>(kLastDay) + 1)
        return false;
    std::int64_t day = static_cast<std::int64_t>(std::trunc(dayNumber));
    std::int64_t ms = std::llround(std::fabs(dayNumber - std::trunc(dayNumber)) * 86400000.0L);
    // Rounding can reach a full day, for example 0.99999999999 gives 86400000 ms. Such a value
    // moves to the next day, or for negative values to the one before, with 00:00:00.000.
    if (ms >= 86400000) {
        ms -= 86400000;
        day += dayNumber < 0 ? -1 : 1;
    }
    // Checked again after the roll, which can step one day past either bound.
    if (day < kFirstDay || day > kLastDay)
        return false;
    CivilFromDays(day, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(ms / 3600000);
    parts.minute = static_cast<int>(ms / 60000 % 60);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.millisecond = static_cast<int>(ms % 1000);
    return true;
}

std::string DateText(const DateParts &p)
{
    return Pad(p.year, 4) + "/" + Pad(p.month, 2) + "/" + Pad(p.day, 2);
}

std::string TimeText(const DateParts &p)
{
    return Pad(p.hour, 2) + ":" + Pad(p.minute, 2) + ":" + Pad(p.second, 2) + "." +
           Pad(p.millisecond, 3);
}

std::string DateTimeText(const DateParts &p)
{
    return DateText(p) + " " + TimeText(p);
}

int WeekDay(std::int64_t day)
{
    // Day 0, 1899-12-30, was a Saturday.
    return static_cast<int>(day + 5 - FloorDiv(day + 5, 7) * 7) + 1;
}

// month must be 1..12, since it indexes the table directly.
int DaysInMonth(std::int64_t year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

DateParts LocalNow()
{
    // The coarse clock (a few milliseconds of resolution) costs a tenth of the precise one,
    // and every evaluation reads it for the variables now and time.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    // localtime_r is the slow part; the broken-down second is kept per thread.
    thread_local time_t cachedSecond = -1;
    thread_local std::tm cachedTm{};
    // localtime_r runs only when the second changes. The cache is thread_local, so threads never
    // share or race on it.
    if (ts.tv_sec != cachedSecond) {
        localtime_r(&ts.tv_sec, &cachedTm);
        cachedSecond = ts.tv_sec;
    }
    DateParts p;
    p.year = cachedTm.tm_year + 1900;
    p.month = cachedTm.tm_mon + 1;
    p.day = cachedTm.tm_mday;
    p.hour = cachedTm.tm_hour;
    p.minute = cachedTm.tm_min;
    p.second = cachedTm.tm_sec;
    // Milliseconds come from the clock's nanoseconds, since the broken-down time only goes down to
    // seconds.
    p.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return p;
}

} // namespace vellum::core::formula
