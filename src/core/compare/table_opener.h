// Opens the tables that a compare reads: table files by their path, and the source or
// destination that a project's data source section names.
#pragma once

#include "core/string_holder.h"
#include "engine/dataset.h"

#include <memory>
#include <string>

namespace vellum::core {

// Opens a table file for reading, by its extension: delimited text (.csv, .txt, .tab, .tsv;
// the first line holds the field names; separator "," unless given, TAB for .tab and .tsv).
// Throws core::Error naming the file for a kind of file that cannot be read.
std::unique_ptr<engine::Dataset> OpenTableFile(const std::string &path, char separator = '\0');

// Opens the dataset of the data source section `name` (DbSource, DbDest) of a project: a
// delimited text file (DBS_DBTYPE 0) or a table file named by DBS_BDETALIAS (a folder) and
// DBS_BDETNAME (DBS_DBTYPE 1). Throws core::Error for a missing or unsupported source.
std::unique_ptr<engine::Dataset> OpenDataSource(const TStringHolder &holder,
                                                const std::string &name);

} // namespace vellum::core
