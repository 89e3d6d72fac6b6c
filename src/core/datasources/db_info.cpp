// Database info contents of a dataset.
#include "core/datasources/db_info.h"

#include "core/datasources/data_source.h"
#include "core/datasources/data_source_descriptor.h"
#include "core/datasources/dataset_helpers.h"
#include "core/string_helpers.h"
#include "engine/field_description.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sql_text.h"
#include "engine/text/delimited_text_dataset.h"
#include "engine/unicode.h"

#include <array>
#include <cctype>
#include <filesystem>

namespace vellum::core {

namespace {

// The name of the throwaway descriptor that DbInfoProperties writes into its local holder.
constexpr const char *kScratch = "DbInfo";

const char *Flag(bool on)
{
    return on ? "1" : "0";
}

// Joins with '\n' between lines and no trailing break: {"a","b"} gives "a\nb", and no lines give
// "".
std::string JoinedLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

// The table type code of a table dataset by its driver (2, the default, for SQL tables).
const char *TableTypeCodeOf(const engine::Dataset &dataset)
{
    const std::string driver = dataset.DriverName();
    if (driver == "ASCII")
        return "0";
    if (driver == "DBASE")
        return "1";
    if (driver == "FOXPRO")
        return "3";
    if (driver == "PARADOX")
        return "4";
    return "2";
}

// A descriptor of what the dataset tells of itself, for a dataset opened without one.
void DescribeBareDataset(TStringHolder &holder, const engine::Dataset &dataset)
{
    // The keys are written in the same order as DescribeDataSet, so the row numbers used in
    // DbInfoProperties hold for both. Values the dataset cannot report (alias, auto refresh,
    // exclusive, a table's update mode) are written as "" or "0".
    const std::string n = kScratch;
    holder.ClearSection(n);
    const engine::FilterOptions options = dataset.GetFilterOptions();
    switch (DbInfoKindOf(dataset)) {
    case DbInfoKind::Text:
        DescribeDataSet(holder, n, static_cast<const engine::TSdfDataSet &>(dataset));
        return;
    case DbInfoKind::Table:
        holder.WriteString(n, DBS_DBTYPE, "1");
        holder.WriteString(n, DBS_BDETALIAS, "");
        holder.WriteString(n, DBS_BDETNAME, dataset.TableName());
        holder.WriteString(n, DBS_BDETNDXNAME, dataset.IndexName());
        holder.WriteString(n, DBS_BDETTYPE, TableTypeCodeOf(dataset));
        holder.WriteString(n, DBS_BDETUPDMODE, "0");
        holder.WriteString(n, DBS_BDETAUREFRE, "0");
        holder.WriteString(n, DBS_BDETEXCL, "0");
        holder.WriteString(n, DBS_BDETFILTER, n + DBS_BDETFILTER);
        holder.WriteString(n, DBS_BDETFLTMODE1, Flag(options.caseInsensitive));
        holder.WriteString(n, DBS_BDETFLTMODE2, Flag(options.noPartialCompare));
        holder.ClearSection(n + DBS_BDETFILTER);
        AppendSectionText(holder, dataset.Filter());
        return;
    case DbInfoKind::Query: {
        const auto &query = static_cast<const engine::QueryDataset &>(dataset);
        holder.WriteString(n, DBS_DBTYPE, "2");
        holder.WriteString(n, DBS_BDEQALIAS, "");
        holder.WriteString(n, DBS_BDEQSQL, n + DBS_BDEQSQL);
        holder.WriteString(n, DBS_BDEQUPDMODE,
                           std::to_string(static_cast<int>(query.GetUpdateMode())));
        holder.WriteString(n, DBS_BDEQAUREFRE, "0");
        holder.WriteString(n, DBS_BDEQREQLIVE, Flag(query.RequestLive()));
        holder.WriteString(n, DBS_BDEQFILTER, n + DBS_BDEQFILTER);
        holder.WriteString(n, DBS_BDEQFLTMODE1, Flag(options.caseInsensitive));
        holder.WriteString(n, DBS_BDEQFLTMODE2, Flag(options.noPartialCompare));
        holder.ClearSection(n + DBS_BDEQFILTER);
        AppendSectionText(holder, dataset.Filter());
        holder.ClearSection(n + DBS_BDEQSQL);
        for (const std::string &line : query.SQL())
            AppendSectionText(holder, line);
        return;
    }
    // The section stays cleared with no keys, so the grid gets no rows.
    case DbInfoKind::Other:
        return;
    }
}

// Sections named by a row's value (filter and SQL texts) are shown as their text.
void ShowSectionText(const TStringHolder &holder, std::vector<DescriptorGridRow> &rows,
                     std::size_t row)
{
    // The row's value is the name of a section; it is replaced by that section's lines joined with
    // '\n'. A row number past the end is ignored.
    if (row < rows.size())
        rows[row].value = JoinedLines(SplitText(ReadSectionText(holder, rows[row].value), '\n'));
}

// A name is plain when it is non-empty, does not start with a digit, holds only letters, digits
// and '_', and is not one of the 24 listed words in any case. For example "Order_ID" is plain, but
// "order", "2nd" and "first name" are not.
bool IsPlainIdentifier(std::string_view name)
{
    static constexpr std::array<std::string_view, 24> kReserved = {
        "ADD",    "ALL",  "AND",   "AS",      "CHECK",  "COLUMN", "CREATE", "DEFAULT",
        "DELETE", "FROM", "GROUP", "IN",      "INDEX",  "INSERT", "KEY",    "NOT",
        "NULL",   "OR",   "ORDER", "PRIMARY", "SELECT", "TABLE",  "UPDATE", "WHERE"};
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())))
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    const std::string upper = AsciiUpper(name);
    for (const std::string_view word : kReserved)
        if (upper == word)
            return false;
    return true;
}

