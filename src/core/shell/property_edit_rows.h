// The property editor's rows: a component text loader's property list ("name¦value" per
// component) shown as grid rows, and the new values typed into the grid put back into the list.
#pragma once

#include <string>
#include <vector>

namespace vellum::core {

struct PropertyRow {
    std::string name;
    std::string value;
};

// The components that have the property: every list row whose value (the text after the first
// separator) differs from noneString, in the list's order.
std::vector<PropertyRow> PropertyGridRows(const std::vector<std::string> &list,
                                          const std::string &separator,
                                          const std::string &noneString);

// Walks the list with the grid rows (name and new value): a list row whose name equals the
// name of the next grid row takes that row's new value (when it is not blank) and moves on to
// the following grid row; other list rows stay as they are.
std::vector<std::string> ApplyPropertyEdits(std::vector<std::string> list,
                                            const std::vector<PropertyRow> &gridRows,
                                            const std::string &separator);

} // namespace vellum::core
