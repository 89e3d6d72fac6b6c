// What the database info window shows of a dataset, as data: the data source properties, the
// counts, the fields with their types and sizes, the indexes with their options, and a
// CREATE TABLE text that re-creates the structure.
#pragma once

#include "core/datasources/chooser_texts.h"
#include "core/datasources/descriptor_grid.h"
#include "core/string_holder.h"
#include "engine/dataset.h"

#include <string>
#include <vector>

namespace vellum::core {

class DataSource;

// The kind of a dataset as the window tells it: the descriptor's type code of a delimited
// text dataset (0), a table (1: dBASE, FoxPro, Paradox and ASCII files, tables of SQL
// databases) or a query (2); Other for any other dataset.
enum class DbInfoKind : int { Other = -1, Text = 0, Table = 1, Query = 2 };
DbInfoKind DbInfoKindOf(const engine::Dataset &dataset);

// A data source that the window can describe: its name in the list, its dataset and, when
// the dataset was opened from a descriptor, the data source with the settings used.
struct DbInfoSource {
    std::string name;
    engine::Dataset *dataset = nullptr; // not owned
    const DataSource *source = nullptr; // not owned; may be null
};

// The property rows (caption, value) of the source: the descriptor's rows with the chooser's
// captions when a data source is known, else what the dataset tells of itself. A delimited
// text dataset shows its separator as ";   (Alt+59)".
std::vector<DescriptorGridRow> DbInfoProperties(const DbInfoSource &source,
                                                const ChooserTexts &texts);

// "Record count = n", "Field count = n" and, for a table, "Index count = n".
std::vector<std::string> DbInfoStatistics(const engine::Dataset &dataset);

// Field grid rows (6 cells, the first empty). Mode 0, and any dataset that is not a table:
// name, type name (UI text table FIELDDTYPE), declared size (else the data size in bytes),
// read-only and required as "1"/"0". Mode 1 on a table: name, physical type text in lower
// case, size and decimals of the engine's field list.
std::vector<std::vector<std::string>> DbInfoFieldRows(const engine::Dataset &dataset, int mode,
                                                      const TStringHolder &uiTexts);
// Whether a field grid cell is a flag drawn as a glyph (columns 4 and 5 in mode 0).
bool DbInfoFieldFlagColumn(const engine::Dataset &dataset, int mode, int column);

// Index grid rows (10 cells, the first empty) of a table: name, fields, source, expression,
// then primary, unique, descending, expression index, case-insensitive as "1"/"0". Empty
// for any other dataset.
std::vector<std::vector<std::string>> DbInfoIndexRows(const engine::Dataset &dataset);

// The column type of a field in the CREATE TABLE text ("CHAR(20)", "SMALLINT", "MEMO", ...).
std::string CreateTableColumnType(const engine::Field &field);
// The CREATE TABLE text: "CREATE TABLE name (", one line per field (two blanks, name, type,
// a comma behind all but the last), then, for a table with a primary index, a PRIMARY KEY
// line, and ");". The name is the file name (without folder) of a text dataset or a table
// file, the table's name of an SQL table and "tbl_name" for a query. Names that are not plain
// identifiers are quoted, so that the text runs as it stands in SQLite. No lines for a
// dataset without fields.
std::vector<std::string> CreateTableLines(const engine::Dataset &dataset);

} // namespace vellum::core
