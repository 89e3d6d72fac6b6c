// Maintenance of Paradox tables by file name: create from field definitions, pack by
// restructuring into a new table, delete with the companion files.
#pragma once

#include "engine/paradox/paradox_table.h"

#include <string>
#include <vector>

namespace vellum::engine {

// What a new table looks like besides its fields.
struct ParadoxCreateOptions {
    int version = 12;     // the version byte: 12 (7.x), 10..11 (5.x), 5..9 (4.x), 4 (3.5), 3
    int blockSize = 4096; // 1, 2, 3 or 4 KiB; 7.x tables also 8, 16 or 32 KiB
    int keyFields = 0;    // the first N fields form the primary key
    int codePage = 1252;  // written into 4.x and later tables
};

// Writes an empty table: the .db, an empty .mb when a field is a blob and an empty .px when it
// is keyed; old files of a table of that name (indexes, blobs) are replaced or removed. All
// through temporary files: a failure leaves the old table. Field sizes are bytes in the record
// (a blob field's includes its 10-byte pointer; BCD fields give their decimals).
void CreateParadoxTable(const std::string &path, const std::vector<ParadoxField> &fields,
                        const ParadoxCreateOptions &options);

// Copies the live records in key order into a new table of the same structure beside the old
// one (full blocks, only the blobs in use, a fresh primary index) and renames it over the old
// files. Nothing is lost on failure: the renames are journalled and finished at the next open.
void PackParadoxTable(const std::string &path);

// The files of a table: the .db and every companion (.px .mb .xnn .ynn .val .tv .fam).
std::vector<std::string> ParadoxTableFiles(const std::string &path);
void DeleteParadoxTable(const std::string &path);
// Renames the table and its companions (a new name without extension gets ".db"); returns the
// new path. Refuses when any target exists; the renames are journalled like a pack.
std::string RenameParadoxTable(const std::string &path, const std::string &newName);

} // namespace vellum::engine
