// Text formatting of the standard routines: Format, FormatFloat, FormatDateTime and the date
// arithmetic they need (dates as days since 1899-12-30).
#pragma once

#include "core/script/script_value.h"

#include <string>
#include <vector>

namespace vellum::core::script {

std::string FormatText(const std::string &format, const std::vector<Value> &args);
std::string FormatFloatText(const std::string &format, double value);

double EncodeDate(std::int64_t year, std::int64_t month, std::int64_t day);
double EncodeTime(std::int64_t hour, std::int64_t minute, std::int64_t second, std::int64_t ms);
void DecodeDate(double date, int &year, int &month, int &day);
void DecodeTime(double date, int &hour, int &minute, int &second, int &ms);
int DayOfWeek(double date); // 1 Sunday .. 7 Saturday
bool IsLeapYear(std::int64_t year);
int DaysInMonth(std::int64_t year, std::int64_t month);
double IncMonth(double date, std::int64_t months);
double NowValue();

std::string FormatDateTimeText(const std::string &format, double date);
// Dates are read as year-month-day (any of "-", ".", "/" between) or day.month.year when the
// first number is not a four-digit year; a time may follow.
double ParseDateTime(const std::string &text, bool wantDate, bool wantTime);

} // namespace vellum::core::script
