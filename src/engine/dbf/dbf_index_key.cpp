// Key encodings of the two index formats.
#include "engine/dbf/dbf_index_key.h"

#include "engine/codepage.h"
#include "engine/dbf/dbf_key_expression.h"
#include "engine/dbf/dbf_table.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vellum::engine {

namespace {

// A double whose big-endian bytes sort like its value: positive numbers get the sign bit
// set, negative ones have every bit inverted.
std::string SortableDouble(double v)
{
    // -0 compares equal to 0, so this assignment stores +0, and both zeros get the same bytes.
    if (v == 0)
        v = 0; // -0 sorts with 0
    auto bits = std::bit_cast<std::uint64_t>(v);
    // Example: 1.0 is 0x3FF0000000000000 and becomes 0xBFF0000000000000. -1.0 is
    // 0xBFF0000000000000 and becomes 0x400FFFFFFFFFFFFF, which sorts below it byte by byte.
    bits = (bits >> 63) != 0 ? ~bits : bits | (1ULL << 63);
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
    return out;
}

std::string SortableInt32(double v)
{
    // Rounding and clamping to the int32 range keep the cast defined. Flipping the sign bit makes
    // the big-endian bytes sort by value: -1 gives 7FFFFFFF, 0 gives 80000000 and 1 gives
    // 80000001.
    const double clamped = std::clamp(std::round(v), -2147483648.0, 2147483647.0);
    const std::uint32_t u =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(clamped)) ^ 0x80000000u;
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((u >> (24 - 8 * i)) & 0xFF);
    return out;
}

// These bytes do not sort by value, which is why ByValue compares such keys by their number.
std::string LittleEndianDouble(double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

// dBASE IV numeric key: byte 0 is 52 plus the position of the decimal point among the
// significant digits, byte 1 the digit count shifted left by 2, bit 0 set and the sign in
// bit 7; then up to 20 digits, two to a byte, the first in the high half. Whole numbers
// keep their trailing zeros, fractions drop theirs.
std::string Bcd(double v)
{
    // 12 bytes: the two header bytes plus ten bytes for 20 digits.
    std::string out(12, '\0');
    // Fixed notation of the largest doubles runs past 300 characters, which this buffer holds.
    char text[400];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::fixed);
    // If the conversion fails, digits is empty, and the value encodes like zero.
    std::string digits(text, ec == std::errc() ? end : text);
    const bool negative = v < 0;
    std::string whole = digits.substr(0, digits.find('.'));
    std::string fraction =
        digits.find('.') == std::string::npos ? std::string() : digits.substr(digits.find('.') + 1);
    // Drops leading zeros. A whole part of only zeros becomes "", because std::min turns npos into
    // the full length.
    whole.erase(0, std::min(whole.size(), whole.find_first_not_of('0')));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    int point = static_cast<int>(whole.size());
    std::string significant = whole + fraction;
    std::size_t count = significant.size();
    // Example 0.05: whole is "" and fraction is "05", so point becomes -1 and significant becomes
    // "5". count stays 2, so byte 0 is 51 and byte 1 is 0x09.
    if (whole.empty()) { // a fraction's leading zeros move the point and count, unstored
        const std::size_t zeros = std::min(fraction.size(), fraction.find_first_not_of('0'));
        point = -static_cast<int>(zeros);
        significant = fraction.substr(zeros);
    }
    if (significant.empty())
        point = 0, count = 0;
    significant.resize(std::min<std::size_t>(significant.size(), 20));
    count = std::min<std::size_t>(count, 31);
    // Example 123.45: whole "123" and fraction "45" give point 3 and the digits 12345. The bytes
    // are 55, 0x15, 0x12, 0x34, 0x50.
    out[0] = static_cast<char>(52 + point);
    out[1] = static_cast<char>((count << 2) | 0x01 | (negative && count > 0 ? 0x80 : 0));
    for (std::size_t i = 0; i < significant.size(); ++i) {
        const int digit = significant[i] - '0';
        char &b = out[2 + i / 2];
        b = static_cast<char>(b | (i % 2 == 0 ? digit << 4 : digit));
    }
    return out;
}

// Multiple index keys of any type except character are compared by their number, not their bytes.
bool ByValue(DbfIndexFormat format, char keyType)
{
    return format == DbfIndexFormat::Mdx && keyType != 'C';
}

} // namespace

