// UTF-8 walking and the small case mapping used for case-insensitive comparisons.
#include "engine/unicode.h"

#include <cstdint>
#include <cstring>

namespace vellum::engine {

namespace {

// The value that NextCodePoint returns for each byte it cannot decode, and that AppendUtf8 writes
// in place of a code point that has no UTF-8 form.
constexpr char32_t kReplacement = 0xFFFD;

// Length of a well-formed sequence starting at pos, 0 when it is malformed.
std::size_t SequenceLength(std::string_view s, std::size_t pos, char32_t &cp)
{
    // The cast comes first because char may be signed, and the masks below need the byte value
    // 0x00-0xFF.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    // The lead byte sets the length and gives its low bits to cp. min is the smallest code point
    // that needs this length, so an overlong form such as C0 80 (cp 0, below 0x80) is rejected at
    // the end.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        // A continuation byte (80-BF) or a byte F8-FF cannot begin a sequence.
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, and the loop below never reads past
    // the end.
    if (pos + len > s.size())
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        // Each following byte must be 10xxxxxx and adds its six low bits. For example, E2 82 AC
        // gives cp 0x2, then 0x82, then 0x20AC.
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // This rejects overlongs, lead bytes F5-F7 that give more than U+10FFFF (F5 80 80 80 gives
    // 0x140000), and UTF-16 surrogates such as ED A0 80 (U+D800).
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

std::size_t AsciiPrefixLength(std::string_view text)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const char *data = text.data();
    std::size_t pos = 0;
    // Eight bytes are tested at once. memcpy reads them without alignment rules, and any byte with
    // its top bit set makes word & kHighBits nonzero.
    for (; pos + 8 <= text.size(); pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + pos, 8);
        if (word & kHighBits)
            break;
    }
    // This finishes byte by byte, covering the tail under eight bytes or the exact place inside
    // the word that stopped the loop. For 10 bytes with only byte 9 above 0x7F, the loop stops at
    // 8 and this returns 9.
    while (pos < text.size() && static_cast<unsigned char>(data[pos]) < 0x80)
        ++pos;
    return pos;
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A run of ASCII is skipped in one call instead of one byte per loop.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            pos += AsciiPrefixLength(text.substr(pos));
            continue;
        }
        char32_t cp;
        const std::size_t len = SequenceLength(text, pos, cp);
        // One malformed sequence makes the whole text invalid.
        if (len == 0)
            return false;
        pos += len;
    }
    return true;
}

char32_t NextCodePoint(std::string_view text, std::size_t &pos)
{
    char32_t cp;
    const std::size_t len = SequenceLength(text, pos, cp);
    // An invalid byte is consumed alone, so the next call starts at the byte after it, which may
    // begin a valid sequence.
    if (len == 0) {
        ++pos;
        return kReplacement;
    }
    pos += len;
    return cp;
}

void AppendUtf8(std::string &out, char32_t cp)
{
    // Surrogates and values over U+10FFFF have no UTF-8 form and are written as U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    // The length depends on the range: 1 byte below 0x80, 2 below 0x800, 3 below 0x10000, else 4.
    // For example, U+00E9 gives C3 A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendRepairedUtf8(std::string &out, std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // ASCII runs are copied as one block. Only the byte after a run goes through
        // NextCodePoint, which yields either a valid code point that is re-encoded or U+FFFD for
        // one bad byte.
        const std::size_t ascii = AsciiPrefixLength(text.substr(pos));
        out.append(text.substr(pos, ascii));
        pos += ascii;
        // The check covers text that ends with the ASCII run.
        if (pos < text.size())
            AppendUtf8(out, NextCodePoint(text, pos));
    }
}

std::size_t Utf8Length(std::string_view text)
{
    std::size_t n = 0;
    // One is counted per NextCodePoint step. C3 A9 counts 1, while C3 41 counts 2: an invalid C3,
    // then A.
    for (std::size_t pos = 0; pos < text.size(); ++n)
        NextCodePoint(text, pos);
    return n;
}

char32_t FoldUpper(char32_t c)
{
    // Only a-z change among ASCII code points.
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    if (c == 0xB5)
        return c; // micro sign: no one-to-one upper case in these blocks
    // Latin-1 small letters E0-FE sit 0x20 above their capitals; the division sign F7 is skipped.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    // The capital of U+00FF lies outside Latin-1, at U+0178.
    if (c == 0xFF)
        return 0x178;
    // In this block capitals are mostly on even code points with the small letter one above, so
    // 0x101 maps to 0x100. In 0x139-0x148 and 0x179-0x17E the pairs are shifted, so 0x13A maps to
    // 0x139.
    if (c >= 0x100 && c <= 0x17F) {
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c % 2 == 0) ? c - 1 : c; // pairs start on odd code points here
        // These code points are left as they are.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F || c == 0x130)
            return c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    // Small letters 0x3B1-0x3C9 sit 0x20 above their capitals; final sigma 0x3C2 is left
    // unchanged.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return c - 0x20; // Greek
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20; // Cyrillic basic
    // 0x450-0x45F map 0x50 down, to 0x400-0x40F.
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

char32_t FoldLower(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // This mirrors FoldUpper: Latin-1 capitals C0-DE, except the multiplication sign D7, go 0x20
    // up.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c == 0x178)
        return 0xFF;
    // The capital of each pair moves one up: 0x100 gives 0x101, and in the shifted ranges 0x139
    // gives 0x13A.
    if (c >= 0x100 && c <= 0x17F) {
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c % 2 == 1) ? c + 1 : c;
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F || c == 0x130)
            return c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

namespace {

template <char32_t (*Map)(char32_t)> std::string MapText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto b = static_cast<unsigned char>(text[pos]);
        // ASCII bytes go through Map directly, without decoding or encoding.
        if (b < 0x80) {
            out += static_cast<char>(Map(b));
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        const char32_t cp = NextCodePoint(text, pos);
        // A one-byte step that returns U+FFFD means an invalid byte, which is copied unchanged. A
        // real U+FFFD in the text takes three bytes and goes through Map and AppendUtf8 like any
        // other code point.
        if (cp == kReplacement && pos == start + 1)
            out += text[start]; // keep invalid bytes as they are
        else
            AppendUtf8(out, Map(cp));
    }
    return out;
}

} // namespace

std::string Utf8Upper(std::string_view text)
{
    return MapText<FoldUpper>(text);
}
std::string Utf8Lower(std::string_view text)
{
    return MapText<FoldLower>(text);
}

int CompareTextNoCase(std::string_view a, std::string_view b)
{
    std::size_t pa = 0, pb = 0;
    // Both texts are walked in step by code point, so a two-byte letter lines up with a one-byte
    // letter. "é" equals "É", and "a" against "B" gives -1 because 0x41 < 0x42.
    while (pa < a.size() && pb < b.size()) {
        const char32_t ca = FoldUpper(NextCodePoint(a, pa));
        const char32_t cb = FoldUpper(NextCodePoint(b, pb));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When all folded code points matched, the longer text sorts after, so "AB" against "abc"
    // gives -1.
    if (pa < a.size())
        return 1;
    if (pb < b.size())
        return -1;
    return 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return CompareTextNoCase(a, b) == 0;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
    // Texts of unequal byte length can never match, since only a-z change.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace vellum::engine
