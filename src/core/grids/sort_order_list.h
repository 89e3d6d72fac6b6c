// The two lists of the sort window: the fields not yet chosen, and the sort order, whose
// entries are a direction ("+" ascending, "-" descending), a blank and a field name; at most
// five entries, as many as a table sort takes.
#pragma once

#include "core/datasources/table_maintenance.h"

#include <string>
#include <vector>

namespace vellum::core {

class SortOrderList {
public:
    static constexpr int kMaxEntries = 5;

    // Every field in field order; the sort order empty.
    void Reset(std::vector<std::string> fieldNames);

    const std::vector<std::string> &Fields() const { return m_fields; }
    const std::vector<std::string> &Entries() const { return m_entries; }

    // Moves a field to the end of the sort order, ascending. Throws core::Error "No more
    // fields to add!" when the order is full; false for an index outside the field list.
    bool Add(int fieldIndex);
    // Moves an entry's field back to the end of the field list.
    bool Remove(int entryIndex);
    // Moves an entry one place up (-1) or down (+1); the entry's new index, or -1.
    int Move(int entryIndex, int by);
    // Turns the entry's direction over.
    bool Toggle(int entryIndex);
    bool CanSort() const { return !m_entries.empty(); }

    // The sort fields in order, each with its direction.
    std::vector<SortField> SortFields(bool caseSensitive) const;

private:
    bool ValidEntry(int index) const
    {
        return index >= 0 && index < static_cast<int>(m_entries.size());
    }

    std::vector<std::string> m_fields;
    std::vector<std::string> m_entries;
};

} // namespace vellum::core
