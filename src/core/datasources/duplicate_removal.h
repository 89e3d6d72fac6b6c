// Removal of duplicate records: records whose key fields repeat an earlier record's.
#pragma once

#include "engine/dataset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellum::core {

struct DuplicateRemovalOptions {
    bool caseSensitive = false; // key texts compare exactly (default: ignoring case)
    bool pack = false;          // dBASE/FoxPro: pack the table afterwards
};

// Removes every record whose key field values equal those of a record before it in the
// table's own order, so that the first record of each key stays and the table keeps its
// order. The dataset must be an open table:
//   - dBASE/FoxPro: the duplicates get the deleted flag (recallable until the table is
//     packed; with options.pack the table is packed). The dataset is closed meanwhile and
//     opened again, also after an error.
//   - SQLite and PostgreSQL tables: one transaction of DELETEs by primary key (or row id),
//     rolled back as a whole on failure; the dataset is read again.
//   - other tables (Paradox, ...): the duplicates are deleted through the dataset.
// Null keys equal each other. Returns how many records were removed. Throws core::Error
// without key fields, engine::Error (kErrFieldNotFound) for a missing field.
std::int64_t RemoveDuplicateRecords(engine::Dataset &table,
                                    const std::vector<std::string> &keyFields,
                                    const DuplicateRemovalOptions &options = {});

} // namespace vellum::core
