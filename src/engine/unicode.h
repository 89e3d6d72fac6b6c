// UTF-8 helpers shared by every layer: validation, code point walking, simple case folding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellum::engine {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view text);

// The length of the leading run of ASCII bytes (below 0x80), checked 8 bytes at a time.
std::size_t AsciiPrefixLength(std::string_view text);

// Appends the text as UTF-8 with every invalid byte replaced by U+FFFD.
void AppendRepairedUtf8(std::string &out, std::string_view text);

// Decodes the code point at pos and advances pos past it. An invalid byte yields U+FFFD and
// advances one byte, so that walking never stalls.
char32_t NextCodePoint(std::string_view text, std::size_t &pos);

void AppendUtf8(std::string &out, char32_t cp);

// Number of code points (invalid bytes count one each).
std::size_t Utf8Length(std::string_view text);

// Simple one-to-one case mapping for Latin, Greek and Cyrillic letters, which covers the
// languages of the tables this program handles. Other code points map to themselves.
char32_t FoldUpper(char32_t cp);
char32_t FoldLower(char32_t cp);
std::string Utf8Upper(std::string_view text);
std::string Utf8Lower(std::string_view text);

// Case-insensitive comparison by FoldUpper, code point by code point: <0, 0 or >0.
int CompareTextNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// The value of a hexadecimal digit (0-9, a-f, A-F), -1 for any other character.
int HexDigit(char c);

// ASCII-only folding (a-z), other bytes compared exactly.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);

} // namespace vellum::engine
