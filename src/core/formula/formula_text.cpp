// Character-counting helpers with an ASCII fast path.
#include "core/formula/formula_text.h"

#include "engine/unicode.h"

#include <vector>

namespace vellum::core::formula {

namespace {

// A text with no byte of 0x80 or above has one byte per character, so byte counts and offsets can
// stand for character counts.
bool IsAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

std::size_t CharLength(std::string_view text)
{
    return IsAscii(text) ? text.size() : engine::Utf8Length(text);
}

// Past the fast path, it steps one code point at a time from the start, so the cost grows with
// charIndex. It stops at the end of the text.
std::size_t ByteOffset(std::string_view text, std::size_t charIndex)
{
    if (IsAscii(text))
        return charIndex < text.size() ? charIndex : text.size();
    std::size_t pos = 0;
    for (std::size_t i = 0; i < charIndex && pos < text.size(); ++i)
        engine::NextCodePoint(text, pos);
    return pos;
}

std::string CharSubstr(std::string_view text, std::size_t start, std::size_t count)
{
    // The count is then measured within rest, so it is relative to start. For "aéb", start 1 and
    // count 1 give "é".
    const std::size_t from = ByteOffset(text, start);
    const std::string_view rest = text.substr(from);
    return std::string(rest.substr(0, ByteOffset(rest, count)));
}

std::size_t CharPos(std::string_view needle, std::string_view haystack)
{
    if (needle.empty())
        return 0;
    const std::size_t at = haystack.find(needle);
    if (at == std::string_view::npos)
        return 0;
    // The byte position is turned into a character count. Finding "x" in "aéx" gives byte 3,
    // CharLength("aé") = 2, result 3.
    return CharLength(haystack.substr(0, at)) + 1;
}

std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to, bool all,
                        bool ignoreCase)
{
    if (from.empty())
        return std::string(text);
    std::string out;
    if (!ignoreCase) {
        // The exact-case path searches bytes; when all is false it stops after the first
        // replacement.
        std::size_t pos = 0;
        for (;;) {
            const std::size_t at = text.find(from, pos);
            if (at == std::string_view::npos)
                break;
            out.append(text.substr(pos, at - pos));
            out.append(to);
            pos = at + from.size();
            if (!all)
                break;
        }
        out.append(text.substr(pos));
        return out;
    }
    // Compare folded code points; keep byte offsets to copy the original text.
    std::vector<char32_t> pattern;
    // Pattern and text are both folded with FoldUpper, so matching compares code points of the
    // same case.
    for (std::size_t p = 0; p < from.size();)
        pattern.push_back(engine::FoldUpper(engine::NextCodePoint(from, p)));
    std::vector<char32_t> chars;
    std::vector<std::size_t> offsets;
    // offsets[i] is the byte start of character i. The extra entry at the end lets offsets[i] name
    // the end of a match at the text's end.
    for (std::size_t p = 0; p < text.size();) {
        offsets.push_back(p);
        chars.push_back(engine::FoldUpper(engine::NextCodePoint(text, p)));
    }
    offsets.push_back(text.size());
    std::size_t copied = 0;
    bool done = false;
    // Tries each character position in turn; after a match, the scan resumes past it, so matches
    // never overlap.
    for (std::size_t i = 0; !done && i + pattern.size() <= chars.size();) {
        bool match = true;
        for (std::size_t k = 0; k < pattern.size(); ++k) {
            if (chars[i + k] != pattern[k]) {
                match = false;
                break;
            }
        }
        if (!match) {
            ++i;
            continue;
        }
        out.append(text.substr(copied, offsets[i] - copied));
        out.append(to);
        i += pattern.size();
        copied = offsets[i];
        done = !all;
    }
    out.append(text.substr(copied));
    return out;
}

// Same pass as the date reader's ReplaceAll: the scan resumes after the inserted text.
void ReplaceAllInPlace(std::string &text, std::string_view from, std::string_view to)
{
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

} // namespace vellum::core::formula
