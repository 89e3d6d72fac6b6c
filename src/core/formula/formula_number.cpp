// Fast paths for the common short numbers; std::from_chars / std::to_chars (C locale, exact
// rounding) for everything else.
#include "core/formula/formula_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vellum::core::formula {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Exact powers of ten up to 10^27 (5^27 < 2^64, so each fits the 64-bit mantissa).
const Number kPow10[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                         1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                         1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// Removes trailing zeros of the fraction (keeping one digit), then a final ".0"; an all-zero
// text becomes "0".
void Tidy(std::string &text)
{
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos) {
        std::size_t end = text.size();
        while (end > dot + 2 && text[end - 1] == '0')
            --end;
        text.resize(end);
        if (text.size() == dot + 2 && text[dot + 1] == '0')
            text.resize(dot);
    }
    bool allZero = true;
    for (char c : text)
        if (IsDigit(c) && c != '0')
            allZero = false;
    if (allZero) {
        text.clear();
        text.push_back('0');
    }
}

// round(|value| * 10^12) when the product decides it exactly. The product is off by at most
// half a unit in its last place (64-bit mantissa), so away from a tie the rounded integer is
// exact; near a tie (or beyond 2^62) the caller takes the exact path. Adding and taking away
// 2^63 rounds to the nearest integer in the floating unit itself, which avoids the costly
// float-to-integer conversion of the x87 unit.
bool ScaledUnits(Number magnitude, Number &units)
{
    const Number scaled = magnitude * 1e12L;
    if (!(scaled < 0x1p62L))
        return false;
    const Number nearest = (scaled + 0x1p63L) - 0x1p63L;
    const Number offset = std::fabs(scaled - nearest); // 0 .. 0.5
    const Number tolerance = scaled * 0x1p-62L + 0x1p-60L;
    if (!(0.5L - offset > tolerance))
        return false;
    units = nearest;
    return true;
}

} // namespace

bool RoundNumber(Number value, Number &rounded)
{
    const bool negative = value < 0;
    Number units = 0;
    if (!ScaledUnits(negative ? -value : value, units))
        return false;
    const Number r = units / 1e12L;
    rounded = negative ? -r : r;
    return true;
}

bool ParseNumber(std::string_view text, Number &value)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t start = i;
    std::uint64_t mantissa = 0;
    int digits = 0, fractionDigits = 0;
    while (i < n && IsDigit(text[i])) {
        mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
        ++digits;
        ++i;
    }
    if (i == start)
        return false;
    if (i < n && text[i] == '.') {
        ++i;
        const std::size_t fracStart = i;
        while (i < n && IsDigit(text[i])) {
            mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
            ++digits;
            ++fractionDigits;
            ++i;
        }
        if (i == fracStart)
            return false;
    }
    bool exponent = false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t expStart = i;
        while (i < n && IsDigit(text[i]))
            ++i;
        if (i == expStart)
            return false;
    }
    if (i != n)
        return false;
    Number result;
    if (!exponent && digits <= 19) {
        // Both operands are exact, so the one division is correctly rounded, as from_chars is.
        result = static_cast<Number>(mantissa) / kPow10[fractionDigits];
    } else {
        const char *first = text.data() + start;
        const auto [ptr, ec] = std::from_chars(first, text.data() + n, result);
        if (ec != std::errc() || ptr != text.data() + n || !std::isfinite(result))
            return false;
    }
    value = negative ? -result : result;
    return true;
}

std::string FormatNumber(Number value, Number *rounded)
{
    const bool negative = value < 0;
    const Number magnitude = negative ? -value : value;
    Number scaledUnits = 0;
    if (ScaledUnits(magnitude, scaledUnits)) {
        const auto units = static_cast<std::uint64_t>(scaledUnits);
        if (units == 0) {
            if (rounded)
                *rounded = 0;
            return "0";
        }
        const std::uint64_t intPart = units / 1000000000000ULL;
        std::uint64_t fracPart = units % 1000000000000ULL;
        char buf[48];
        char *p = buf;
        if (negative)
            *p++ = '-';
        p = std::to_chars(p, buf + sizeof buf, intPart).ptr;
        if (fracPart != 0) {
            int width = 12;
            while (fracPart % 10 == 0) {
                fracPart /= 10;
                --width;
            }
            *p++ = '.';
            char *fracEnd = p + width;
            for (char *q = fracEnd; q != p;) {
                *--q = static_cast<char>('0' + fracPart % 10);
                fracPart /= 10;
            }
            p = fracEnd;
        }
        if (rounded) {
            const Number r = static_cast<Number>(units) / 1e12L;
            *rounded = negative ? -r : r;
        }
        return std::string(buf, p);
    }
    char buf[5000];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 12);
    std::string text(buf, res.ptr);
    Tidy(text);
    if (rounded) {
        Number r = 0;
        ParseNumber(text, r);
        *rounded = r;
    }
    return text;
}

} // namespace vellum::core::formula
