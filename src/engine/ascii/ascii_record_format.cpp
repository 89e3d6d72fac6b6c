// Cutting ASCII table lines into typed values and writing values back as text.
#include "engine/ascii/ascii_record_format.h"

#include "engine/date_time.h"
#include "engine/error.h"
#include "engine/text/text_fields.h"
#include "engine/unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vellum::engine {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads up to maxDigits digits at pos; false when there is none.
bool Digits(std::string_view t, std::size_t &pos, int maxDigits, int &out, int *count = nullptr)
{
    // At most maxDigits are consumed, so "12345" with 4 stops at the 5; count tells the caller how
    // many digits were read, which the year rule depends on.
    int n = 0;
    out = 0;
    while (pos < t.size() && IsDigit(t[pos]) && n < maxDigits) {
        out = out * 10 + (t[pos++] - '0');
        ++n;
    }
    if (count)
        *count = n;
    return n > 0;
}

int FullYear(int year, int digits)
{
    // Up to two digits pivot at 50: 49 gives 2049 and 50 gives 1950. Three or four digits are kept
    // as written, so "049" is year 49.
    if (digits > 2)
        return year;
    return year < 50 ? 2000 + year : 1900 + year;
}

// "M/D/Y", "M-D-Y", "D.M.Y" or "Y-M-D" (a four-digit first part), the year of 2 or 4 digits.
bool ReadDate(std::string_view t, std::size_t &pos, DateParts &p)
{
    int a = 0, b = 0, c = 0, aDigits = 0, cDigits = 0;
    if (!Digits(t, pos, 4, a, &aDigits) || pos >= t.size())
        return false;
    const char sep = t[pos];
    if (sep != '/' && sep != '-' && sep != '.')
        return false;
    ++pos;
    // The second separator must match the first, so "1/2-3" is rejected.
    if (!Digits(t, pos, 2, b) || pos >= t.size() || t[pos] != sep)
        return false;
    ++pos;
    if (!Digits(t, pos, 4, c, &cDigits))
        return false;
    // A first part of more than two digits always means year-month-day, whatever the separator.
    // Otherwise '.' means day.month.year and '/' or '-' mean month/day/year, so parts 3, 4, 5 give
    // month 3, day 4, year 2005.
    if (aDigits > 2) {
        p.year = a;
        p.month = b;
        p.day = c;
    } else if (sep == '.') {
        p.day = a;
        p.month = b;
        p.year = FullYear(c, cDigits);
    } else {
        p.month = a;
        p.day = b;
        p.year = FullYear(c, cDigits);
    }
    // A final dot after a day.month.year value is consumed as part of it.
    if (pos < t.size() && sep == '.' && t[pos] == '.')
        ++pos;
    return IsValidDate(p.year, p.month, p.day);
}

// "H:MM[:SS[.mmm]]" with an optional AM or PM.
bool ReadTime(std::string_view t, std::size_t &pos, DateParts &p)
{
    // The hour may be one or two digits, so "9:05" is accepted.
    if (!Digits(t, pos, 2, p.hour) || pos >= t.size() || t[pos] != ':')
        return false;
    ++pos;
    if (!Digits(t, pos, 2, p.minute))
        return false;
    if (pos < t.size() && t[pos] == ':') {
        ++pos;
        if (!Digits(t, pos, 2, p.second))
            return false;
        if (pos < t.size() && (t[pos] == '.' || t[pos] == ',')) {
            ++pos;
            int digits = 0;
            // Up to three fraction digits are scaled to milliseconds: ".5" gives 500 and ".25"
            // gives 250. With no digits the value stays 0, and a fourth digit is left unread, so
            // the caller rejects the text.
            Digits(t, pos, 3, p.millisecond, &digits);
            for (; digits < 3; ++digits)
                p.millisecond *= 10;
        }
    }
    while (pos < t.size() && t[pos] == ' ')
        ++pos;
    // A marker is any two characters whose second is 'M' or 'm'; the first, lowered by OR 0x20,
    // must be a or p. With a marker the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and
    // 3 PM becomes 15.
    if (pos + 1 < t.size() && (t[pos + 1] == 'M' || t[pos + 1] == 'm')) {
        const char ap = static_cast<char>(t[pos] | 0x20);
        if (ap != 'a' && ap != 'p')
            return false;
        if (p.hour < 1 || p.hour > 12)
            return false;
        p.hour = p.hour % 12 + (ap == 'p' ? 12 : 0);
        pos += 2;
    }
    return p.hour < 24 && p.minute < 60 && p.second < 60;
}

