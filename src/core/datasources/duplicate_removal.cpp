// Duplicate removal: one walk in the table's order that keeps the first record of each key.
#include "core/datasources/duplicate_removal.h"

#include "core/error.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_maintenance.h"
#include "engine/dbf/dbf_table.h"
#include "engine/error.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sql_text.h"
#include "engine/unicode.h"

#include <cstring>
#include <unordered_set>

namespace vellum::core {

namespace {

// Appends the fixed-size raw bytes of v, so a number's part always has the same length and cannot
// run into the next part.
template <class T> void AppendBytes(std::string &key, T v)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    key.append(bytes, sizeof(T));
}

// Appends one key field's value to a record's key, so that two keys are equal exactly when
// every field's value is (texts folded to upper case unless compared exactly).
void AppendKeyPart(std::string &key, const engine::Value &v, bool caseSensitive)
{
    // A tag letter leads each part, so values of different kinds never give equal keys. Texts
    // carry a length prefix, so the fields "ab","c" and "a","bc" differ. A null adds only 'N',
    // which makes nulls equal each other.
    switch (v.kind()) {
    case engine::ValueKind::Null:
        key += 'N';
        return;
    case engine::ValueKind::Text: {
        key += 'T';
        const std::string &text = v.textValue();
        if (caseSensitive) {
            AppendBytes(key, static_cast<std::uint32_t>(text.size()));
            key += text;
        } else {
            const std::string folded = engine::Utf8Upper(text);
            AppendBytes(key, static_cast<std::uint32_t>(folded.size()));
            key += folded;
        }
        return;
    }
    case engine::ValueKind::Float:
    case engine::ValueKind::DateTime:
        // Float and DateTime share the tag 'F', so a float and a date with the same double compare
        // equal. Adding 0.0 turns -0.0 into +0.0, which gives both zeros the same bytes.
        key += 'F';
        AppendBytes(key, v.kind() == engine::ValueKind::Float ? v.floatValue() + 0.0
                                                              : v.dateTimeValue() + 0.0);
        return;
    default: // Boolean, Integer, Currency
        // The kind byte keeps a Boolean, an Integer and a Currency with the same intValue apart.
        key += 'I';
        key += static_cast<char>(v.kind());
        AppendBytes(key, v.intValue());
        return;
    }
}

// Converts a decoded dBASE value so that the file walk builds its keys through the same
// AppendKeyPart as the other paths. Date and DateTime both become a Date of the stored double.
engine::Value ToValue(const engine::DbfValue &v)
{
    using Kind = engine::DbfValue::Kind;
    switch (v.kind) {
    case Kind::Null:
        return {};
    case Kind::Bool:
        return engine::Value::Bool(v.i != 0);
    case Kind::Int:
        return engine::Value::Int(v.i);
    case Kind::Currency:
        return engine::Value::Money(engine::Currency::FromScaled(v.i));
    case Kind::Float:
        return engine::Value::Float(v.d);
    case Kind::Date:
    case Kind::DateTime:
        return engine::Value::Date(v.d);
    default:
        return engine::Value::Str(v.s);
    }
}

// The keys seen so far; Seen is true for a key met before.
class KeySet {
public:
    explicit KeySet(std::size_t expected) { m_keys.reserve(expected); }
    // insert reports second == false for a key already present. The key is moved in, so callers
    // clear their string before building the next key.
    bool Seen(std::string &&key) { return !m_keys.insert(std::move(key)).second; }

private:
    std::unordered_set<std::string> m_keys;
};

// Closes a dataset for a file operation and opens it again afterwards, also after an error.
class ReopenGuard {
public:
    // Closing happens at construction. The destructor reopens the dataset and swallows any error,
    // so a failed reopen never replaces an exception that is already unwinding.
    explicit ReopenGuard(engine::Dataset &d) : m_d(d) { m_d.Close(); }
    ~ReopenGuard()
    {
        try {
            m_d.Open();
        } catch (...) {
        }
    }
    ReopenGuard(const ReopenGuard &) = delete;
    ReopenGuard &operator=(const ReopenGuard &) = delete;

private:
    engine::Dataset &m_d;
};

// The path, field names and code page are read before ReopenGuard closes the dataset, and the
// later steps use only these copies.
std::int64_t RemoveFromDbf(engine::DbfDataset &d, const std::vector<engine::Field *> &keys,
                           const DuplicateRemovalOptions &options)
{
    const std::string path = d.FileName();
    std::vector<std::string> names;
    for (const engine::Field *f : keys)
        names.push_back(f->FieldName());
    const int codePage = d.DefaultCodePage();
    ReopenGuard reopen(d);
    std::int64_t removed = 0;
    {
        engine::DbfTable table;
        engine::DbfOpenOptions open;
        open.readOnly = false;
        open.exclusive = true;
        open.defaultCodePage = codePage;
        table.Open(path, open);
        std::vector<int> columns;
        for (const std::string &name : names)
            columns.push_back(table.FindField(name));
        const std::uint32_t count = table.RecordCount();
        KeySet seen(count);
        engine::DbfValue value;
        std::string key;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::string_view record = table.RecordBytes(i);
            // Records that already carry the '*' deleted flag are skipped and never count as the
            // first of a key, so a live record that matches a deleted one stays.
            if (record[0] == '*')
                continue;
            key.clear();
            for (const int column : columns) {
                table.DecodeValue(record, column, value);
                AppendKeyPart(key, ToValue(value), options.caseSensitive);
            }
            // The first record of each key stays, each later one is flagged, and removed counts
            // the flags.
            if (seen.Seen(std::move(key))) {
                table.SetDeleted(i, true);
                ++removed;
            }
        }
    }
    // Packing runs only when something was flagged.
    if (options.pack && removed > 0)
        engine::PackDbfTable(path);
    return removed;
}

