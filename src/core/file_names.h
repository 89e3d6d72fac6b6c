// Random file names for logs and result files.
#pragma once

#include <string>

namespace vellum::core {

// Eight characters, each a capital letter A-Z or a digit 0-9 (letter or digit with equal
// chance), plus the extension (with its dot); drawn again while folder + name exists.
// Returns the full path.
std::string RandomFileName(const std::string &folder, const std::string &extension);

// One draw of the eight characters, without the existence check.
std::string RandomNameStem();

} // namespace vellum::core
