// engine::QueryDataset: the dataset of an SQL query (or of one SQL table) over a
// SqlConnection: rows fetched on demand and cached, filter and orders on the result, and a
// live result that writes changes back as UPDATE, INSERT and DELETE by key.
#pragma once

#include "engine/record_dataset.h"
#include "engine/sql/sql_connection.h"
#include "engine/sql/view_to_sql.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vellum::engine {

class QueryDataset : public RecordDataset {
public:
    // The connection must outlive the dataset.
    explicit QueryDataset(SqlConnection &connection);
    ~QueryDataset() override;

    std::string DriverName() const override { return m_driverName; }
    // The table that the query reads (the first word after "from"), or the table's name.
    std::string TableName() const override;
    // The connection; throws engine::Error when it has been freed since.
    SqlConnection &Connection() const;

    // The SQL text as lines (joined with line breaks when run). Setting it closes the dataset.
    void SetSQL(std::vector<std::string> lines);
    void SetSQLText(const std::string &text);
    const std::vector<std::string> &SQL() const { return m_sql; }
    std::string SQLText() const;
    // Positional parameters of the statement. Setting them closes the dataset.
    void SetParams(std::vector<Value> params);

    // An editable result: granted when the query reads one table whose columns the result
    // fields name; changes go back by key (or by all columns when the table has no key).
    void SetRequestLive(bool on) { m_requestLive = on; }
    bool RequestLive() const { return m_requestLive; }
    bool Live() const { return m_live; } // whether the open result is editable
    void SetUpdateMode(UpdateMode mode) { m_updateMode = mode; }
    UpdateMode GetUpdateMode() const { return m_updateMode; }

    // Runs the SQL as a command (no result set); returns the number of rows changed.
    std::int64_t ExecSQL();

    // Table mode: the dataset shows the whole table (SELECT * FROM "table"), is live, and
    // offers the table's indexes.
    void SetTable(const std::string &table);
    bool IsTable() const { return !m_table.empty(); }

    // Bulk append for a long copy: until EndBulkAppend, every appended record goes into the
    // table at its Post through one prepared INSERT (SqlConnection::BeginBulkInsert), so a
    // record that the database refuses fails its own Post as before. The records are not
    // kept in the result: they show after EndBulkAppend, which reads the table again. Returns
    // false, and nothing changes, when the result is not live or the connection cannot check
    // rows one by one.
    bool BeginBulkAppend();
    void EndBulkAppend();
    bool InBulkAppend() const { return m_bulk != nullptr; }

    // Whether orders, filters and ranges run in the database where they translate (default
    // on); off, they all run on the client. Setting it closes the dataset.
    void SetPushDown(bool on);
    bool PushDown() const { return m_pushDown; }

    // A table of a database that numbers its rows (SQLite's rowid) is read by row id while no
    // order is set: a plain scan instead of a walk of the primary key's index.
    bool PreferStorageOrder(bool on) override;

protected:
    void OpenTable(std::vector<FieldDef> &defs) override;
    void CloseTable() override;
    RecordId PhysicalRecordCount() const override;
    bool IsRecordDeleted(RecordId id) const override;
    bool NaturalOrderIsIdentity() const override { return m_deleted.empty(); }
    ViewPushDown PushDownView(const ViewRequest &request) override;
    std::uint64_t BookmarkOfRecord(RecordId id) const override;
    RecordId RecordOfBookmark(std::uint64_t bookmark) const override;
    void AddCapabilities(DatasetCapabilities &caps) const override;
    void ReadRecord(RecordId id, RecordBuffer &buf) const override;
    bool CanWriteTable() const override { return m_live; }
    void WriteRecord(RecordId id, const RecordBuffer &buf) override;
    RecordId AppendRecord(const RecordBuffer &buf) override;
    void DeleteRecord(RecordId id) override;
    void InternalSequentialRead(bool on) override;
    std::vector<IndexDef> TableIndexDefs() const override { return m_info.indexes; }

private:
    void Prepare();
    void DetectLive();
    // A statement kept stepping for a sequential read is closed before the connection writes.
    void CloseStreamBeforeWrite();
    // Appends the WHERE clause that finds the record whose values were old.
    void AppendWhere(std::string &sql, std::vector<Value> &params, const std::vector<Value> &old,
                     const std::vector<Value> *changed) const;
    std::int64_t RunChange(const std::string &sql, const std::vector<Value> &params,
                           bool mustHitOne);
    void OldValues(RecordId id, std::vector<Value> &out) const;
    // INSERT of the record's non-null values (the columns left out take their defaults).
    void InsertRow(const RecordBuffer &buf);
    void AddBulkRow(const RecordBuffer &buf);
    // The key that orders a table last, so that every order is total (table mode).
    void FindTableKey();
    // Runs the statement of a view as the result; PlainView is the query as it is written.
    void OpenResult(SqlView view);
    SqlView PlainView() const;
    bool CanWrapQuery() const;
    std::vector<SqlColumn> Columns() const;
    // The record whose key values are key in the open result; kNoRecord when none.
    RecordId FindRecordByKey(const std::vector<Value> &key) const;

    SqlConnection *m_connection;
    std::weak_ptr<const int> m_connectionLife;
    std::string m_driverName;
    std::vector<std::string> m_sql;
    std::vector<Value> m_params;
    std::string m_table; // table mode
    bool m_requestLive = false;
    UpdateMode m_updateMode = UpdateMode::WhereAll;

    std::unique_ptr<SqlCursor> m_cursor;
    SqlView m_view;                    // what the open result does of the view
    std::vector<std::string> m_keySql; // table mode: the key columns (or row id) as SQL
    bool m_keyIsPrimary = false;       // m_keySql is the primary key (the fields m_keyFields)
    bool m_storageOrder = false;       // without an order, rows come by row id, not by key
    bool m_pushDown = true;
    bool m_live = false;
    TableInfo m_info;                    // of the table a live result changes
    std::vector<std::string> m_columnOf; // per field: the table column, "" when not writable
    std::vector<int> m_keyFields;        // field indexes of the key columns
    std::unordered_map<RecordId, std::vector<Value>> m_changed; // rows written or added
    std::unordered_set<RecordId> m_deleted;
    RecordId m_appended = 0;
    // Bookmarks by key: a bookmark numbers a key; the records found for keys since the
    // result was opened.
    mutable std::vector<std::vector<Value>> m_bookmarkKeys;
    mutable std::unordered_map<std::string, std::uint64_t> m_bookmarkOfKey;
    mutable std::unordered_map<std::uint64_t, RecordId> m_recordOfBookmark;

    std::unique_ptr<BulkInserter> m_bulk;   // while a bulk append runs
    std::vector<std::size_t> m_bulkFields;  // per bulk column: its field index
    std::vector<std::uint8_t> m_hasDefault; // per field: its column has a DEFAULT
    bool m_bulkAllFields = false;           // the bulk columns are all fields, in order
    std::vector<Value> m_bulkRow;
};

} // namespace vellum::engine
