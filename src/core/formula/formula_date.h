// Date and time texts of the formula language and day numbers counted from 1899-12-30.
#pragma once

#include "core/formula/formula_number.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::core::formula {

// Day number of 0001-01-01 and of 9999-12-31.
inline constexpr std::int64_t kFirstDay = -693593;
inline constexpr std::int64_t kLastDay = 2958465;

struct DateParts {
    std::int64_t year = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Reads a date, a time or a date and time ("2024/01/31 10:20:30.500"); separators are fixed,
// whatever the locale. False when the date is invalid (a year above 9999, a part that is not a
// whole number).
bool ReadDateTime(std::string_view text, Number &dayNumber);

// Splits a day number into its date and time of day (the time is the absolute fraction,
// rounded to the millisecond). False outside 0001-01-01 .. 9999-12-31.
bool DecodeDateTime(Number dayNumber, DateParts &parts);

// "yyyy/mm/dd", "hh:mm:ss.zzz" and both joined by a blank.
std::string DateText(const DateParts &parts);
std::string TimeText(const DateParts &parts);
std::string DateTimeText(const DateParts &parts);

// Day of the week of a day number, Monday = 1 .. Sunday = 7.
int WeekDay(std::int64_t day);
int DaysInMonth(std::int64_t year, int month);

// The local date and time now, in milliseconds (read from the coarse system clock).
DateParts LocalNow();

} // namespace vellum::core::formula