// The columns that name a row of an SQL table for a DELETE: its primary key, or the row id.
std::vector<std::string> RowIdColumns(engine::SqlConnection &c, const std::string &table)
{
    // Uses the quoted primary key columns. A table without one falls back to PostgreSQL's ctid or
    // SQLite's rowid.
    const engine::TableInfo info = c.DescribeTable(table);
    std::vector<std::string> columns;
    for (const std::string &k : info.primaryKey)
        columns.push_back(engine::QuoteIdentifier(k));
    if (columns.empty())
        columns.push_back(c.PostgresDialect() ? "ctid" : "rowid");
    return columns;
}

std::int64_t RemoveFromSqlTable(engine::QueryDataset &d, const std::vector<engine::Field *> &keys,
                                const DuplicateRemovalOptions &options)
{
    engine::SqlConnection &c = d.Connection();
    const std::string table = c.QuoteTableName(d.TableName());
    const std::vector<std::string> ids = RowIdColumns(c, d.TableName());
    std::string idList, keyList;
    for (const std::string &id : ids)
        idList += (idList.empty() ? "" : ", ") + id;
    for (const engine::Field *f : keys)
        keyList += ", " + engine::QuoteIdentifier(f->FieldName());
    // The rows in the table's order (by key or row id), their ids and key values.
    const std::unique_ptr<engine::SqlCursor> cursor =
        c.OpenCursor("SELECT " + idList + keyList + " FROM " + table + " ORDER BY " + idList);
    std::vector<std::vector<engine::Value>> duplicates;
    KeySet seen(0);
    std::vector<engine::Value> row;
    std::string key;
    // The first ids.size() columns of a row are its ids and the rest are key values. Only the rest
    // build the key, and a duplicate keeps only its ids.
    for (std::int64_t r = 0; cursor->TryReadRow(r, row); ++r) {
        key.clear();
        for (std::size_t k = ids.size(); k < row.size(); ++k)
            AppendKeyPart(key, row[k], options.caseSensitive);
        if (seen.Seen(std::move(key)))
            duplicates.emplace_back(row.begin(),
                                    row.begin() + static_cast<std::ptrdiff_t>(ids.size()));
    }
    // With no duplicates there is no transaction and no refresh.
    if (duplicates.empty())
        return 0;
    std::string where;
    // Each id column is compared with a numbered placeholder, 1-based in id order, and a ctid goes
    // through a CAST to tid. For example, ids [a, b] give "a = P1 AND b = P2", where P is the
    // dialect's placeholder.
    for (std::size_t k = 0; k < ids.size(); ++k) {
        where += (k ? " AND " : "") + ids[k] + " = ";
        where += ids[k] == "ctid" ? "CAST(" + c.Placeholder(static_cast<int>(k) + 1) + " AS tid)"
                                  : c.Placeholder(static_cast<int>(k) + 1);
    }
    const std::string sql = "DELETE FROM " + table + " WHERE " + where;
    // A transaction is opened only when none is running. Inside a caller's transaction, the
    // caller's own commit or rollback decides the deletes.
    const bool ownTransaction = !c.InTransaction();
    if (ownTransaction)
        c.StartTransaction();
    try {
        for (const std::vector<engine::Value> &id : duplicates)
            c.Execute(sql, id);
        if (ownTransaction)
            c.Commit();
    } catch (...) {
        // A failing rollback is swallowed so that the original exception is the one rethrown.
        if (ownTransaction) {
            try {
                c.Rollback();
            } catch (...) {
            }
        }
        throw;
    }
    // Reads the table again so the dataset no longer shows the deleted rows.
    d.Refresh();
    return static_cast<std::int64_t>(duplicates.size());
}

