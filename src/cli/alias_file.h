// Where vellum-cli finds the alias file.
#pragma once

#include <string>

namespace vellum::cli {

// The given file, else "Aliases.ini" in $VELLUM_HOME when it is set, else in the program
// folder.
std::string AliasFilePath(const std::string &given);

} // namespace vellum::cli
