// Builds a 256-entry table per code page with iconv, then converts by lookup; UTF-8 is only
// validated.
#include "engine/codepage.h"

#include "engine/error.h"
#include "engine/unicode.h"

#include <iconv.h>

#include <map>
#include <memory>
#include <mutex>

namespace vellum::engine {

// For UTF-8 no single byte above 0x7F is a whole character, so those bytes map to U+FFFD and stay
// out of the reverse map, while ASCII maps to itself.
CodePage::CodePage(int number) : m_number(number), m_utf8(number == kUtf8CodePage)
{
    if (m_utf8) {
        for (int b = 0; b < 256; ++b) {
            m_toUnicode[b] = b < 0x80 ? static_cast<char32_t>(b) : char32_t{0xFFFD};
            AppendUtf8(m_toUtf8[b], m_toUnicode[b]);
        }
        return;
    }
    // Other pages convert through iconv one byte at a time: 1250 opens "CP1250", and an unknown
    // name makes iconv_open fail.
    const std::string name = "CP" + std::to_string(number);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Error("Unknown code page: " + std::to_string(number));
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[8] = {};
        char *inp = &in;
        auto *outp = reinterpret_cast<char *>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        // Resets the conversion state, so each byte converts on its own.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char32_t cp = 0xFFFD;
        // A byte counts as mapped only when iconv yields exactly one UTF-32LE unit (4 of the 8
        // output bytes), e.g. AC 20 00 00 gives U+20AC. Failing ASCII bytes fall back to
        // themselves and other bytes to U+FFFD.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) &&
            outLeft == sizeof out - 4)
            cp = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
        else if (b < 0x80)
            cp = static_cast<char32_t>(b);
        m_toUnicode[b] = cp;
        AppendUtf8(m_toUtf8[b], cp);
        // emplace keeps the first byte when two bytes give one code point, so ByteOf returns the
        // lower byte.
        if (cp != 0xFFFD)
            m_fromUnicode.emplace(cp, static_cast<unsigned char>(b));
    }
    iconv_close(cd);
}

// The lock and the statics build each page once across threads. Map nodes never move, so the
// reference stays valid.
const CodePage &CodePage::Get(int number)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodePage>> pages;
    std::lock_guard lock(mutex);
    auto &slot = pages[number];
    if (!slot) {
        try {
            slot.reset(new CodePage(number));
        } catch (...) {
            // Removes the empty slot that operator[] made, so a later call tries again.
            pages.erase(number);
            throw;
        }
    }
    return *slot;
}

std::string CodePage::ToUtf8(std::string_view bytes) const
{
    std::string out;
    out.reserve(bytes.size());
    AppendDecoded(out, bytes);
    return out;
}

void CodePage::AppendDecoded(std::string &out, std::string_view bytes) const
{
    if (m_utf8) {
        if (IsValidUtf8(bytes))
            out.append(bytes);
        else
            AppendRepairedUtf8(out, bytes);
        return;
    }
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80 && m_toUnicode[b] == b)
            out += c;
        else
            out += m_toUtf8[b];
    }
}

int CodePage::ByteOf(char32_t cp) const
{
    if (m_utf8)
        return cp < 0x80 ? static_cast<int>(cp) : -1;
    if (cp < 0x80 && m_toUnicode[cp] == cp)
        return static_cast<int>(cp);
    const auto it = m_fromUnicode.find(cp);
    return it == m_fromUnicode.end() ? -1 : it->second;
}

// Example (UTF-8): limit 5 with an é in bytes 4 and 5 returns 4, because byte 5 is a continuation
// byte.
std::size_t CodePage::FitBytes(std::string_view encoded, std::size_t limit) const
{
    if (encoded.size() <= limit)
        return encoded.size();
    if (!m_utf8)
        return limit;
    // Back to the start of the character that the limit cuts (continuation bytes: 10xxxxxx).
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(encoded[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

std::string CodePage::FromUtf8(std::string_view utf8, char replacement) const
{
    if (m_utf8)
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[pos]);
        // ASCII that maps to itself is copied. Anything else is decoded by NextCodePoint, which
        // the loop relies on to move pos, and an unmapped code point becomes replacement.
        if (b < 0x80 && m_toUnicode[b] == b) {
            out += utf8[pos++];
            continue;
        }
        const int mapped = ByteOf(NextCodePoint(utf8, pos));
        out += mapped < 0 ? replacement : static_cast<char>(mapped);
    }
    return out;
}

std::string AnsiToUtf8(std::string_view bytes)
{
    return CodePage::Get(kDefaultAnsiCodePage).ToUtf8(bytes);
}

std::string Utf8ToAnsi(std::string_view utf8)
{
    return CodePage::Get(kDefaultAnsiCodePage).FromUtf8(utf8);
}

} // namespace vellum::engine
