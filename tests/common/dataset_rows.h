// Every row of a dataset read two ways, random access and the cursor, for tests that compare
// them: "|"-separated rows of ","-joined value texts, "<null>" for null values.
#pragma once

#include "engine/dataset.h"

#include <string>

namespace vellum::test {

inline std::string ValueText(const engine::Value &v)
{
    return v.IsNull() ? "<null>" : v.ToText();
}

inline std::string RowsByValueAt(const engine::Dataset &d)
{
    std::string out;
    for (std::int64_t row = 0; row < d.RowCount(); ++row) {
        out += row ? "|" : "";
        for (int f = 0; f < d.FieldCount(); ++f)
            out += (f ? "," : "") + ValueText(d.ValueAt(row, f));
    }
    return out;
}

inline std::string RowsByCursor(engine::Dataset &d)
{
    std::string out;
    bool first = true;
    for (d.First(); !d.Eof(); d.Next(), first = false) {
        out += first ? "" : "|";
        for (int f = 0; f < d.FieldCount(); ++f)
            out += (f ? "," : "") + ValueText(d.FieldAt(f).GetValue());
    }
    return out;
}

} // namespace vellum::test
