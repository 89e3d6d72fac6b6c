// Small operations on the datasets of data sources that many windows call: key field lists,
// refreshing, read-only switching, field type names and field lists.
#pragma once

#include "core/datasources/table_source.h"
#include "core/string_holder.h"
#include "engine/field_description.h"
#include "engine/text/delimited_text_dataset.h"

#include <string>
#include <vector>

namespace vellum::core {

// The key field list box as data: every field name in field order, and whether the field is
// selected (it belongs to a primary or unique index of a table).
struct KeyFieldItem {
    std::string name;
    bool selected = false;
};
std::vector<KeyFieldItem> FillKeyFieldList(const engine::Dataset &dataset, bool isTable);
std::vector<KeyFieldItem> FillKeyFieldList(const TableSource &table);

// An open table is refreshed; an open query or text dataset is closed and opened again; a
// closed one is opened.
void RefreshDataSet(engine::TSdfDataSet &dataset);
void RefreshDataSet(TableSource &table);
void RefreshDataSet(QuerySource &query);

// Closes, sets read-only (a query: request live = not readOnly) and opens again.
void SetDataSetReadOnly(engine::TSdfDataSet &dataset, bool readOnly);
void SetDataSetReadOnly(TableSource &table, bool readOnly);
void SetDataSetReadOnly(QuerySource &query, bool readOnly);

// The SQL connection of a dataset of an SQL database; nullptr for table files.
engine::SqlConnection *ConnectionOf(engine::Dataset &dataset);

// One transaction around a run of changes to a dataset of an SQL database (an import, a
// replace-all): started when the connection has none open, ended by Commit, rolled back when
// the object goes without Commit (the run failed or was stopped). Nothing for table files.
class DatasetTransaction {
public:
    explicit DatasetTransaction(engine::Dataset &dataset);
    ~DatasetTransaction();
    DatasetTransaction(const DatasetTransaction &) = delete;
    DatasetTransaction &operator=(const DatasetTransaction &) = delete;
    void Commit();
    // True when this object started the transaction (and so decides how it ends).
    bool Own() const { return m_connection != nullptr; }

private:
    engine::Dataset &m_dataset;
    engine::SqlConnection *m_connection = nullptr;
};

// The first word after the first "from" of the SQL lines; "" without one.
std::string TableNameFromSQL(const std::vector<std::string> &lines);

// The code page a dataset stores its text in: that of a dBASE table or of a text file with a
// code page set; 0 when the text is UTF-8 or the code page is not known.
int DatasetCodePage(const engine::Dataset &dataset);

// Line `type` (0..35) of the UI text table FIELDDTYPE; "" for other numbers or missing lines.
std::string FieldTypeName(const TStringHolder &uiTexts, int type);

using engine::FieldTypeText;
using engine::GetTableFieldList;

} // namespace vellum::core
