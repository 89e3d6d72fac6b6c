// Pieces shared by the text table readers: trimming, cutting a line into delimited or
// fixed-width fields, quoting a field for writing, and "name=width" layout lines.
#pragma once

#include "engine/unicode.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

// The text without leading and trailing characters of code 32 or less.
std::string_view TrimControls(std::string_view text);
// The text without leading and trailing blanks (only character 32).
std::string_view TrimBlanks(std::string_view text);

// Advances pos by n code points of UTF-8 text (or to its end); ASCII runs take the fast path.
inline std::size_t AdvanceCodePoints(std::string_view text, std::size_t pos, int n)
{
    while (n > 0 && pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80)
            ++pos;
        else
            NextCodePoint(text, pos);
        --n;
    }
    return pos;
}

// Splits a record into fields at sep. A field that begins with the quote character runs to
// the closing quote (a doubled quote inside is one quote); text after the closing quote up to
// the next separator is kept as it stands. A quote of '\0' turns quoting off. emit(index, text,
// quoted) is called per field; unquoted text is built in scratch. Returns the field count.
template <typename Emit>
std::size_t SplitDelimitedRecord(std::string_view rec, char sep, char quote, std::string &scratch,
                                 Emit &&emit)
{
    std::size_t index = 0, pos = 0;
    const std::size_t n = rec.size();
    while (true) {
        if (quote != '\0' && pos < n && rec[pos] == quote) {
            scratch.clear();
            ++pos;
            while (pos < n) {
                const char c = rec[pos];
                if (c == quote) {
                    if (pos + 1 < n && rec[pos + 1] == quote) {
                        scratch += quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                scratch += c;
                ++pos;
            }
            while (pos < n && rec[pos] != sep)
                scratch += rec[pos++];
            emit(index, std::string_view(scratch), true);
        } else {
            const std::size_t end = rec.find(sep, pos);
            const std::size_t stop = end == std::string_view::npos ? n : end;
            emit(index, rec.substr(pos, stop - pos), false);
            pos = stop;
        }
        ++index;
        if (pos >= n)
            return index;
        ++pos; // the separator
        if (pos == n) {
            emit(index, std::string_view(), false);
            return index + 1;
        }
    }
}

// The fields of one line, cut as SplitDelimitedRecord cuts them.
std::vector<std::string> SplitDelimitedLine(std::string_view line, char sep, char quote = '"');

// Where a delimited record that starts at start ends, read by the rules of
// SplitDelimitedRecord: a quote character that starts a field opens a quoted part (a doubled
// quote inside is one quote) in which separators and line ends are data. Returns the position
// of the first LF outside a quoted part, text.size() when the text ends outside one first,
// and npos when it ends inside one.
std::size_t QuotedRecordEnd(std::string_view text, std::size_t start, char sep, char quote);

// Appends text between quote characters, each quote inside doubled.
void AppendQuotedField(std::string &out, std::string_view text, char quote);
// Appends a field as CSV writes it: quoted (with '"') only when it holds the separator, a
// quote or a line break.
void AppendDelimitedField(std::string &out, std::string_view text, char sep);

// One line of a "name=width" field layout.
struct WidthLayoutLine {
    std::size_t line = 0;    // index of the line in the list, from 0
    std::string name;        // trimmed text before the first "=" (the whole line without one)
    bool hasWidth = false;   // an "=" followed by a non-blank text
    bool widthValid = false; // that text is a whole decimal number
    int width = 0;
    std::string widthText; // the trimmed text after "="
};

// The non-blank lines of a layout, parsed; the callers decide what a missing or bad width
// means.
std::vector<WidthLayoutLine> ParseWidthLayout(const std::vector<std::string> &lines);

} // namespace vellum::engine