// Names that are not plain are quoted by the engine, so "order" comes out as a quoted identifier.
std::string SqlName(const std::string &name)
{
    return IsPlainIdentifier(name) ? name : engine::QuoteIdentifier(name);
}

// A text dataset gives its file name without the folder ("/data/sales.csv" becomes "sales.csv").
// An SQL table keeps its name as it is, a table file loses its folder, and a query gives the
// placeholder "tbl_name".
std::string CreateTableName(const engine::Dataset &dataset)
{
    switch (DbInfoKindOf(dataset)) {
    case DbInfoKind::Text:
        return std::filesystem::path(static_cast<const engine::TSdfDataSet &>(dataset).FileName())
            .filename()
            .string();
    case DbInfoKind::Table: {
        const auto *query = dynamic_cast<const engine::QueryDataset *>(&dataset);
        if (query)
            return dataset.TableName();
        return std::filesystem::path(dataset.TableName()).filename().string();
    }
    case DbInfoKind::Query:
        return "tbl_name";
    case DbInfoKind::Other:
        break;
    }
    return {};
}

} // namespace

// The order of checks matters. Text datasets come first; then a QueryDataset is split by IsTable
// into table or query. Only after that are the four table-file driver names checked. Anything else
// is Other.
DbInfoKind DbInfoKindOf(const engine::Dataset &dataset)
{
    if (dynamic_cast<const engine::TSdfDataSet *>(&dataset))
        return DbInfoKind::Text;
    if (const auto *query = dynamic_cast<const engine::QueryDataset *>(&dataset))
        return query->IsTable() ? DbInfoKind::Table : DbInfoKind::Query;
    const std::string driver = dataset.DriverName();
    if (driver == "DBASE" || driver == "FOXPRO" || driver == "PARADOX" || driver == "ASCII")
        return DbInfoKind::Table;
    return DbInfoKind::Other;
}

