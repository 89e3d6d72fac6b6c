// File-mask matching of texts: "*" any run, "?" one character, "[...]" a character set.
#pragma once

#include <string_view>

namespace vellum::core::formula {

// Case-insensitive (simple case folding of UTF-8 characters). A set lists characters and
// ranges ("[a-cx]"); "!" or "^" first negates it; a "[" without its "]" is a plain character.
// Runs in O(text * mask) at worst: stars backtrack to the last star only.
bool MatchesMask(std::string_view text, std::string_view mask);

} // namespace vellum::core::formula