// Any other table: the walk and the deletions through the dataset.
std::int64_t RemoveThroughDataset(engine::Dataset &d, const std::vector<engine::Field *> &keys,
                                  const DuplicateRemovalOptions &options)
{
    // Bookmarks are collected during the walk and deleted afterwards, so deletions never move the
    // cursor while the walk is running.
    std::vector<engine::Bookmark> duplicates;
    KeySet seen(0);
    std::string key;
    d.DisableControls();
    try {
        for (d.First(); !d.Eof(); d.Next()) {
            key.clear();
            for (const engine::Field *f : keys)
                AppendKeyPart(key, f->GetValue(), options.caseSensitive);
            if (seen.Seen(std::move(key)))
                duplicates.push_back(d.GetBookmark());
        }
        // A text file is written once at the end, not at every deletion.
        d.BeginBatch();
        try {
            for (const engine::Bookmark b : duplicates) {
                d.GotoBookmark(b);
                d.Delete();
            }
        } catch (...) {
            // The batch is ended before rethrowing, so a failed deletion does not leave it open.
            d.EndBatch();
            throw;
        }
        d.EndBatch();
        // Leaves the cursor on the first remaining record, and controls are enabled again on both
        // the normal and the error path.
        d.First();
    } catch (...) {
        d.EnableControls();
        throw;
    }
    d.EnableControls();
    return static_cast<std::int64_t>(duplicates.size());
}

} // namespace

// All checks run before anything changes. An index, order or filter would change which record
// counts as first, so they are refused.
std::int64_t RemoveDuplicateRecords(engine::Dataset &table,
                                    const std::vector<std::string> &keyFields,
                                    const DuplicateRemovalOptions &options)
{
    if (keyFields.empty())
        throw Error("No key fields are given for removing duplicate records");
    if (!table.Active())
        throw engine::Error(engine::kErrState, "Table must be opened!");
    if (!table.IndexName().empty() || !table.Order().empty() || table.Filtered())
        throw engine::Error(engine::kErrState,
                            "Duplicate records are removed in the table's own order: drop the "
                            "table's index, order and filter first");
    // A pending edit or insert is posted first, so every path works on stored records.
    if (table.State() == engine::DatasetState::Edit ||
        table.State() == engine::DatasetState::Insert)
        table.Post();
    std::vector<engine::Field *> keys;
    // A missing field name throws here, before any record is touched.
    for (const std::string &name : keyFields)
        keys.push_back(&table.FieldByName(name));
    // dBASE/FoxPro tables go through the file. Live SQL tables go through SQL only on the SQLITE
    // and POSTGRESQL drivers. Everything else goes through the dataset.
    if (auto *dbf = dynamic_cast<engine::DbfDataset *>(&table))
        return RemoveFromDbf(*dbf, keys, options);
    if (auto *query = dynamic_cast<engine::QueryDataset *>(&table);
        query && query->IsTable() && query->Live()) {
        const std::string driver = query->Connection().DriverName();
        if (driver == "SQLITE" || driver == "POSTGRESQL")
            return RemoveFromSqlTable(*query, keys, options);
    }
    return RemoveThroughDataset(table, keys, options);
}

} // namespace vellum::core
