// Table maintenance commands on the datasets of data sources: emptying, packing, recalling
// deleted records, re-indexing, clearing the production index flag, renaming, deleting,
// cloning and sorting. Each asks its own question and shows its own result message.
#pragma once

#include "core/datasources/table_source.h"
#include "core/interaction.h"
#include "engine/text/delimited_text_dataset.h"

#include <string>
#include <vector>

namespace vellum::core {

// Text file: keeps only the first line (the field names) after "You clear the file.\rAre you
// sure?". Table: deletes every record after its question (an exclusive table through the
// driver's empty call, a shared one by "DELETE FROM"). Query: "DELETE FROM" the query's table.
// True when the records were deleted.
bool EmptyDataSet(engine::TSdfDataSet &dataset, Interaction &interaction);
bool EmptyDataSet(TableSource &table, Interaction &interaction);
bool EmptyDataSet(QuerySource &query, Interaction &interaction);

// dBASE tables only (others raise engine::Error 12289): drops deleted records in place.
void PackTable(TableSource &table, Interaction &interaction);
// dBASE tables: shows (on) or hides deleted records; other tables raise engine::Error 12289.
void SetSoftDelete(TableSource &table, bool on);
// Recalls the current record while deleted records are shown (true); otherwise offers to
// show them (false).
bool UndeleteRecord(TableSource &table, Interaction &interaction);
bool RegenerateIndexes(TableSource &table, Interaction &interaction);
bool RemoveIndexFlag(TableSource &table, Interaction &interaction);
// Asks for the new name; false when cancelled.
bool RenameTable(TableSource &table, Interaction &interaction);
// Deletes the table without asking (callers ask).
bool DeleteTable(TableSource &table, Interaction &interaction);
// Creates the destination table with the source's fields (either may be missing: an error
// box). An SQL destination also gets the source's primary key and its other indexes on
// fields; table files get no indexes (the engine writes no index files). False when the user
// says no.
bool CloneTable(TableSource *source, TableSource *destination, Interaction &interaction);

struct SortField {
    std::string name;
    bool descending = false;
    bool caseInsensitive = false;
};
// Sorts an open dBASE or FoxPro table's file in place (no index may be active) and opens it
// again. Duplicate records are removed by RemoveDuplicateRecords (duplicate_removal.h).
bool SortTable(TableSource &table, const std::string &field, bool descending);
bool SortTable(TableSource &table, const std::vector<SortField> &fields);

} // namespace vellum::core
