// The two field lists of the barcode selector: the fields of the dataset not yet used as keys,
// and the key fields in the order a code is split and located by.
#pragma once

#include <string>
#include <vector>

namespace vellum::core {

class KeyFieldOrder {
public:
    // Every field in field order; no key fields.
    void Reset(std::vector<std::string> fieldNames);

    const std::vector<std::string> &Fields() const { return m_fields; }
    const std::vector<std::string> &Keys() const { return m_keys; }

    // Moves a field to the end of the keys; false for an index outside the field list.
    bool Add(int fieldIndex);
    // Moves a key back to the end of the fields; false for an index outside the keys.
    bool Remove(int keyIndex);
    // Moves a key one place up (-1) or down (+1), not past either end; the key's new index, or
    // -1 when it did not move.
    int Move(int keyIndex, int by);

private:
    std::vector<std::string> m_fields;
    std::vector<std::string> m_keys;
};

} // namespace vellum::core