bool ReadDateTime(std::string_view t, AsciiFieldType type, double &out)
{
    DateParts p;
    std::size_t pos = 0;
    if (type == AsciiFieldType::Time) {
        if (!ReadTime(t, pos, p))
            return false;
        // A Time value gets this fixed date so that only its time of day is encoded.
        p.year = 1899;
        p.month = 12;
        p.day = 30;
    } else {
        if (!ReadDate(t, pos, p))
            return false;
        // After a date, a time is optional and follows one or more blanks or 'T's; any text left
        // unread fails the whole value.
        if (pos < t.size() && (t[pos] == ' ' || t[pos] == 'T')) {
            while (pos < t.size() && (t[pos] == ' ' || t[pos] == 'T'))
                ++pos;
            if (!ReadTime(t, pos, p))
                return false;
        }
    }
    if (pos != t.size())
        return false;
    out = EncodeDateTime(p);
    // A Date field drops any time part by flooring; so its text may carry a time that is then
    // lost, while a TimeStamp keeps it.
    if (type == AsciiFieldType::Date)
        out = std::floor(out);
    return true;
}

bool ReadFloat(std::string_view t, double &out)
{
    // std::from_chars does not accept a leading '+', so it is removed first.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    // The whole text must be consumed, and infinities and NaN are rejected even though from_chars
    // reads them.
    if (r.ec == std::errc() && r.ptr == t.data() + t.size())
        return std::isfinite(out);
    // A decimal comma.
    if (std::count(t.begin(), t.end(), ',') == 1 && t.find('.') == std::string_view::npos) {
        std::string copy(t);
        copy[copy.find(',')] = '.';
        const auto r2 = std::from_chars(copy.data(), copy.data() + copy.size(), out);
        return r2.ec == std::errc() && r2.ptr == copy.data() + copy.size() && std::isfinite(out);
    }
    return false;
}

bool ReadInteger(std::string_view t, std::int64_t &out)
{
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size())
        return true;
    // Falling back to float accepts "12.00", "1e3" or "12,0" when the value is whole; the 9.2e18
    // bound keeps the cast within int64 range.
    double d = 0; // "12.00" in a whole-number field
    if (!ReadFloat(t, d) || d != std::trunc(d) || std::fabs(d) > 9.2e18)
        return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

bool ReadBool(std::string_view t, bool &out)
{
    static constexpr std::string_view kTrue[] = {"T", "TRUE", "Y", "YES", "1", ".T."};
    static constexpr std::string_view kFalse[] = {"F", "FALSE", "N", "NO", "0", ".F."};
    // The whole text must match one word, ignoring ASCII case; the assignment in the return also
    // yields true.
    for (const std::string_view w : kTrue)
        if (EqualsAsciiNoCase(t, w))
            return out = true;
    for (const std::string_view w : kFalse)
        if (EqualsAsciiNoCase(t, w)) {
            out = false;
            return true;
        }
    return false;
}

std::string TwoDigits(int v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

} // namespace

AsciiRecordFormat::AsciiRecordFormat(AsciiSchema schema) : m_schema(std::move(schema))
{
    // m_byOffset lists field indexes by ascending offset, with schema order kept for equal
    // offsets; fixed Decode and Encode walk fields in this order so the line is handled left to
    // right.
    for (std::size_t i = 0; i < m_schema.fields.size(); ++i)
        m_byOffset.push_back(static_cast<int>(i));
    std::stable_sort(m_byOffset.begin(), m_byOffset.end(), [this](int a, int b) {
        return m_schema.fields[static_cast<std::size_t>(a)].offset <
               m_schema.fields[static_cast<std::size_t>(b)].offset;
    });
}

