// Single-byte legacy code pages (DOS and Windows) to and from UTF-8, table driven.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellum::engine {

// The legacy ANSI code page of the system's 8-bit character codes.
inline constexpr int kDefaultAnsiCodePage = 1250;

class CodePage {
public:
    // Tables are built once per code page (through iconv) and shared; throws engine::Error
    // when the code page is unknown.
    static const CodePage &Get(int number);

    int number() const { return m_number; }

    std::string ToUtf8(std::string_view bytes) const;
    // Appends the bytes decoded to UTF-8 (for callers that reuse one buffer).
    void AppendDecoded(std::string &out, std::string_view bytes) const;
    // Characters that the code page cannot hold become the replacement byte.
    std::string FromUtf8(std::string_view utf8, char replacement = '?') const;

    // One character: the code point of a byte, the byte of a code point (-1 when unmapped).
    char32_t CodePointOf(unsigned char byte) const { return m_toUnicode[byte]; }
    int ByteOf(char32_t cp) const;

private:
    explicit CodePage(int number);

    int m_number;
    std::array<char32_t, 256> m_toUnicode{};
    std::array<std::string, 256> m_toUtf8;
    std::unordered_map<char32_t, unsigned char> m_fromUnicode;
};

// Convenience for the default ANSI code page.
std::string AnsiToUtf8(std::string_view bytes);
std::string Utf8ToAnsi(std::string_view utf8);

} // namespace vellum::engine
