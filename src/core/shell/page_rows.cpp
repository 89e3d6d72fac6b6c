// Grouping the page rows of parameter dialogs.
#include "core/shell/page_rows.h"

#include "core/string_helpers.h"

#include <algorithm>
#include <charconv>

namespace vellum::core {

namespace {

// Each row is read as "panel|heading|item|image". The fields are padded to at least four so that
// callers can index 0 to 3 on a short row, with the missing fields left empty.
std::vector<std::string> Fields(const std::string &line)
{
    std::vector<std::string> fields = SplitText(line, '|');
    fields.resize(std::max<std::size_t>(fields.size(), 4));
    return fields;
}

// Only an integer that fills the whole trimmed text counts: " 7 " gives 7, while "7a" or "" gives
// -1.
int ToImage(const std::string &text)
{
    const std::string_view t = Trim(text);
    int value = -1;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() ? value : -1;
}

} // namespace

// Groups and items keep the order of their first row. A repeated heading joins its group, and a
// repeated item keeps its first place but takes the image of its last row.
std::vector<PageGroup> BuildPageGroups(const TStringHolder &rows)
{
    std::vector<PageGroup> groups;
    for (const std::string &line : rows.Strings()) {
        if (IsBlank(line))
            continue;
        const auto fields = Fields(line);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const PageGroup &g) { return g.heading == fields[1]; });
        if (group == groups.end())
            group = groups.insert(groups.end(), PageGroup{fields[1], {}});
        auto item = std::find_if(group->items.begin(), group->items.end(),
                                 [&](const PageItem &i) { return i.text == fields[2]; });
        if (item == group->items.end())
            item = group->items.insert(group->items.end(), PageItem{fields[2], -1});
        item->image = ToImage(fields[3]);
    }
    return groups;
}

// Unlike BuildPageGroups, blank rows are not skipped here. The panel of the first row whose item
// text matches exactly is returned, or empty when no row matches.
std::string PanelOfPageItem(const TStringHolder &rows, const std::string &itemText)
{
    for (const std::string &line : rows.Strings()) {
        const auto fields = Fields(line);
        if (fields[2] == itemText)
            return fields[0];
    }
    return {};
}

} // namespace vellum::core