std::vector<DescriptorGridRow> DbInfoProperties(const DbInfoSource &source,
                                                const ChooserTexts &texts)
{
    if (!source.dataset)
        return {};
    TStringHolder holder;
    // When the source's own dataset is the one shown, the source describes itself, so alias and
    // settings appear. A dataset opened any other way gets only what it reports of itself.
    if (source.source && source.source->Dataset() == source.dataset)
        source.source->Describe(holder, kScratch);
    else
        DescribeBareDataset(holder, *source.dataset);
    std::vector<DescriptorGridRow> rows = ShowDescriptorGrid(holder, kScratch, texts);
    // Rows 8, 2 and 6 are the positions of the filter key (table) and of the SQL and filter keys
    // (query) in the order the descriptors are written.
    switch (DbInfoKindOf(*source.dataset)) {
    case DbInfoKind::Text:
        if (rows.size() > 2) {
            const char separator =
                static_cast<const engine::TSdfDataSet &>(*source.dataset).Delimiter();
            // The separator is shown with its character code, for example ";   (Alt+59)". The
            // unsigned char cast keeps codes above 127 in the range 128..255 instead of negative.
            rows[2].value = std::string(1, separator) + "   (Alt+" +
                            std::to_string(static_cast<unsigned char>(separator)) + ")";
        }
        rows.resize(std::min<std::size_t>(rows.size(), 3)); // the field sizes are a section
        break;
    case DbInfoKind::Table:
        ShowSectionText(holder, rows, 8);
        break;
    case DbInfoKind::Query:
        ShowSectionText(holder, rows, 2);
        ShowSectionText(holder, rows, 6);
        break;
    case DbInfoKind::Other:
        break;
    }
    return rows;
}

std::vector<std::string> DbInfoStatistics(const engine::Dataset &dataset)
{
    std::vector<std::string> lines{"Record count = " + std::to_string(dataset.RecordCount()),
                                   "Field count = " + std::to_string(dataset.FieldCount())};
    // Only tables have an index count line.
    if (DbInfoKindOf(dataset) == DbInfoKind::Table)
        lines.push_back("Index count = " + std::to_string(dataset.IndexDefs().size()));
    return lines;
}

bool DbInfoFieldFlagColumn(const engine::Dataset &dataset, int mode, int column)
{
    // Columns 4 and 5 hold read-only and required flags only in the rows built from fields. In
    // mode 1 for a table, those columns hold the engine's field list entries, so they are not
    // flags.
    return (mode == 0 || DbInfoKindOf(dataset) != DbInfoKind::Table) &&
           (column == 4 || column == 5);
}

std::vector<std::vector<std::string>> DbInfoFieldRows(const engine::Dataset &dataset, int mode,
                                                      const TStringHolder &uiTexts)
{
    std::vector<std::vector<std::string>> rows;
    // The field count check comes before the probe, which takes front() of the first field list.
    if (mode == 1 && DbInfoKindOf(dataset) == DbInfoKind::Table && dataset.FieldCount() > 0) {
        // Physical names where the driver knows its physical codes, else logical ones.
        const bool physical = !engine::EqualsAsciiNoCase(
            engine::GetTableFieldList(dataset, true, true).front().at(2), "?");
        for (const std::vector<std::string> &entry :
             engine::GetTableFieldList(dataset, physical, false))
            rows.push_back({"", entry[1], engine::Utf8Lower(entry[2]), entry[3], entry[4], ""});
        return rows;
    }
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        const engine::Field &field = dataset.FieldAt(i);
        // The size column uses Size and falls back to DataSize when Size is 0.
        rows.push_back({"", field.FieldName(), FieldTypeName(uiTexts, field.FieldTypeOrdinal()),
                        std::to_string(field.Size() != 0 ? field.Size() : field.DataSize()),
                        Flag(field.ReadOnly()), Flag(field.Required())});
    }
    return rows;
}

