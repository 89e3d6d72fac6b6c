// Making and reading "[Open(" macro lines.
#include "core/shell/open_request.h"

#include "core/string_helpers.h"

namespace vellum::core {

// This pairs with ParseOpenRequest: "/a/b.vlp" gives [Open("/a/b.vlp")], which reads back as
// /a/b.vlp.
std::string MakeOpenRequest(const std::string &path)
{
    return "[Open(\"" + path + "\")]";
}

std::vector<std::string> ParseOpenRequest(std::string_view text)
{
    std::vector<std::string> paths;
    for (std::string line : SplitText(text, '\n')) {
        // The trailing carriage return is removed so that CRLF text yields the same paths as LF
        // text and an unclosed quote does not keep "\r" in its path.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.starts_with("[Open("))
            continue;
        const auto first = line.find('"');
        if (first == std::string::npos)
            continue;
        const auto second = line.find('"', first + 1);
        // Without a closing quote the rest of the line is taken, so [Open("x.dbf gives x.dbf.
        std::string path = second == std::string::npos ? line.substr(first + 1)
                                                       : line.substr(first + 1, second - first - 1);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}

} // namespace vellum::core
