// Conversions between the value kinds and the total order of values.
#include "engine/value.h"

#include "engine/date_time.h"
#include "engine/error.h"
#include "engine/unicode.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vellum::engine {

namespace {

std::string_view TrimBlanks(std::string_view t)
{
    // Every byte up to and including space is trimmed, so tabs, CR and LF go too. Bytes above 0x7F
    // stay because of the unsigned cast.
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ')
        t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
        t.remove_suffix(1);
    return t;
}

[[noreturn]] void CannotConvert(std::string_view text, const char *to)
{
    // The message quotes the text, as in 'abc' is not a valid integer.
    throw Error(kErrConversion, "'" + std::string(text) + "' is not a valid " + to);
}

bool ParseInt(std::string_view t, std::int64_t &out)
{
    t = TrimBlanks(t);
    // from_chars does not accept a leading '+', so it is dropped here and "+7" gives 7.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty())
        return false;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    // The whole text must be read: "12x" stops at x and fails, and a number beyond 64 bits gives
    // result_out_of_range and fails.
    return ec == std::errc() && ptr == t.data() + t.size();
}

bool ParseFloat(std::string_view t, double &out)
{
    t = TrimBlanks(t);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    // A text of at most 64 characters fits in buf; a longer text is refused rather than copied.
    if (t.empty() || t.size() > 64)
        return false;
    char buf[72];
    std::size_t n = 0;
    bool separator = false;
    // A comma and a point both act as the decimal separator, so "1,5" reads 1.5. A second
    // separator, as in "1.000,5", fails.
    for (const char c : t) {
        if (c == ',' || c == '.') {
            if (separator)
                return false;
            separator = true;
            buf[n++] = '.';
        } else {
            buf[n++] = c;
        }
    }
    const auto [ptr, ec] = std::from_chars(buf, buf + n, out);
    // isfinite refuses the infinities and NaN that from_chars can return, such as for "inf" or
    // "nan".
    return ec == std::errc() && ptr == buf + n && std::isfinite(out);
}

void AppendInt(std::string &out, std::int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendFloat(std::string &out, double v)
{
    char buf[40];
    // %.15g keeps at most 15 significant digits and drops trailing zeros, so 0.1 prints "0.1" and
    // 1e20 prints "1e+20".
    std::snprintf(buf, sizeof buf, "%.15g", v);
    out += buf;
}

void AppendCurrency(std::string &out, Currency c)
{
    std::int64_t v = c.scaled;
    if (v < 0) {
        out += '-';
    }
    // Negating v+1 instead of v keeps the smallest int64 from overflowing; for example, -12500
    // gives mag 12500.
    const std::uint64_t mag =
        v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, mag / 10000);
    out.append(buf, r.ptr);
    unsigned frac = static_cast<unsigned>(mag % 10000);
    // The four decimals are written as digits and trailing zeros are dropped. For scaled 12500,
    // integer 1 and frac 2500 give "2500", printed as "1.25". With frac 0 no point is written, so
    // 30000 prints "3".
    if (frac != 0) {
        char digits[5] = {
            static_cast<char>('0' + frac / 1000), static_cast<char>('0' + frac / 100 % 10),
            static_cast<char>('0' + frac / 10 % 10), static_cast<char>('0' + frac % 10), 0};
        int len = 4;
        while (len > 0 && digits[len - 1] == '0')
            --len;
        out += '.';
        out.append(digits, static_cast<std::size_t>(len));
    }
}

bool IsNumberKind(ValueKind k)
{
    // Boolean and DateTime count as numbers, so they compare by amount with the other number
    // kinds.
    return k == ValueKind::Boolean || k == ValueKind::Integer || k == ValueKind::Float ||
           k == ValueKind::Currency || k == ValueKind::DateTime;
}

template <typename T> int Cmp(T a, T b)
{
    // Only < is used, so two values where neither is less give 0, including a NaN against
    // anything.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

Currency Currency::FromDouble(double v)
{
    // The value is scaled before rounding, and std::round takes halves away from zero. For
    // example, 1.23456 becomes 12345.6 and then 12346.
    const double scaled = std::round(v * kScale);
    // The bound lies just under the int64 limit, so the cast below stays defined.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        throw Error(kErrConversion, "Currency value out of range");
    return Currency{static_cast<std::int64_t>(scaled)};
}

void Value::AppendText(std::string &out) const
{
    switch (m_kind) {
    case ValueKind::Null:
        break;
    case ValueKind::Boolean:
        // Null appends nothing, and Boolean writes "True" or "False".
        out += m_int ? "True" : "False";
        break;
    case ValueKind::Integer:
        AppendInt(out, m_int);
        break;
    case ValueKind::Float:
        AppendFloat(out, m_float);
        break;
    case ValueKind::Currency:
        AppendCurrency(out, Currency{m_int});
        break;
    case ValueKind::DateTime:
        out += DateTimeToText(m_float);
        break;
    case ValueKind::Text:
        out += m_text;
        break;
    }
}

std::string Value::ToText() const
{
    // Text returns its string directly instead of building one through AppendText.
    if (m_kind == ValueKind::Text)
        return m_text;
    std::string out;
    AppendText(out);
    return out;
}

std::int64_t Value::ToInt() const
{
    switch (m_kind) {
    case ValueKind::Null:
        return 0;
    case ValueKind::Boolean:
    case ValueKind::Integer:
        return m_int;
    case ValueKind::Currency: {
        // nearbyint uses the current rounding mode. In the default mode halves go to the even
        // neighbour, so scaled 25000 (2.5) gives 2.
        const double r = std::nearbyint(static_cast<double>(m_int) / Currency::kScale);
        return static_cast<std::int64_t>(r);
    }
    case ValueKind::Float:
    case ValueKind::DateTime: {
        const double r = std::nearbyint(m_float);
        // The range is checked before the cast, because converting a double outside the int64
        // range is undefined.
        if (!std::isfinite(r) || std::fabs(r) >= 9.2e18)
            throw Error(kErrConversion, "Value out of the integer range");
        return static_cast<std::int64_t>(r);
    }
    case ValueKind::Text: {
        std::int64_t v = 0;
        // Blank text counts as 0, like Null. Text with decimals such as "1.5" fails ParseInt and
        // throws.
        if (TrimBlanks(m_text).empty())
            return 0;
        if (!ParseInt(m_text, v))
            CannotConvert(m_text, "integer");
        return v;
    }
    }
    return 0;
}

double Value::ToFloat() const
{
    switch (m_kind) {
    case ValueKind::Null:
        return 0;
    case ValueKind::Boolean:
    case ValueKind::Integer:
        return static_cast<double>(m_int);
    case ValueKind::Currency:
        return Currency{m_int}.ToDouble();
    case ValueKind::Float:
    case ValueKind::DateTime:
        return m_float;
    case ValueKind::Text: {
        double v = 0;
        if (TrimBlanks(m_text).empty())
            return 0;
        // ParseFloat rules apply, so "2,5" reads 2.5.
        if (!ParseFloat(m_text, v))
            CannotConvert(m_text, "floating point value");
        return v;
    }
    }
    return 0;
}

Currency Value::ToCurrency() const
{
    switch (m_kind) {
    case ValueKind::Currency:
        return Currency{m_int};
    case ValueKind::Boolean:
    case ValueKind::Integer:
        // 922337203685477 × 10000 still fits in int64, so the multiplication below cannot
        // overflow.
        if (m_int > 922337203685477LL || m_int < -922337203685477LL)
            throw Error(kErrConversion, "Currency value out of range");
        return Currency{m_int * Currency::kScale};
    case ValueKind::Text:
        if (TrimBlanks(m_text).empty())
            return Currency{};
        {
            double v = 0;
            if (!ParseFloat(m_text, v))
                CannotConvert(m_text, "currency value");
            return Currency::FromDouble(v);
        }
    default:
        // Null, Float and DateTime go through ToFloat, so Null gives Currency 0.
        return Currency::FromDouble(ToFloat());
    }
}

double Value::ToDateTime() const
{
    switch (m_kind) {
    case ValueKind::Text: {
        if (TrimBlanks(m_text).empty())
            return 0;
        // CannotConvert never returns, so a text that does not parse cannot fall through to the
        // default case.
        if (const auto v = ParseDateTime(m_text))
            return *v;
        CannotConvert(m_text, "date and time");
    }
    default:
        // Numbers are read as a day count, so Integer 2 gives 2.0.
        return ToFloat();
    }
}

bool Value::ToBool() const
{
    switch (m_kind) {
    case ValueKind::Null:
        return false;
    case ValueKind::Boolean:
    case ValueKind::Integer:
    case ValueKind::Currency:
        return m_int != 0;
    case ValueKind::Float:
    case ValueKind::DateTime:
        return m_float != 0;
    case ValueKind::Text: {
        const std::string_view t = TrimBlanks(m_text);
        if (t.empty())
            return false;
        // Only these words are accepted, ignoring ASCII case. Any other non-blank text, such as
        // "2" or "1.0", throws.
        for (const char *yes : {"true", "t", "yes", "y", "1", "i", "igen"})
            if (EqualsAsciiNoCase(t, yes))
                return true;
        for (const char *no : {"false", "f", "no", "n", "0", "nem"})
            if (EqualsAsciiNoCase(t, no))
                return false;
        CannotConvert(m_text, "Boolean value");
    }
    }
    return false;
}

bool operator==(const Value &a, const Value &b)
{
    // Different kinds are never equal, so Integer 1 differs here from Float 1.0 or Boolean true,
    // although CompareValues gives 0 for them.
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case ValueKind::Null:
        return true;
    case ValueKind::Float:
    case ValueKind::DateTime:
        return a.m_float == b.m_float;
    case ValueKind::Text:
        return a.m_text == b.m_text;
    default:
        // Boolean, Integer and Currency all keep their value in m_int.
        return a.m_int == b.m_int;
    }
}

int CompareValues(const Value &a, const Value &b, bool caseInsensitive)
{
    const ValueKind ka = a.kind(), kb = b.kind();
    // Null sorts before every other value and two nulls compare equal: Cmp(false, true) gives -1.
    if (ka == ValueKind::Null || kb == ValueKind::Null)
        return Cmp(ka != ValueKind::Null, kb != ValueKind::Null);
    if (ka == ValueKind::Text && kb == ValueKind::Text) {
        if (caseInsensitive)
            return CompareTextNoCase(a.textValue(), b.textValue());
        // A byte-wise comparison of UTF-8 follows code point order, and the result is reduced to
        // -1, 0 or 1.
        const int c = a.textValue().compare(b.textValue());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (IsNumberKind(ka) && IsNumberKind(kb)) {
        // Integer and Boolean pairs compare as int64, so values beyond 2^53 that round to the same
        // double still differ.
        if ((ka == ValueKind::Integer || ka == ValueKind::Boolean) &&
            (kb == ValueKind::Integer || kb == ValueKind::Boolean))
            return Cmp(a.intValue(), b.intValue());
        if (ka == ValueKind::Currency && kb == ValueKind::Currency)
            return Cmp(a.intValue(), b.intValue());
        // Other mixes compare as doubles, so Integer 3 and Currency 30000 both give 3.0 and
        // compare equal.
        return Cmp(a.ToFloat(), b.ToFloat());
    }
    // Text against a number: as numbers when the text reads as one (as a date against a
    // date-time), otherwise as texts.
    const Value &text = ka == ValueKind::Text ? a : b;
    const Value &num = ka == ValueKind::Text ? b : a;
    // sign turns the result around when the text is b, so the order still reads a against b.
    const int sign = ka == ValueKind::Text ? 1 : -1;
    double tv = 0;
    bool ok = false;
    // Against a date-time the text must read as a date. Against other numbers it must pass
    // ParseFloat, so "10" against Integer 9 gives 1.
    if (num.kind() == ValueKind::DateTime) {
        if (const auto d = ParseDateTime(text.textValue())) {
            tv = *d;
            ok = true;
        }
    } else {
        ok = ParseFloat(text.textValue(), tv);
    }
    if (ok)
        return sign * Cmp(tv, num.ToFloat());
    // Otherwise the number's edit text is compared. "abc" against Integer 9 compares "abc" with
    // "9", and since '9' (0x39) is below 'a', the result is 1.
    const std::string ns = num.ToText();
    const int c =
        caseInsensitive ? CompareTextNoCase(text.textValue(), ns) : text.textValue().compare(ns);
    return sign * (c < 0 ? -1 : (c > 0 ? 1 : 0));
}

} // namespace vellum::engine
