// Include and exclude filters.
#include "core/grids/field_filter.h"

#include "core/string_helpers.h"

#include <cctype>

namespace vellum::core {

namespace {

std::string FilterFieldName(const std::string &name)
{
    // A plain word starts with a non-digit and holds only letters, digits and "_". An empty name
    // is bracketed as "[]".
    bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (const char c : name)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    // Example: "Unit Price" becomes "[Unit Price]", while "City" stays as it is.
    return plain ? name : "[" + name + "]";
}

std::string FilterLiteral(const std::string &value)
{
    // Each quote is doubled: O'Hara becomes 'O''Hara'.
    std::string quoted = "'";
    for (const char c : value) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

} // namespace

std::string AddFieldCondition(const std::string &filter, const std::string &fieldName,
                              const std::string &value, bool exclude)
{
    const std::string condition =
        "(" + FilterFieldName(fieldName) + (exclude ? " <> " : " = ") + FilterLiteral(value) + ")";
    // A blank filter is replaced by the condition rather than joined with " and ".
    return IsBlank(filter) ? condition : filter + " and " + condition;
}

void FilterByField(engine::Dataset &dataset, const std::string &fieldName, bool exclude)
{
    // The value comes from the current record, so the caller positions the dataset first.
    const std::string value = dataset.FieldByName(fieldName).EditText();
    dataset.SetFilter(AddFieldCondition(dataset.Filter(), fieldName, value, exclude));
    dataset.SetFiltered(true);
}

void DropFilter(engine::Dataset &dataset)
{
    dataset.SetFiltered(false);
    dataset.SetFilter({});
}

} // namespace vellum::core
