// Text forms of decoded values and the proleptic Gregorian calendar arithmetic.
#include "engine/dbf/dbf_value.h"

#include <cmath>
#include <cstdio>

namespace vellum::engine {

// Converts a calendar date to days since 1899-12-30 in two steps: first days since 1970-01-01 on
// 400-year eras whose years start in March, then the 25569-day shift. Worked example: 1970-01-01
// gives y = 1969, era 4, yoe 369, mp 10, doy 306, doe 135080, unixDays = 584388 + 135080 - 719468
// = 0, result 25569.
std::int64_t DbfDaysFromCivil(int year, int month, int day)
{
    // Days from 1970-01-01 (algorithm of the civil calendar on 400-year eras), then shifted.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    // Truncating division rounds negative years toward zero, so 399 is first subtracted to get
    // floor division: y = -1 lands in era -1, not era 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Counts months from March: March is 0 and February is 11. A leap day therefore falls at the
    // very end of the shifted year.
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    // Leap days inside an era are yoe/4 - yoe/100; the 400-year rule needs no term because every
    // era starts on such a boundary.
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t unixDays = era * 146097 + doe - 719468;
    return unixDays + 25569;
}

// Inverse of DbfDaysFromCivil: 25569 gives back 1970-01-01.
void DbfCivilFromDays(std::int64_t days, int &year, int &month, int &day)
{
    const std::int64_t z = days - 25569 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Removes the leap days from the day of the era before dividing by 365, so the last day of a
    // leap year still counts as that year (doe 1460 is 0003-02-29, yoe 3).
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Adds a year for January and February, because the shifted year began the March before.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Accepts only years 1 to 9999. February 29 passes only in leap years, so 1900-02-29 fails
// (divisible by 100 but not by 400) and 2000-02-29 passes.
bool DbfIsValidDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

double DbfValue::AsDouble() const
{
    switch (kind) {
    case Kind::Bool:
    case Kind::Int:
        return static_cast<double>(i);
    case Kind::Currency:
        // Currency is stored scaled by 10000, so i = 12345 yields 1.2345.
        return static_cast<double>(i) / 10000.0;
    case Kind::Float:
    case Kind::Date:
    case Kind::DateTime:
        return d;
    default:
        // Null, Text and Bytes have no number and yield 0.
        return 0;
    }
}

std::string DbfValue::ToText() const
{
    char buf[64];
    switch (kind) {
    case Kind::Null:
        return {};
    case Kind::Bool:
        return i ? "T" : "F";
    case Kind::Int:
        return std::to_string(i);
    case Kind::Float:
        std::snprintf(buf, sizeof buf, "%.15g", d);
        return buf;
    case Kind::Currency: {
        // Division truncates toward zero, so a negative amount above -1 has whole 0 and loses its
        // sign. The explicit "-" restores it: i = -5000 prints "-0.5000", and i = -12345 prints
        // "-1.2345".
        const std::int64_t whole = i / 10000;
        const std::int64_t frac = i % 10000;
        std::snprintf(buf, sizeof buf, "%s%lld.%04lld", i < 0 && whole == 0 ? "-" : "",
                      static_cast<long long>(whole), static_cast<long long>(std::llabs(frac)));
        return buf;
    }
    case Kind::Date:
    case Kind::DateTime: {
        // Floor, not truncation, picks the date, so the time fraction d - whole always lies in [0,
        // 1), even for days before 1899-12-30.
        const double whole = std::floor(d);
        int y = 0, m = 0, dd = 0;
        DbfCivilFromDays(static_cast<std::int64_t>(whole), y, m, dd);
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, dd);
        std::string out = buf;
        if (kind == Kind::DateTime) {
            auto ms = static_cast<std::int64_t>(std::llround((d - whole) * 86400000.0));
            // A fraction just under 1 can round up to a full day and print 24:00:00. It is held at
            // the last millisecond, 23:59:59, instead.
            if (ms >= 86400000)
                ms = 86399999;
            std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", static_cast<int>(ms / 3600000),
                          static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60));
            out += buf;
        }
        return out;
    }
    case Kind::Text:
    case Kind::Bytes:
        return s;
    }
    // Reached only by a kind value outside the enumerators.
    return {};
}

} // namespace vellum::engine
