// Date-times as days since 1899-12-30 (the fraction is the time of day), with their texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellum::engine {

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Throws engine::Error (kErrConversion) for an invalid calendar date or time.
double EncodeDateTime(const DateParts &parts);
DateParts DecodeDateTime(double value);
bool IsValidDate(int year, int month, int day);

// Files count time linearly: a day number (floor) plus the time of day, forward even before
// 1899-12-30. Date-time values before that day keep the date in the whole part and subtract
// the time of day from it. These convert between the two.
double DateTimeFromLinearDays(double linearDays);
double LinearDaysOfDateTime(double value);
// The value of a day number (days since 1899-12-30) and a time of day (0 <= fraction < 1).
double ComposeDateTime(long long day, double timeOfDay);

// Texts: "YYYY-MM-DD", "HH:MM:SS" (with ".mmm" when there are milliseconds) and the two joined
// by a blank; a date-time without a time of day gives only the date. Years before 1 are
// written as ISO 8601 writes them, in astronomical numbering with a sign and four digits:
// "0000" is 1 BC, "-0001" is 2 BC (so "-0001-12-31" is the day before "0000-01-01").
std::string DateToText(double value);
std::string TimeToText(double value);
std::string DateTimeToText(double value);

// Reads "YYYY-MM-DD", "YYYY.MM.DD" (a trailing "." allowed), "YYYY/MM/DD", "YYYYMMDD",
// "DD.MM.YYYY", each optionally followed by a blank or "T" and "HH:MM[:SS[.mmm]]", or a time
// alone. Leading and trailing blanks are ignored. nullopt when the text is none of these.
std::optional<double> ParseDateTime(std::string_view text);

} // namespace vellum::engine