bool AsciiRecordFormat::ReadValue(const AsciiFieldSpec &f, std::string_view text, Value &out) const
{
    // Char text is kept untrimmed, while other types lose control characters first. An empty text
    // then reads as null, whatever the type.
    if (f.type != AsciiFieldType::Char)
        text = TrimControls(text);
    if (text.empty()) {
        out.SetNull();
        return true;
    }
    switch (f.type) {
    case AsciiFieldType::Char:
        out.SetText(text);
        return true;
    case AsciiFieldType::Float: {
        double d = 0;
        if (!ReadFloat(text, d))
            return false;
        out.SetFloat(d);
        return true;
    }
    case AsciiFieldType::Number:
    case AsciiFieldType::Short:
    case AsciiFieldType::Long: {
        std::int64_t v = 0;
        if (!ReadInteger(text, v))
            return false;
        out.SetInt(v);
        return true;
    }
    case AsciiFieldType::Bool: {
        bool b = false;
        if (!ReadBool(text, b))
            return false;
        out.SetBool(b);
        return true;
    }
    case AsciiFieldType::Date:
    case AsciiFieldType::Time:
    case AsciiFieldType::TimeStamp: {
        double d = 0;
        if (!ReadDateTime(text, f.type, d))
            return false;
        out.SetDateTime(d);
        return true;
    }
    }
    // Reached only for a type the switch does not name.
    return false;
}

bool AsciiRecordFormat::Decode(std::string_view line, std::vector<Value> &values,
                               std::string &scratch, Failure &failure) const
{
    // Only min(values, fields) entries are filled; any values beyond the schema are left
    // untouched.
    const std::size_t count = std::min(values.size(), m_schema.fields.size());
    if (m_schema.fixed) {
        std::size_t bytePos = 0;
        int charPos = 0;
        for (const int index : m_byOffset) {
            const auto i = static_cast<std::size_t>(index);
            if (i >= count)
                continue;
            const AsciiFieldSpec &f = m_schema.fields[i];
            // Offsets and widths count code points, not bytes; charPos is the code point where the
            // previous field ended, so each step is relative. A field at offset 10 after one
            // ending at 8 skips 2 code points, then takes its width.
            bytePos = AdvanceCodePoints(line, bytePos, f.offset - charPos);
            const std::size_t end = AdvanceCodePoints(line, bytePos, f.width);
            std::string_view piece = line.substr(bytePos, end - bytePos);
            bytePos = end;
            charPos = f.offset + f.width;
            // Char fields lose trailing blanks and '\r' padding but keep leading blanks.
            if (f.type == AsciiFieldType::Char)
                while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\r'))
                    piece.remove_suffix(1);
            if (!ReadValue(f, piece, values[i])) {
                // Decoding stops at the first bad field; in fixed records the fields after it keep
                // their earlier values.
                failure = {index, std::string(piece)};
                return false;
            }
        }
        return true;
    }
    std::size_t filled = 0;
    bool ok = true;
    SplitDelimitedRecord(line, m_schema.separator, m_schema.delimiter, scratch,
                         [&](std::size_t i, std::string_view text, bool) {
                             // Once a field has failed, later fields are not read; fields past the
                             // schema are ignored.
                             if (i >= count || !ok)
                                 return;
                             if (!ReadValue(m_schema.fields[i], text, values[i])) {
                                 failure = {static_cast<int>(i), std::string(text)};
                                 ok = false;
                             }
                             filled = i + 1;
                         });
    // A short line leaves its missing trailing fields null; 2 values for 4 fields make fields 2
    // and 3 null.
    for (std::size_t i = filled; i < count; ++i)
        values[i].SetNull();
    return ok;
}