char DbfIndexKeyType(const DbfKeyExpression &key)
{
    // A record of empty but not null values: every field decodes to its own type.
    const DbfTable &table = key.table();
    // Character and memo fields stay blank. Numbers get a final '0' and dates a fixed valid date,
    // so each field decodes to a value of its type and the evaluated kind shows the key's type.
    std::string blank(static_cast<std::size_t>(table.header().recordLength), ' ');
    for (const DbfFieldDescriptor &f : table.fields()) {
        char *at = blank.data() + f.offset;
        const auto length = static_cast<std::size_t>(f.length);
        // Fields reaching past the record, or of zero length, are left blank.
        if (f.offset + f.length > table.header().recordLength || length == 0)
            continue;
        if (f.type == 'N' || f.type == 'F')
            at[length - 1] = '0';
        else if (f.type == 'D' && length == 8)
            std::memcpy(at, "19000101", 8);
        else if (f.type == 'L')
            at[0] = 'F';
        else if (std::strchr("IBYT@+O0", f.type) != nullptr)
            std::memset(at, 0, length);
    }
    // Only the kind of the result is used. Kinds not listed, such as text, give character keys.
    switch (key.Evaluate(blank).kind) {
    case DbfValue::Kind::Int:
    case DbfValue::Kind::Float:
    case DbfValue::Kind::Currency:
        return 'N';
    case DbfValue::Kind::Date:
    case DbfValue::Kind::DateTime:
        return 'D';
    case DbfValue::Kind::Bool:
        return 'L';
    default:
        return 'C';
    }
}

DbfSortableKey EncodeDbfIndexKey(DbfIndexFormat format, const DbfValue &value, char keyType,
                                 int keyLength, bool nullMarker, const CodePage &codePage)
{
    DbfSortableKey out;
    // Only compact index keys carry the marker byte, so nullMarker has no effect on multiple index
    // keys.
    const bool marker = nullMarker && format == DbfIndexFormat::Cdx;
    // The marker takes one byte of the key: keyLength 11 with a marker leaves 10 value bytes. A
    // negative length gives 0.
    const auto length = static_cast<std::size_t>(std::max(0, keyLength - (marker ? 1 : 0)));
    std::string &b = out.bytes;
    const bool cdx = format == DbfIndexFormat::Cdx;
    if (value.IsNull() && marker) {
        // A null with a marker becomes all fill bytes. The leading zero marker set below puts it
        // ahead of every non-null key.
        b.assign(length, keyType == 'C' ? ' ' : '\0');
    } else if (keyType == 'C') {
        // Raw bytes are kept as they are. Text, and any other kind rendered as text, is converted
        // from UTF-8 to the table's code page.
        b = value.kind == DbfValue::Kind::Bytes  ? value.s
            : value.kind == DbfValue::Kind::Text ? codePage.FromUtf8(value.s)
                                                 : codePage.FromUtf8(value.ToText());
        b.resize(length, ' ');
    } else if (keyType == 'L') {
        b.assign(1, value.kind == DbfValue::Kind::Bool && value.i != 0 ? 'T' : 'F');
    } else {
        // A null without a marker encodes as 0. Dates are shifted by kDbfJulianOfDayZero before
        // encoding.
        double v = value.IsNull() ? 0 : value.AsDouble();
        if (keyType == 'D' && !value.IsNull())
            v += static_cast<double>(kDbfJulianOfDayZero);
        out.number = v;
        // A 4-byte compact key holds a sortable int32, any other length a sortable double. A
        // multiple index holds a little-endian double for dates and the 12-byte BCD form
        // otherwise.
        if (cdx)
            b = length == 4 ? SortableInt32(v) : SortableDouble(v);
        else
            b = keyType == 'D' ? LittleEndianDouble(v) : Bcd(v);
    }
    // Pads or cuts every encoding to the value length. A BCD form longer than length loses its
    // last digit bytes.
    b.resize(length, keyType == 'C' ? ' ' : '\0');
    if (marker)
        b.insert(b.begin(), value.IsNull() ? '\0' : '\x80');
    return out;
}

bool DbfIndexKeyLess(DbfIndexFormat format, char keyType, const DbfSortableKey &a,
                     const DbfSortableKey &b)
{
    // Ties on the key fall back to the record number, so equal keys keep record order.
    if (ByValue(format, keyType)) {
        if (a.number != b.number)
            return a.number < b.number;
    } else if (const int c = a.bytes.compare(b.bytes); c != 0) {
        return c < 0;
    }
    return a.record < b.record;
}

bool DbfIndexKeyEqual(DbfIndexFormat format, char keyType, const DbfSortableKey &a,
                      const DbfSortableKey &b)
{
    // Unlike DbfIndexKeyLess, equality ignores the record number.
    return ByValue(format, keyType) ? a.number == b.number : a.bytes == b.bytes;
}

} // namespace vellum::engine
