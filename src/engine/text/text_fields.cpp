// Trimming, quoting and "name=width" layout lines of the text table readers.
#include "engine/text/text_fields.h"

#include <charconv>

namespace vellum::engine {

std::string_view TrimControls(std::string_view t)
{
    // Bytes are compared unsigned so UTF-8 lead and continuation bytes, negative as plain char,
    // are not trimmed.
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ')
        t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
        t.remove_suffix(1);
    return t;
}

std::string_view TrimBlanks(std::string_view t)
{
    // Only spaces go; tabs and other controls are kept.
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    return t;
}

std::size_t QuotedRecordEnd(std::string_view text, std::size_t start, char sep, char quote)
{
    const char *data = text.data();
    const std::size_t size = text.size();
    // A quote opens a quoted part only at a field's start, so in a"b the quote is data.
    bool fieldStart = true, inQuote = false;
    for (std::size_t i = start; i < size; ++i) {
        const char c = data[i];
        if (inQuote) {
            if (c == quote) {
                // A doubled quote is a literal quote skipped as a pair; a lone one closes the
                // part, and the rest of the field is plain text.
                if (i + 1 < size && data[i + 1] == quote)
                    ++i;
                else
                    inQuote = false;
            }
            continue;
        }
        // Only an LF outside a quoted part ends the record: for a,"x LF y" LF b the second LF is
        // returned.
        if (c == '\n')
            return i;
        if (c == sep) {
            fieldStart = true;
            continue;
        }
        if (c == quote && fieldStart)
            inQuote = true;
        fieldStart = false;
    }
    // npos tells the caller the text ended inside an open quote, as in "abc.
    return inQuote ? std::string_view::npos : size;
}

void AppendQuotedField(std::string &out, std::string_view text, char quote)
{
    out += quote;
    for (const char c : text) {
        if (c == quote)
            out += quote;
        out += c;
    }
    out += quote;
}

std::vector<std::string> SplitDelimitedLine(std::string_view line, char sep, char quote)
{
    std::vector<std::string> fields;
    std::string scratch;
    // Quoted fields arrive as views into scratch, which the next quoted field overwrites, so each
    // is copied at once.
    SplitDelimitedRecord(
        line, sep, quote, scratch,
        [&fields](std::size_t, std::string_view text, bool) { fields.emplace_back(text); });
    return fields;
}

void AppendDelimitedField(std::string &out, std::string_view text, char sep)
{
    // Text holding the separator, a quote or a line break is quoted whole: with sep ',', a,b
    // becomes "a,b" and say "hi" becomes "say ""hi""".
    for (const char c : text)
        if (c == sep || c == '"' || c == '\n' || c == '\r') {
            AppendQuotedField(out, text, '"');
            return;
        }
    out.append(text);
}

std::vector<WidthLayoutLine> ParseWidthLayout(const std::vector<std::string> &lines)
{
    std::vector<WidthLayoutLine> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Trimming drops a CR left from a CR LF line end, tabs and other controls.
        const std::string_view t = TrimControls(lines[i]);
        if (t.empty())
            continue;
        WidthLayoutLine l;
        l.line = i;
        const std::size_t eq = t.find('=');
        // Only the first "=" splits; with none, eq is npos, the whole line becomes the name and
        // hasWidth stays false.
        l.name = std::string(TrimControls(t.substr(0, eq)));
        if (eq != std::string_view::npos) {
            const std::string_view num = TrimControls(t.substr(eq + 1));
            l.widthText = std::string(num);
            l.hasWidth = !num.empty();
            // from_chars takes a leading minus, so "-3" is valid and left for the caller to skip;
            // "12px" stops early and fails the end check.
            const auto r = std::from_chars(num.data(), num.data() + num.size(), l.width);
            l.widthValid = l.hasWidth && r.ec == std::errc() && r.ptr == num.data() + num.size();
            if (!l.widthValid)
                l.width = 0;
        }
        out.push_back(std::move(l));
    }
    return out;
}

} // namespace vellum::engine
