// The barcode selector's field lists.
#include "core/barcode/key_field_order.h"

#include <utility>

namespace vellum::core {

namespace {

bool Valid(const std::vector<std::string> &list, int index)
{
    return index >= 0 && index < static_cast<int>(list.size());
}

// Moves the entry at index from one list to the end of the other.
bool Transfer(std::vector<std::string> &from, int index, std::vector<std::string> &to)
{
    if (!Valid(from, index))
        return false;
    to.push_back(std::move(from[static_cast<std::size_t>(index)]));
    from.erase(from.begin() + index);
    return true;
}

} // namespace

void KeyFieldOrder::Reset(std::vector<std::string> fieldNames)
{
    m_fields = std::move(fieldNames);
    m_keys.clear();
}

bool KeyFieldOrder::Add(int fieldIndex)
{
    return Transfer(m_fields, fieldIndex, m_keys);
}

bool KeyFieldOrder::Remove(int keyIndex)
{
    return Transfer(m_keys, keyIndex, m_fields);
}

int KeyFieldOrder::Move(int keyIndex, int by)
{
    const int target = keyIndex + by;
    if (!Valid(m_keys, keyIndex) || !Valid(m_keys, target))
        return -1;
    std::swap(m_keys[static_cast<std::size_t>(keyIndex)], m_keys[static_cast<std::size_t>(target)]);
    return target;
}

} // namespace vellum::core