std::vector<std::vector<std::string>> DbInfoIndexRows(const engine::Dataset &dataset)
{
    std::vector<std::vector<std::string>> rows;
    // Only tables have index rows; other kinds give an empty list.
    if (DbInfoKindOf(dataset) != DbInfoKind::Table)
        return rows;
    // Column 8 is set when the index has an expression.
    for (const engine::IndexDef &index : dataset.IndexDefs())
        rows.push_back({"", index.name, index.FieldsText(), "", index.expression,
                        Flag(index.primary), Flag(index.unique), Flag(index.descending),
                        Flag(!index.expression.empty()), Flag(index.caseInsensitive)});
    return rows;
}

std::string CreateTableColumnType(const engine::Field &field)
{
    using engine::FieldType;
    // Sizes come from the field: an ftString of size 40 gives CHAR(40), and an ftFMTBcd of size 10
    // with precision 2 gives NUMERIC(10,2). Types not listed give CHAR(?).
    switch (field.DataType()) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftWideString:
        return "CHAR(" + std::to_string(field.Size()) + ")";
    case FieldType::ftSmallint:
        return "SMALLINT";
    case FieldType::ftInteger:
    case FieldType::ftBCD:
        return "INTEGER";
    case FieldType::ftWord:
        return "UNSIGNED SMALLINT";
    case FieldType::ftAutoInc:
        return "UNSIGNED INTEGER";
    case FieldType::ftLargeint:
        return "BIGINT";
    case FieldType::ftBoolean:
        return "LOGICAL";
    case FieldType::ftFloat:
        return "REAL";
    case FieldType::ftCurrency:
        return "DOUBLE";
    case FieldType::ftDate:
        return "DATE";
    case FieldType::ftTime:
        return "TIME";
    case FieldType::ftDateTime:
        return "TIMESTAMP";
    case FieldType::ftBlob:
    case FieldType::ftGraphic:
    case FieldType::ftTypedBinary:
        return "BLOB";
    case FieldType::ftMemo:
    case FieldType::ftFmtMemo:
        return "MEMO";
    // The two types that came after the list above get forms of their own, so that tables
    // of SQL databases (numeric and timestamp columns) give a text that runs.
    case FieldType::ftTimeStamp:
        return "TIMESTAMP";
    case FieldType::ftFMTBcd:
        return "NUMERIC(" + std::to_string(field.Size()) + "," + std::to_string(field.Precision()) +
               ")";
    default:
        return "CHAR(?)";
    }
}

std::vector<std::string> CreateTableLines(const engine::Dataset &dataset)
{
    std::vector<std::string> lines;
    const int count = dataset.FieldCount();
    // A dataset without fields gives no lines at all.
    if (count == 0)
        return lines;
    if (DbInfoKindOf(dataset) != DbInfoKind::Other)
        lines.push_back("CREATE TABLE " + SqlName(CreateTableName(dataset)) + " (");
    std::vector<std::string> key;
    // The key is taken from the first primary index without an expression. The key.empty() test
    // stops any later primary index from adding its fields.
    if (DbInfoKindOf(dataset) == DbInfoKind::Table)
        for (const engine::IndexDef &index : dataset.IndexDefs())
            if (index.primary && index.expression.empty() && key.empty())
                for (const engine::OrderField &f : index.fields)
                    key.push_back(SqlName(f.name));
    for (int i = 0; i < count; ++i) {
        const engine::Field &field = dataset.FieldAt(i);
        // A comma follows every column except the last, and the last also gets one when a PRIMARY
        // KEY line follows. Fields ID (integer) and NAME (string, 30) with a primary index on ID
        // give "  ID INTEGER,", "  NAME CHAR(30),", "  PRIMARY KEY (ID)", ");".
        lines.push_back("  " + SqlName(field.FieldName()) + " " + CreateTableColumnType(field) +
                        (i + 1 < count || !key.empty() ? "," : ""));
    }
    if (!key.empty()) {
        std::string keyLine = "  PRIMARY KEY (";
        for (std::size_t i = 0; i < key.size(); ++i)
            keyLine += (i ? ", " : "") + key[i];
        lines.push_back(keyLine + ")");
    }
    lines.push_back(");");
    return lines;
}

} // namespace vellum::core
