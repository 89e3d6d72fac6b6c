// Text helpers: blank test, trimming, token splitting, Boolean reading.
#include "core/string_helpers.h"

namespace vellum::core {

namespace {
bool IsTrimmed(char c)
{
    // Codes 0 to 32 cover space, tab, CR and LF. The unsigned cast keeps bytes of 128 and above,
    // such as UTF-8 sequences, from counting as whitespace.
    return static_cast<unsigned char>(c) <= 32;
}
} // namespace

std::string_view TrimLeft(std::string_view text)
{
    std::size_t b = 0;
    while (b < text.size() && IsTrimmed(text[b]))
        ++b;
    return text.substr(b);
}

std::string_view TrimRight(std::string_view text)
{
    std::size_t e = text.size();
    while (e > 0 && IsTrimmed(text[e - 1]))
        --e;
    return text.substr(0, e);
}

std::string_view Trim(std::string_view text)
{
    return TrimRight(TrimLeft(text));
}

bool IsBlank(std::string_view text)
{
    return Trim(text).empty();
}

std::string GetToken(std::string_view text, char sep, int index)
{
    if (index < 0)
        return {};
    std::size_t start = 0;
    // Skips index separators: GetToken("a;b;c", ';', 1) starts after the first ';' and returns
    // "b", while index 3 runs out of separators and gives an empty string.
    for (int i = 0; i < index; ++i) {
        const std::size_t p = text.find(sep, start);
        if (p == std::string_view::npos)
            return {};
        start = p + 1;
    }
    const std::size_t end = text.find(sep, start);
    // Passing npos as the length takes the rest of the text for the last piece.
    return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

std::vector<std::string> SplitText(std::string_view text, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = text.find(sep, start);
        if (p == std::string_view::npos) {
            // The final piece is always added, so an empty text gives one empty piece and "a|"
            // gives {"a", ""}.
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, p - start));
        start = p + 1;
    }
}

bool StrToBool(std::string_view text)
{
    if (text.empty())
        return false;
    const char c = text[0];
    // Only the first character counts: "yes", "Y" and "1x" are true, and "true" is false.
    return c == '1' || c == 'i' || c == 'I' || c == 'y' || c == 'Y';
}

std::string AsciiUpper(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            // CR LF counts as a single break: "a\r\nb" gives {"a", "b"}, while "a\n\nb" keeps the
            // empty middle line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += text[i];
        }
    }
    // Text after the last break becomes a line, but a trailing break adds no empty line.
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace vellum::core
