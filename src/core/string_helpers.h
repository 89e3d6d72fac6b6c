// Small text helpers that every module uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellum::core {

// True when the text, trimmed of characters with codes up to 32, is empty.
bool IsBlank(std::string_view text);

// Removes characters with codes up to 32 from both ends (or one end).
std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);

// The index-th piece (from 0) of the text split at sep; the last piece runs to the end of the
// text; an index beyond the last piece gives an empty string.
std::string GetToken(std::string_view text, char sep, int index);

// Splits at every sep; "a||" gives {"a", "", ""}.
std::vector<std::string> SplitText(std::string_view text, char sep);
// The lines of a text broken at CR LF, CR or LF; a last empty line is not counted.
std::vector<std::string> SplitLines(const std::string &text);

// True when the first character, lower-cased, is '1', 'i' or 'y'.
bool StrToBool(std::string_view text);

// "1" or "0", the stored form of a Boolean.
inline const char *BoolToStr(bool value)
{
    return value ? "1" : "0";
}

// Upper-cases a-z only.
std::string AsciiUpper(std::string_view text);

} // namespace vellum::core
