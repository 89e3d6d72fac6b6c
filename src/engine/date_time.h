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

// Texts: "YYYY-MM-DD", "HH:MM:SS" (with ".mmm" when there are milliseconds) and the two joined
// by a blank; a date-time without a time of day gives only the date.
std::string DateToText(double value);
std::string TimeToText(double value);
std::string DateTimeToText(double value);

// Reads "YYYY-MM-DD", "YYYY.MM.DD" (a trailing "." allowed), "YYYY/MM/DD", "YYYYMMDD",
// "DD.MM.YYYY", each optionally followed by a blank or "T" and "HH:MM[:SS[.mmm]]", or a time
// alone. Leading and trailing blanks are ignored. nullopt when the text is none of these.
std::optional<double> ParseDateTime(std::string_view text);

} // namespace vellum::engine
