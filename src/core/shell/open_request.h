// The request lines by which another program instance or the desktop asks to open files:
// one "[Open("path")]" macro line per file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellum::core {

// "[Open(\"" + path + "\")]"
std::string MakeOpenRequest(const std::string &path);

// The paths of a request text: every line that begins with "[Open(" gives the text between
// its first and second double quote (to the end of the line when there is no second quote).
// Other lines, and lines that give an empty path, are ignored.
std::vector<std::string> ParseOpenRequest(std::string_view text);

} // namespace vellum::core
