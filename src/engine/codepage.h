// Legacy code pages (DOS and Windows, single-byte and table driven) and UTF-8 (65001), to and
// from UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellum::engine {

// The legacy ANSI code page of the system's 8-bit character codes.
inline constexpr int kDefaultAnsiCodePage = 1250;
// UTF-8 as a code page: its bytes are the text already.
inline constexpr int kUtf8CodePage = 65001;

class CodePage {
public:
    // Tables are built once per code page (through iconv) and shared; throws engine::Error
    // when the code page is unknown.
    static const CodePage &Get(int number);

    int number() const { return m_number; }
    // UTF-8 (65001): a character may take several bytes.
    bool IsUtf8() const { return m_utf8; }

    std::string ToUtf8(std::string_view bytes) const;
    // Appends the bytes decoded to UTF-8 (for callers that reuse one buffer).
    void AppendDecoded(std::string &out, std::string_view bytes) const;
    // Characters that the code page cannot hold become the replacement byte. UTF-8 decodes
    // with every invalid byte replaced by U+FFFD and encodes as it is.
    std::string FromUtf8(std::string_view utf8, char replacement = '?') const;
    // How many of the encoded bytes fit limit bytes without cutting a character in two: field
    // sizes count bytes.
    std::size_t FitBytes(std::string_view encoded, std::size_t limit) const;

    // One character: the code point of a byte, the byte of a code point (-1 when unmapped).
    // UTF-8 holds only the ASCII characters in single bytes: bytes above 0x7F read as U+FFFD.
    char32_t CodePointOf(unsigned char byte) const { return m_toUnicode[byte]; }
    int ByteOf(char32_t cp) const;

private:
    explicit CodePage(int number);

    int m_number;
    bool m_utf8 = false;
    std::array<char32_t, 256> m_toUnicode{};
    std::array<std::string, 256> m_toUtf8;
    std::unordered_map<char32_t, unsigned char> m_fromUnicode;
};

// Convenience for the default ANSI code page.
std::string AnsiToUtf8(std::string_view bytes);
std::string Utf8ToAnsi(std::string_view utf8);

} // namespace vellum::engine
