// Emptying, packing, recalling, re-indexing, renaming, deleting, cloning and sorting tables.
#include "core/datasources/table_maintenance.h"

#include "core/abort.h"
#include "core/datasources/dataset_helpers.h"
#include "core/error.h"
#include "core/tables/table_drivers.h"
#include "engine/ascii/ascii_table_driver.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_maintenance.h"
#include "engine/dbf/dbf_table.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/paradox/paradox_maintenance.h"
#include "engine/sql/sql_text.h"
#include "engine/unicode.h"

#include <algorithm>
#include <filesystem>

namespace vellum::core {

namespace fs = std::filesystem;

namespace {

// Closes the table for a file operation and opens it again afterwards, also after an error.
class ReopenGuard {
public:
    // The table is always closed here. The destructor reopens it only when reopen was asked and
    // the table was active before, so a table that was closed stays closed. Errors from reopening
    // are swallowed, so the caller sees the file operation's own result or exception.
    explicit ReopenGuard(TableSource &table, bool reopen = true)
        : m_table(table), m_reopen(reopen && table.Active())
    {
        m_table.Close();
    }
    ~ReopenGuard()
    {
        if (!m_reopen)
            return;
        try {
            m_table.Open();
        } catch (...) {
        }
    }
    ReopenGuard(const ReopenGuard &) = delete;
    ReopenGuard &operator=(const ReopenGuard &) = delete;

private:
    TableSource &m_table;
    bool m_reopen;
};

// Paradox tables are recognised by their extension alone, ignoring case: "ORDERS.DB" and
// "orders.db" both match.
bool IsParadoxPath(const std::string &path)
{
    return engine::Utf8Lower(fs::path(path).extension().string()) == ".db";
}

// Opens the table if needed, because the driver name is read from the open dataset; the table
// stays open afterwards.
std::string DriverOf(TableSource &table)
{
    if (!table.Active())
        table.Open();
    return table.Dataset().DriverName();
}

// Null for every table not backed by a QueryDataset; callers use the null to choose the file-based
// path.
engine::QueryDataset *SqlTable(TableSource &table)
{
    return dynamic_cast<engine::QueryDataset *>(table.Get());
}

// Only the "DBASE" driver passes; any other driver name, "FOXPRO" included, throws notSupported
// naming the operation. The reference cast throws std::bad_cast if the dataset is not a
// DbfDataset.
engine::DbfDataset &DbaseTable(TableSource &table, const char *operation)
{
    if (DriverOf(table) != "DBASE")
        throw engine::Error::notSupported(operation);
    return dynamic_cast<engine::DbfDataset &>(table.Dataset());
}

// The header line of a separated file: the text up to the first CR or LF, or the whole text when
// there is neither. For example "A;B\r\n1;2" gives "A;B".
std::string FirstLine(const std::string &text)
{
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

// Records are deleted at the cursor until the dataset is empty or at its end. The batch is ended
// on an error too, and the error is then rethrown.
void DeleteAllThroughCursor(engine::Dataset &d)
{
    d.BeginBatch();
    try {
        d.First();
        while (!d.IsEmpty() && !d.Eof())
            d.Delete();
    } catch (...) {
        d.EndBatch();
        throw;
    }
    d.EndBatch();
}

engine::SqlConnection &ConnectionOf(TableSource &table)
{
    return table.GetSession().ConnectAlias(table.Settings().databaseName);
}

} // namespace

// The file must exist before the user is asked. It is emptied by rewriting it with only its header
// line and a CRLF; the dataset is closed so the file can be replaced, and it is reopened only if
// it was open.
bool EmptyDataSet(engine::TSdfDataSet &dataset, Interaction &interaction)
{
    const std::string file = dataset.FileName();
    if (!engine::FileExists(file))
        throw Error("Cannot open file " + file);
    if (!interaction.Confirm("You clear the file.\rAre you sure?"))
        return false;
    const bool wasOpen = dataset.Active();
    dataset.Close();
    engine::WriteFileAtomically(file, FirstLine(engine::ReadWholeFile(file)) + "\r\n");
    if (wasOpen)
        dataset.Open();
    interaction.ShowMessage("File cleared!");
    return true;
}

// A cancelled confirmation returns false and touches nothing.
bool EmptyDataSet(TableSource &table, Interaction &interaction)
{
    if (!interaction.Confirm("Delete all records from the table?\rAre you sure?"))
        return false;
    if (table.Settings().exclusive) {
        // With exclusive access the work goes to the file or database directly. Driver, path, SQL
        // pointer and name are read before ReopenGuard closes the table, because DriverOf and
        // SqlTable need it open.
        const std::string driver = DriverOf(table);
        const std::string path = table.FilePath();
        engine::QueryDataset *sql = SqlTable(table);
        const std::string name = table.Settings().tableName;
        ReopenGuard reopen(table);
        if (driver == "DBASE" || driver == "FOXPRO")
            engine::ZapDbfTable(path);
        else if (driver == "SDF")
            engine::WriteFileAtomically(path, FirstLine(engine::ReadWholeFile(path)) + "\r\n");
        else if (sql)
            ConnectionOf(table).Execute("DELETE FROM " + ConnectionOf(table).QuoteTableName(name));
        else
            throw engine::Error::notSupported("Emptying the table");
    } else {
        // Without exclusive access the work goes through the open table. SQL tables get a DELETE
        // and then a Refresh, so the grid shows the empty result.
        if (!table.Active())
            table.Open();
        if (engine::QueryDataset *sql = SqlTable(table)) {
            engine::SqlConnection &c = sql->Connection();
            c.Execute("DELETE FROM " + c.QuoteTableName(table.Settings().tableName));
            table.Dataset().Refresh();
        } else {
            // File tables of a folder: deleted record by record, as a DELETE on them would.
            DeleteAllThroughCursor(table.Dataset());
        }
    }
    interaction.ShowMessage("The table is empty!");
    return true;
}

// The table name comes from the query's SQL text. When none is found the call returns false after
// the user has already confirmed, and shows no message.
bool EmptyDataSet(QuerySource &query, Interaction &interaction)
{
    if (!interaction.Confirm("Delete all records from the query?\rAre you sure?"))
        return false;
    const std::string name = TableNameFromSQL(query.Settings().sql);
    if (name.empty())
        return false;
    const bool wasOpen = query.Active();
    engine::SqlConnection &c = query.GetSession().ConnectAlias(query.Settings().databaseName);
    // The name is unquoted and then quoted again by the connection, so a name that was already
    // quoted is not quoted twice.
    c.Execute("DELETE FROM " + c.QuoteTableName(engine::UnquoteIdentifier(name)));
    if (wasOpen)
        RefreshDataSet(query);
    interaction.ShowMessage("The query is empty!");
    return true;
}

// Paradox is handled first. For any other driver DbaseTable throws before the table is closed. The
// inner blocks let ReopenGuard reopen the table before the success message.
void PackTable(TableSource &table, Interaction &interaction)
{
    const std::string path = table.FilePath();
    if (DriverOf(table) == "PARADOX") {
        // Restructured into a new table beside the old one and renamed over it.
        {
            ReopenGuard reopen(table);
            engine::PackParadoxTable(path);
        }
        interaction.ShowMessage("Pack PARADOX table is succesful!");
        return;
    }
    DbaseTable(table, "Packing the table");
    {
        ReopenGuard reopen(table);
        engine::PackDbfTable(path);
    }
    interaction.ShowMessage("Pack DBASE table is succesful!");
}

void SetSoftDelete(TableSource &table, bool on)
{
    DbaseTable(table, "Showing deleted records").SetShowDeleted(on);
}

// A record can be recalled only while deleted records are shown. Otherwise the user may turn that
// on, which moves to the first record; false still reports that nothing was recalled.
bool UndeleteRecord(TableSource &table, Interaction &interaction)
{
    engine::DbfDataset &dbf = DbaseTable(table, "Recalling a deleted record");
    if (dbf.ShowDeleted()) {
        dbf.RecallCurrentRecord();
        return true;
    }
    if (interaction.Confirm("Soft deletes is not on!\r\nSet it on?")) {
        SetSoftDelete(table, true);
        dbf.First();
    }
    return false;
}

// dBASE tables rebuild their indexes, while every other kind is only refreshed; the success
// message is shown in both cases.
bool RegenerateIndexes(TableSource &table, Interaction &interaction)
{
    if (!table.Active())
        table.Open();
    if (auto *dbf = dynamic_cast<engine::DbfDataset *>(table.Get()))
        dbf->RegenerateIndexes();
    else
        table.Dataset().Refresh();
    interaction.ShowMessage("Regenerate all out-of-date indexes is succesful!");
    return true;
}

bool RemoveIndexFlag(TableSource &table, Interaction &interaction)
{
    DbaseTable(table, "Removing the index flag");
    const std::string path = table.FilePath();
    table.Close();
    engine::RemoveDbfIndexFlag(path);
    interaction.ShowMessage("Flag removed!");
    // The index name is cleared before reopening, so the table opens without the index whose flag
    // was removed.
    table.Settings().indexName.clear();
    table.Open();
    return true;
}

// An empty file path marks an SQL table. File renames return the new path, and its file name is
// what is stored, so it may differ from the typed name.
bool RenameTable(TableSource &table, Interaction &interaction)
{
    const std::string current = table.Settings().tableName;
    const std::optional<std::string> newName =
        interaction.AskText("Rename table: " + current, "New name: ", current);
    if (!newName)
        return false;
    const std::string path = table.FilePath();
    const bool isSql = path.empty();
    std::string stored = *newName;
    {
        table.Close();
        if (isSql) {
            engine::SqlConnection &c = ConnectionOf(table);
            c.Execute("ALTER TABLE " + c.QuoteTableName(current) + " RENAME TO " +
                      engine::QuoteIdentifier(*newName));
        } else if (engine::Utf8Lower(fs::path(path).extension().string()) == ".dbf") {
            stored = fs::path(engine::RenameDbfTable(path, *newName)).filename().string();
        } else if (IsParadoxPath(path)) {
            stored = fs::path(engine::RenameParadoxTable(path, *newName)).filename().string();
        } else if (engine::IsAsciiTablePath(path)) {
            stored = fs::path(engine::RenameAsciiTable(path, *newName)).filename().string();
        } else {
            // For other files the typed name takes the old extension when it has none: "data.txt"
            // renamed to "new" becomes "new.txt". An existing target throws instead of being
            // overwritten.
            fs::path target = fs::path(path).parent_path() / *newName;
            if (!target.has_extension())
                target += fs::path(path).extension();
            if (engine::FileExists(target.string()))
                throw Error("The file " + target.string() + " already exists");
            fs::rename(path, target);
            stored = target.filename().string();
        }
        // The settings get the new name before Open, so the table opens under that name.
        table.Settings().tableName = stored;
        table.Open();
    }
    interaction.ShowMessage("Table is succesfully renamed!");
    return true;
}

// The table is closed first and removed by its kind, in the same order of checks as RenameTable.
// The table name is cleared afterwards, so the source no longer names a table.
bool DeleteTable(TableSource &table, Interaction &interaction)
{
    const std::string path = table.FilePath();
    table.Close();
    if (path.empty()) {
        engine::SqlConnection &c = ConnectionOf(table);
        c.Execute("DROP TABLE " + c.QuoteTableName(table.Settings().tableName));
    } else if (engine::Utf8Lower(fs::path(path).extension().string()) == ".dbf") {
        engine::DeleteDbfTable(path);
    } else if (IsParadoxPath(path)) {
        engine::DeleteParadoxTable(path);
    } else if (engine::IsAsciiTablePath(path)) {
        engine::DeleteAsciiTable(path);
    } else if (!fs::remove(path)) {
        throw Error("Cannot delete file " + path);
    }
    table.Settings().tableName.clear();
    interaction.ShowMessage("Table is succesfully deleted!");
    return true;
}

namespace {

// A dBASE field of the same kind as a field of another table.
engine::DbfFieldSpec DbfSpecOf(const engine::FieldDef &f, bool foxPro)
{
    using engine::FieldType;
    // Names are cut to 10 characters. Integers become N with 11 digits, or 20 for ftLargeint.
    // Floats become N 20 with the precision capped at 15, or 4 decimals when none is set.
    // Date-times become T only for FoxPro and D otherwise, blobs become M, and everything else
    // becomes C with its size clamped: 0 gives 1 and 300 gives 254.
    engine::DbfFieldSpec s;
    s.name = f.name.substr(0, 10);
    if (engine::IsIntegerType(f.type)) {
        s.type = 'N';
        s.length = f.type == FieldType::ftLargeint ? 20 : 11;
    } else if (engine::IsFloatType(f.type)) {
        s.type = 'N';
        s.length = 20;
        s.decimals = f.precision > 0 ? std::min(f.precision, 15) : 4;
    } else if (f.type == FieldType::ftBoolean) {
        s.type = 'L';
    } else if (f.type == FieldType::ftDate) {
        s.type = 'D';
    } else if (engine::IsDateTimeType(f.type)) {
        s.type = foxPro ? 'T' : 'D';
    } else if (engine::IsBlobType(f.type)) {
        s.type = 'M';
    } else {
        s.type = 'C';
        s.length = std::clamp(f.size, 1, 254);
    }
    return s;
}

std::string SqlTypeOf(const engine::FieldDef &f)
{
    using engine::FieldType;
    if (engine::IsIntegerType(f.type))
        return f.type == FieldType::ftLargeint ? "BIGINT" : "INTEGER";
    if (engine::IsFloatType(f.type))
        return "DOUBLE PRECISION";
    if (f.type == FieldType::ftBoolean)
        return "BOOLEAN";
    if (f.type == FieldType::ftDate)
        return "DATE";
    if (engine::IsDateTimeType(f.type))
        return "TIMESTAMP";
    // Memo types are tested before other blobs, so text blobs become TEXT and only the rest become
    // BLOB; a string without a size also becomes TEXT.
    if (engine::IsMemoType(f.type))
        return "TEXT";
    if (engine::IsBlobType(f.type))
        return "BLOB";
    return f.size > 0 ? "VARCHAR(" + std::to_string(f.size) + ")" : "TEXT";
}

// The statements that give a clone of an SQL table the source's secondary indexes (the
// primary key goes into CREATE TABLE). Index names are quoted; in the source's own database
// they get the clone's name in front, as index names are shared by the whole database, and
// SQLite's reserved "sqlite_" prefix (of UNIQUE constraints) is left off. Indexes on
// expressions have no fields to copy and are left out.
std::vector<std::string> CloneIndexStatements(engine::SqlConnection &c,
                                              const std::vector<engine::IndexDef> &indexes,
                                              const std::string &table, bool sameDatabase)
{
    const bool sqlite = c.DriverName() == "SQLITE";
    std::vector<std::string> statements;
    for (const engine::IndexDef &index : indexes) {
        if (index.primary || index.fields.empty() || !index.expression.empty())
            continue;
        std::string name = index.name;
        // The prefix test ignores case. For example "sqlite_autoindex_t_1" becomes
        // "autoindex_t_1", and in the same database it becomes "clone_autoindex_t_1". An empty
        // name becomes "clone_".
        if (engine::Utf8Lower(name).rfind("sqlite_", 0) == 0)
            name = name.substr(7);
        if (sameDatabase || name.empty())
            name = table + "_" + name;
        std::string sql = std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                          engine::QuoteIdentifier(name) + " ON " + c.QuoteTableName(table) + " (";
        for (std::size_t i = 0; i < index.fields.size(); ++i) {
            const engine::OrderField &f = index.fields[i];
            sql += (i ? ", " : "") + engine::QuoteIdentifier(f.name);
            // COLLATE NOCASE is added only for SQLite. DESC is added when either the field or the
            // whole index is descending.
            if (sqlite && (f.caseInsensitive || index.caseInsensitive))
                sql += " COLLATE NOCASE";
            if (f.descending || index.descending)
                sql += " DESC";
        }
        statements.push_back(sql + ")");
    }
    return statements;
}

} // namespace

// Creates an empty destination with the source's structure; no records are copied. The source is
// opened to read its field definitions, and the destination is closed and then created according
// to its kind.
bool CloneTable(TableSource *source, TableSource *destination, Interaction &interaction)
{
    if (!interaction.Confirm("Want you clone the table?"))
        return false;
    if (!source || !destination) {
        interaction.ShowError("Source and destination must be a table!");
        return false;
    }
    if (!source->Active())
        source->Open();
    engine::Dataset &from = source->Dataset();
    std::vector<engine::FieldDef> defs;
    for (int i = 0; i < from.FieldCount(); ++i)
        defs.push_back(from.FieldAt(i).Def());
    const auto *fromDbf = dynamic_cast<const engine::DbfDataset *>(&from);

    destination->Close();
    const std::string path = destination->FilePath();
    if (path.empty()) {
        engine::SqlConnection &c = ConnectionOf(*destination);
        std::string sql =
            "CREATE TABLE " + c.QuoteTableName(destination->Settings().tableName) + " (";
        for (std::size_t i = 0; i < defs.size(); ++i)
            sql +=
                (i ? ", " : "") + engine::QuoteIdentifier(defs[i].name) + " " + SqlTypeOf(defs[i]);
        // The fields of every primary index are gathered, in order, into one PRIMARY KEY clause.
        std::vector<std::string> key;
        for (const engine::IndexDef &index : from.IndexDefs())
            if (index.primary)
                for (const engine::OrderField &f : index.fields)
                    key.push_back(engine::QuoteIdentifier(f.name));
        if (!key.empty()) {
            sql += ", PRIMARY KEY (";
            for (std::size_t i = 0; i < key.size(); ++i)
                sql += (i ? ", " : "") + key[i];
            sql += ")";
        }
        c.Execute(sql + ")");
        // Index names get the clone's prefix only when both tables are SQL and their alias names
        // match, ignoring case.
        const bool sameDatabase = source->FilePath().empty() &&
                                  engine::EqualsNoCase(source->Settings().databaseName,
                                                       destination->Settings().databaseName);
        for (const std::string &statement : CloneIndexStatements(
                 c, from.IndexDefs(), destination->Settings().tableName, sameDatabase))
            c.Execute(statement);
    } else if (engine::Utf8Lower(fs::path(path).extension().string()) == ".dbf") {
        // An existing file throws. A dBASE source copies its physical fields (letter, size,
        // decimals), its flavor and its code page exactly; any other source gets derived field
        // specs and code page 1250.
        if (engine::FileExists(path))
            throw Error("The table " + path + " already exists");
        // The clone is FoxPro when the destination is set to FoxPro or when the source is a FoxPro
        // dBF.
        const bool foxPro = destination->Settings().tableType == TableType::FoxPro ||
                            (fromDbf && from.DriverName() == "FOXPRO");
        std::vector<engine::DbfFieldSpec> specs;
        if (fromDbf) {
            for (const engine::DbfPhysicalField &f : fromDbf->PhysicalFields())
                specs.push_back({f.name, f.letter, f.size, f.decimals, false, false});
        } else {
            for (const engine::FieldDef &f : defs)
                specs.push_back(DbfSpecOf(f, foxPro));
        }
        engine::DbfTable::Create(
            path,
            fromDbf ? fromDbf->Table().header().flavor
                    : (foxPro ? engine::DbfFlavor::FoxPro : engine::DbfFlavor::DBase3),
            specs, fromDbf ? fromDbf->Table().codePage() : 1250);
    } else {
        // The driver is chosen from the path, or forced to "ascii" for Ascii tables. A missing
        // driver or create function is reported before the check for an existing file.
        const engine::FileTableDriver *driver = DriverOfTable(
            path, destination->Settings().tableType == TableType::Ascii ? "ascii" : "");
        if (!driver || !driver->create)
            throw engine::Error::notSupported("Creating the table " + path);
        if (engine::FileExists(path))
            throw Error("The table " + path + " already exists");
        driver->create(path, defs);
    }
    interaction.ShowMessage("Table clone is done!");
    return true;
}

bool SortTable(TableSource &table, const std::string &field, bool descending)
{
    // A single field is sorted with case-sensitive comparison.
    return SortTable(table, std::vector<SortField>{{field, descending, false}});
}

bool SortTable(TableSource &table, const std::vector<SortField> &fields)
{
    // The table must be open, with no index or order active, and must be a dBASE dataset.
    if (!table.Active())
        throw engine::Error(engine::kErrState, "Table must be opened!");
    engine::Dataset &d = table.Dataset();
    if (!d.IndexName().empty() || !d.Order().empty())
        throw engine::Error(engine::kErrState, "No index can be active when sorting the table!");
    if (!dynamic_cast<engine::DbfDataset *>(&d))
        throw engine::Error::notSupported("Sorting the table");
    // FieldByName is called on each name while the table is still open, so a name it rejects stops
    // the sort before the file is touched.
    for (const SortField &f : fields)
        d.FieldByName(f.name);
    std::vector<engine::DbfSortField> keys;
    for (const SortField &f : fields)
        keys.push_back({f.name, f.descending, f.caseInsensitive});
    const std::string path = table.FilePath();
    // The table is closed while its file is sorted, and it is reopened when the guard ends.
    ReopenGuard reopen(table);
    engine::SortDbfTable(path, keys, false);
    return true;
}

} // namespace vellum::core
