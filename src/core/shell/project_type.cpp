// Reading and writing the project type of a project holder.
#include "core/shell/project_type.h"

#include "core/error.h"
#include "core/string_helpers.h"

#include <charconv>

namespace vellum::core {

std::optional<int> ReadProjectType(const TStringHolder &holder)
{
    const std::string text = holder.ReadString(kProjectTypeSection, kProjectTypeKey, "");
    if (text.empty())
        return std::nullopt;
    // Blanks around the number and one leading plus sign are accepted, so " +7 " reads as 7.
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // An empty remainder (only blanks or a lone "+"), an out-of-range number, or trailing
    // characters as in "7x" all throw, quoting the stored text unchanged.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        throw Error("'" + text + "' is not a valid integer value");
    return value;
}

void WriteProjectType(TStringHolder &holder, int pt)
{
    holder.ClearSection(kProjectTypeSection);
    holder.WriteString(kProjectTypeSection, kProjectTypeKey, std::to_string(pt));
}

} // namespace vellum::core
