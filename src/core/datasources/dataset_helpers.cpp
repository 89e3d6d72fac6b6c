// Key field lists, refresh, read-only switching and field type names.
#include "core/datasources/dataset_helpers.h"

#include "core/settings/ui_text_tables.h"

#include "engine/codepage.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/sql/sql_text.h"
#include "engine/unicode.h"

namespace vellum::core {

// An inactive dataset gives an empty list. Only tables read their index definitions. A field is
// selected when any primary or unique index lists it, compared without case. With primary (ID) and
// unique (CODE, REGION), three fields are selected.
std::vector<KeyFieldItem> FillKeyFieldList(const engine::Dataset &dataset, bool isTable)
{
    std::vector<KeyFieldItem> items;
    if (!dataset.Active())
        return items;
    std::vector<engine::IndexDef> indexes;
    if (isTable)
        indexes = dataset.IndexDefs();
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        KeyFieldItem item;
        item.name = dataset.FieldAt(i).FieldName();
        for (const engine::IndexDef &index : indexes) {
            if (!index.primary && !index.unique)
                continue;
            for (const engine::OrderField &f : index.fields)
                if (engine::EqualsNoCase(f.name, item.name))
                    item.selected = true;
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<KeyFieldItem> FillKeyFieldList(const TableSource &table)
{
    // A table source with no dataset gives an empty list.
    if (!table.Get())
        return {};
    return FillKeyFieldList(*table.Get(), true);
}

engine::SqlConnection *ConnectionOf(engine::Dataset &dataset)
{
    // Only a QueryDataset has an SQL connection; other datasets give nullptr.
    auto *query = dynamic_cast<engine::QueryDataset *>(&dataset);
    return query ? &query->Connection() : nullptr;
}

DatasetTransaction::DatasetTransaction(engine::Dataset &dataset) : m_dataset(dataset)
{
    engine::SqlConnection *connection = ConnectionOf(dataset);
    // When a transaction is already open, nothing is started here and m_connection stays null. The
    // outer transaction is then neither committed nor rolled back by this object.
    if (connection && !connection->InTransaction()) {
        connection->StartTransaction();
        m_connection = connection;
    }
}

// Without Commit, an owned transaction is rolled back and the dataset refreshed to show the rows
// as they are again. Exceptions are swallowed because the destructor can run while another
// exception is unwinding.
DatasetTransaction::~DatasetTransaction()
{
    if (!m_connection)
        return;
    try {
        m_connection->Rollback();
        m_dataset.Refresh(); // the rows as they are again
    } catch (...) {
    }
}

void DatasetTransaction::Commit()
{
    if (m_connection)
        m_connection->Commit();
    // Clearing the pointer makes the destructor do nothing. A second Commit, or a Commit on a
    // transaction this object does not own, is a no-op.
    m_connection = nullptr;
}

void RefreshDataSet(engine::TSdfDataSet &dataset)
{
    dataset.Close();
    dataset.Open();
}

void RefreshDataSet(TableSource &table)
{
    // An open table is refreshed in place; a closed one is opened through its source.
    if (table.Active())
        table.Dataset().Refresh();
    else
        table.Open();
}

void RefreshDataSet(QuerySource &query)
{
    query.Close();
    query.Open();
}

void SetDataSetReadOnly(engine::TSdfDataSet &dataset, bool readOnly)
{
    dataset.Close();
    dataset.SetReadOnly(readOnly);
    dataset.Open();
}

void SetDataSetReadOnly(TableSource &table, bool readOnly)
{
    table.Close();
    table.Settings().readOnly = readOnly;
    table.Open();
}

void SetDataSetReadOnly(QuerySource &query, bool readOnly)
{
    query.Close();
    // A query has no read-only setting of its own, so read-only is expressed as request live
    // switched off.
    query.Settings().requestLive = !readOnly;
    query.Open();
}

std::string TableNameFromSQL(const std::vector<std::string> &lines)
{
    return engine::TableNameFromSQL(lines);
}

std::string FieldTypeName(const TStringHolder &uiTexts, int type)
{
    // Numbers outside 0..35 return "" without reading the UI text table. A table shorter than the
    // number also gives "".
    if (type < 0 || type > 35)
        return {};
    const std::vector<std::string> lines = ReadUiTextTable(uiTexts, FIELDDTYPE);
    return static_cast<std::size_t>(type) < lines.size() ? lines[type] : std::string();
}

int DatasetCodePage(const engine::Dataset &dataset)
{
    int codePage = 0;
    // A dBASE table's code page is read only while it is open. A text dataset's is read whether or
    // not it is open. Any other dataset keeps 0.
    if (const auto *dbf = dynamic_cast<const engine::DbfDataset *>(&dataset); dbf && dbf->Active())
        codePage = dbf->Table().codePage();
    else if (const auto *text = dynamic_cast<const engine::TSdfDataSet *>(&dataset))
        codePage = text->CodePage();
    // The UTF-8 code page is reported as 0, the same value as an unknown code page.
    return codePage == engine::kUtf8CodePage ? 0 : codePage;
}

} // namespace vellum::core