std::string AsciiRecordFormat::WriteValue(const AsciiFieldSpec &f, const Value &v) const
{
    // A null writes empty text, which ReadValue reads back as null.
    if (v.IsNull())
        return {};
    switch (f.type) {
    case AsciiFieldType::Char:
        return v.ToText();
    case AsciiFieldType::Float: {
        const double d = v.ToFloat();
        if (!std::isfinite(d))
            throw Error(kErrConversion, "Field " + f.name + ": the value is not a finite number");
        char buf[400];
        if (f.decimals > 0) {
            // %f of the largest finite double takes about 309 integer digits plus up to 30
            // decimals, which fits the 400-byte buffer. Without decimals, to_chars writes the
            // shortest form that reads back to the same value.
            std::snprintf(buf, sizeof buf, "%.*f", std::min(f.decimals, 30), d);
            return buf;
        }
        const auto r = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, r.ptr);
    }
    case AsciiFieldType::Number:
    case AsciiFieldType::Short:
    case AsciiFieldType::Long:
        return std::to_string(v.ToInt());
    case AsciiFieldType::Bool:
        // T and F are among the words ReadBool accepts.
        return v.ToBool() ? "T" : "F";
    case AsciiFieldType::Date:
    case AsciiFieldType::Time:
    case AsciiFieldType::TimeStamp: {
        const DateParts p = DecodeDateTime(v.ToDateTime());
        std::string date;
        if (f.type != AsciiFieldType::Time) {
            // A fixed Date narrower than 10 gets a two-digit year (width 8 holds MM/DD/YY), which
            // FullYear's pivot at 50 turns back into a full year on reading.
            const bool shortYear = m_schema.fixed && f.type == AsciiFieldType::Date && f.width < 10;
            char year[16];
            std::snprintf(year, sizeof year, shortYear ? "%02d" : "%04d",
                          shortYear ? p.year % 100 : p.year);
            // Dates are always written month/day/year with '/', the order ReadDate uses for a '/'
            // separator.
            date = TwoDigits(p.month) + "/" + TwoDigits(p.day) + "/" + year;
            if (f.type == AsciiFieldType::Date)
                return date;
            date += ' ';
        }
        std::string time = TwoDigits(p.hour) + ":" + TwoDigits(p.minute);
        // Seconds are written for separated records, or when the width fits them: for Time the
        // date is empty, so a width of 8 fits HH:MM:SS; for TimeStamp the date part is 11
        // characters, so a width of 19 is needed. Milliseconds are never written.
        if (!m_schema.fixed || f.width >= static_cast<int>(date.size()) + 8)
            time += ":" + TwoDigits(p.second);
        return date + time;
    }
    }
    return {};
}

void AsciiRecordFormat::Encode(const std::vector<Value> &values, std::string &line) const
{
    line.clear();
    const std::size_t count = m_schema.fields.size();
    if (m_schema.fixed) {
        int charPos = 0;
        for (const int index : m_byOffset) {
            const auto i = static_cast<std::size_t>(index);
            const AsciiFieldSpec &f = m_schema.fields[i];
            std::string text = i < values.size() ? WriteValue(f, values[i]) : std::string();
            // A line break would split the record across two lines of the file.
            if (text.find_first_of("\r\n") != std::string::npos)
                throw Error(kErrConversion,
                            "Field " + f.name + ": a fixed-width record cannot hold a line break");
            auto length = static_cast<int>(Utf8Length(text));
            // Only Char text is cut to the width, counted in code points; other types throw rather
            // than lose digits.
            if (length > f.width) {
                if (f.type != AsciiFieldType::Char)
                    throw Error(kErrConversion, "Field " + f.name + ": the value '" + text +
                                                    "' does not fit the width " +
                                                    std::to_string(f.width));
                text.resize(AdvanceCodePoints(text, 0, f.width));
                length = f.width;
            }
            // Blanks fill the gap since the previous field, and padding fills the field to its
            // width, so every field takes exactly its width.
            line.append(static_cast<std::size_t>(f.offset - charPos), ' ');
            line += text;
            line.append(static_cast<std::size_t>(f.width - length), ' ');
            charPos = f.offset + f.width;
        }
        return;
    }
    const char sep = m_schema.separator, quote = m_schema.delimiter;
    for (std::size_t i = 0; i < count; ++i) {
        const AsciiFieldSpec &f = m_schema.fields[i];
        if (i > 0)
            line += sep;
        const bool null = i >= values.size() || values[i].IsNull();
        const std::string text = null ? std::string() : WriteValue(f, values[i]);
        // With a delimiter, Char values are quoted; a null Char writes nothing between the
        // separators, which reads back as null.
        if (f.type == AsciiFieldType::Char && quote != '\0') {
            if (!null)
                AppendQuotedField(line, text, quote);
            continue;
        }
        // Unquoted text must not hold the separator or a line break, nor begin with the quote
        // character, because reading it back would split or unquote it.
        if (text.find_first_of(std::string{sep, '\r', '\n'}) != std::string::npos ||
            (quote != '\0' && !text.empty() && text.front() == quote))
            throw Error(kErrConversion, "Field " + f.name + ": the value '" + text +
                                            "' cannot be written without a DELIMITER");
        line += text;
    }
}

} // namespace vellum::engine
