// UTF-8 text helpers of the formula functions: positions and lengths count characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellum::core::formula {

std::size_t CharLength(std::string_view text);
// Byte offset of the character with the 0-based index; the text's size when beyond its end.
std::size_t ByteOffset(std::string_view text, std::size_t charIndex);
// Characters [start, start + count) of the text (0-based), clipped to the text.
std::string CharSubstr(std::string_view text, std::size_t start, std::size_t count);
// 1-based character position of the first occurrence of needle; 0 when none or empty.
std::size_t CharPos(std::string_view needle, std::string_view haystack);
// Replaces the first or every occurrence of from by to, optionally ignoring case (simple
// case folding). An empty from leaves the text unchanged.
std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to, bool all,
                        bool ignoreCase);
// Replace-all in one left-to-right pass (replaced text is not searched again).
void ReplaceAllInPlace(std::string &text, std::string_view from, std::string_view to);

} // namespace vellum::core::formula
