// The sort window's field lists.
#include "core/grids/sort_order_list.h"

#include "core/error.h"

#include <utility>

namespace vellum::core {

void SortOrderList::Reset(std::vector<std::string> fieldNames)
{
    // The entries of a previous order are dropped, not returned to the field list.
    m_fields = std::move(fieldNames);
    m_entries.clear();
}

bool SortOrderList::Add(int fieldIndex)
{
    // A bad index returns false before the full-order check, so it never throws.
    if (fieldIndex < 0 || fieldIndex >= static_cast<int>(m_fields.size()))
        return false;
    if (static_cast<int>(m_entries.size()) >= kMaxEntries)
        throw Error("No more fields to add!");
    m_entries.push_back("+ " + m_fields[static_cast<std::size_t>(fieldIndex)]);
    // The field leaves the list, so it cannot be added twice.
    m_fields.erase(m_fields.begin() + fieldIndex);
    return true;
}

bool SortOrderList::Remove(int entryIndex)
{
    if (!ValidEntry(entryIndex))
        return false;
    // substr(2) strips the direction and blank. The field rejoins at the end, not at its old
    // place.
    m_fields.push_back(m_entries[static_cast<std::size_t>(entryIndex)].substr(2));
    m_entries.erase(m_entries.begin() + entryIndex);
    return true;
}

int SortOrderList::Move(int entryIndex, int by)
{
    const int target = entryIndex + by;
    // Both indexes must be valid: moving the first entry up or the last down returns -1.
    if (!ValidEntry(entryIndex) || !ValidEntry(target))
        return -1;
    std::swap(m_entries[static_cast<std::size_t>(entryIndex)],
              m_entries[static_cast<std::size_t>(target)]);
    return target;
}

bool SortOrderList::Toggle(int entryIndex)
{
    if (!ValidEntry(entryIndex))
        return false;
    char &direction = m_entries[static_cast<std::size_t>(entryIndex)][0];
    direction = direction == '+' ? '-' : '+';
    return true;
}

std::vector<SortField> SortOrderList::SortFields(bool caseSensitive) const
{
    std::vector<SortField> fields;
    for (const std::string &entry : m_entries)
        fields.push_back({entry.substr(2), entry[0] != '+', !caseSensitive});
    return fields;
}

} // namespace vellum::core
