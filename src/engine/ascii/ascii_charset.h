// The CHARSET names of ASCII table schemas (language driver names such as "ascii" and
// "ANSIINTL") and the code pages they stand for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellum::engine {

// The code page of a CHARSET name, compared ignoring case and blanks; nullopt when the name is
// unknown. Besides the names of the table, a name with a code page number in it ("DB852HU0",
// "cp1250", "1250") gives that number, "UTF-8" gives 65001.
std::optional<int> AsciiCodePageFromCharset(std::string_view name);

// The CHARSET name written for a code page: a language driver name for the usual ones,
// "CP" + the number for the rest, "UTF-8" for 65001.
std::string AsciiCharsetName(int codePage);

} // namespace vellum::engine
