// Maintenance of dBASE and FoxPro tables by file name: pack, empty, sort in place, rename,
// delete, clear the production index flag, regenerate the production index, and in-memory
// orders by an index key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellum::engine {

class DbfKeyExpression;
class DbfTable;
struct DbfIndexTag;

struct DbfSortField {
    std::string name;
    bool descending = false;
    bool caseInsensitive = false;
};

inline constexpr std::size_t kDbfMaxSortFields = 5;

// Each operation opens the table exclusively (a table open elsewhere fails with an engine
// error) and replaces its files through temporary files and a journal: a failure or crash at
// any point leaves either the old table or the new one, never a mix.

// Drops deleted records and copies only the memos that the kept records use.
void PackDbfTable(const std::string &path);
// Removes every record (and every memo).
void ZapDbfTable(const std::string &path);
// Sorts the records by up to five fields; removeDuplicates keeps the first record of each run
// of equal keys. Deleted records keep their flag and follow the others in their old order.
// Returns the number of records dropped as duplicates.
std::uint32_t SortDbfTable(const std::string &path, const std::vector<DbfSortField> &fields,
                           bool removeDuplicates);
// Renames the table and its companion files; newName is a name in the same folder or a path
// (".dbf" is added when it has no extension). Returns the new path.
std::string RenameDbfTable(const std::string &path, const std::string &newName);
// Deletes the table and its companion files.
void DeleteDbfTable(const std::string &path);
// Clears the production index flag (bit 0 of header byte 28), in place.
void RemoveDbfIndexFlag(const std::string &path);

// Writes to a table do not update its production index (.cdx or .mdx): the first write clears
// the flag in header byte 28 instead, so that no program trusts the stale file. Regenerating
// rebuilds the index file with every tag it had (name, key, FOR clause, unique, descending,
// candidate) from the records, writes it through a temporary file and a rename, and sets the
// flag again. A table without an index file is left as it is. A damaged index file fails
// with an error naming it.
void RegenerateDbfIndexes(const std::string &path);
// The same on a table that is open for writing.
void RebuildDbfProductionIndex(DbfTable &table);

// Record numbers (from 0) ordered by the key expression; ties keep their record order.
std::vector<std::uint32_t> DbfOrderByKey(const DbfTable &table, const DbfKeyExpression &key,
                                         bool descending, bool includeDeleted);
// Only the records for which filter (a FOR clause, when not null) is true.
std::vector<std::uint32_t> DbfOrderByKey(const DbfTable &table, const DbfKeyExpression &key,
                                         const DbfKeyExpression *filter, bool descending,
                                         bool includeDeleted);
// Orders by a tag: its key expression, only the records its FOR clause accepts.
std::vector<std::uint32_t> DbfOrderByTag(const DbfTable &table, const DbfIndexTag &tag,
                                         bool includeDeleted);

} // namespace vellum::engine
