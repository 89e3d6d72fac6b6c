// A decoded field value of a dBASE or FoxPro record, and the calendar helpers its dates use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::engine {

struct DbfValue {
    enum class Kind : std::uint8_t {
        Null,
        Bool,
        Int,      // i
        Float,    // d
        Currency, // i: amount x 10000
        Date,     // d: days since 1899-12-30
        DateTime, // d: days since 1899-12-30, fraction = time of day
        Text,     // s: UTF-8
        Bytes,    // s: raw bytes (binary memos, general fields, varbinary)
    };
    Kind kind = Kind::Null;
    std::int64_t i = 0;
    double d = 0;
    std::string s;

    bool IsNull() const { return kind == Kind::Null; }
    static DbfValue Null() { return {}; }
    static DbfValue Bool(bool v) { return {Kind::Bool, v ? 1 : 0, 0, {}}; }
    static DbfValue Int(std::int64_t v) { return {Kind::Int, v, 0, {}}; }
    static DbfValue Float(double v) { return {Kind::Float, 0, v, {}}; }
    static DbfValue Currency(std::int64_t scaled) { return {Kind::Currency, scaled, 0, {}}; }
    static DbfValue Date(double days) { return {Kind::Date, 0, days, {}}; }
    static DbfValue DateTime(double days) { return {Kind::DateTime, 0, days, {}}; }
    static DbfValue Text(std::string v) { return {Kind::Text, 0, 0, std::move(v)}; }
    static DbfValue Bytes(std::string v) { return {Kind::Bytes, 0, 0, std::move(v)}; }

    // The number of Int, Float and Currency values (and of dates: their day count).
    double AsDouble() const;
    // A plain text form for dumps and key expressions: numbers as written, dates as
    // YYYY-MM-DD[ HH:MM:SS], Booleans as T/F, null as "".
    std::string ToText() const;
    friend bool operator==(const DbfValue &, const DbfValue &) = default;
};

// Days since 1899-12-30 of a calendar date (no checks), and back.
std::int64_t DbfDaysFromCivil(int year, int month, int day);
void DbfCivilFromDays(std::int64_t days, int &year, int &month, int &day);
bool DbfIsValidDate(int year, int month, int day);
// Julian day number of 1899-12-30.
inline constexpr std::int64_t kDbfJulianOfDayZero = 2415019;

} // namespace vellum::engine
