// Number texts of the formula language: strict reading and the 12-decimal written form.
#pragma once

#include <string>
#include <string_view>

namespace vellum::core::formula {

// Arithmetic runs in long double, the widest floating type of the platform (80-bit extended
// on x86-64), so that sums of money-like values keep their 12 printed decimals clean.
using Number = long double;

// Reads an optional sign, digits, an optional "." with digits and an optional exponent ("e" or
// "E", optional sign, digits), with nothing before or after it. Always the C locale: "." is
// the decimal point whatever the user's locale says. False when the text is not such a number
// or its value does not fit.
bool ParseNumber(std::string_view text, Number &value);

// The written form: fixed-point with 12 decimals, trailing zeros removed while one digit stays
// after the point, then a final ".0" removed; values that round to zero give "0". rounded, when
// given, receives the number that the written text stands for (ParseNumber of the result).
// The value must be finite.
std::string FormatNumber(Number value, Number *rounded = nullptr);

// The number that FormatNumber(value) stands for, found without writing the text; false for
// the rare values where only writing it can tell (very large values, near-ties). For a
// rounded value r, FormatNumber(r) gives the same text as FormatNumber(value).
bool RoundNumber(Number value, Number &rounded);

} // namespace vellum::core::formula
