// The property editor's grid rows over a property list.
#include "core/shell/property_edit_rows.h"

#include "core/string_helpers.h"

namespace vellum::core {

namespace {

PropertyRow Split(const std::string &row, const std::string &separator)
{
    // Only the first separator splits, so a value may itself hold the separator; a row without one
    // becomes a name with an empty value.
    const std::size_t at = row.find(separator);
    if (at == std::string::npos)
        return {row, std::string()};
    return {row.substr(0, at), row.substr(at + separator.size())};
}

} // namespace

std::vector<PropertyRow> PropertyGridRows(const std::vector<std::string> &list,
                                          const std::string &separator,
                                          const std::string &noneString)
{
    std::vector<PropertyRow> rows;
    for (const std::string &line : list) {
        PropertyRow row = Split(line, separator);
        // A row without a separator has an empty value, so it is kept unless noneString is empty.
        if (row.value != noneString)
            rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> ApplyPropertyEdits(std::vector<std::string> list,
                                            const std::vector<PropertyRow> &gridRows,
                                            const std::string &separator)
{
    // next is the grid row being looked for, and matching is a single forward pass: a grid row
    // whose name is never met keeps every later grid row from matching.
    std::size_t next = 0;
    for (std::string &line : list) {
        if (next >= gridRows.size())
            break;
        const PropertyRow &grid = gridRows[next];
        if (Split(line, separator).name != grid.name)
            continue;
        // A blank new value keeps the old line, but it still uses up the grid row, so matching
        // goes on with the next one.
        if (!IsBlank(grid.value))
            line = grid.name + separator + grid.value;
        ++next;
    }
    return list;
}

} // namespace vellum::core
