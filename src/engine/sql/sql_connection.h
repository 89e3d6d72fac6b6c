// engine::SqlConnection: one connection to an SQL database (SQLite file, PostgreSQL server or
// a folder of table files through local SQL) with statements, result cursors, transactions,
// table descriptions and bulk inserts. Datasets over it are QueryDataset (query_dataset.h).
#pragma once

#include "engine/alias_store.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

class QueryDataset;

// Error codes of connections and statements.
inline constexpr int kErrConnect = 101; // cannot connect (wrong login, no server); the message
                                        // is the server's
inline constexpr int kErrSql = 102;     // a statement failed; the message is the database's
inline constexpr int kErrRecordChanged = 103; // a live update found no row (or several)

// How a live result finds the row it changes: by all its original values, by the key and the
// changed columns' original values, or by the key alone.
enum class UpdateMode : std::uint8_t { WhereAll = 0, WhereChanged = 1, WhereKeyOnly = 2 };

// The columns, key and indexes of a table.
struct TableInfo {
    std::string name;
    std::vector<FieldDef> columns;
    std::vector<std::string> primaryKey;     // column names in key order
    std::vector<IndexDef> indexes;           // with primary and unique flags
    std::vector<std::string> defaultColumns; // columns declared with a DEFAULT value
};

// A result set with random access by row number from 0. Rows are fetched on demand in blocks
// and the blocks cached, so a grid can show any row without reading the whole result.
class SqlCursor {
public:
    virtual ~SqlCursor() = default;
    virtual const std::vector<FieldDef> &Fields() const = 0;
    virtual std::int64_t RowCount() = 0;
    // Fills out (one value per field) with row; throws engine::Error for a row out of range.
    virtual void ReadRow(std::int64_t row, std::vector<Value> &out) = 0;
    // Reads row when the result has it (false beyond its end) without counting the result.
    virtual bool TryReadRow(std::int64_t row, std::vector<Value> &out)
    {
        if (row < 0 || row >= RowCount())
            return false;
        ReadRow(row, out);
        return true;
    }
    // Reads row on a forward walk that wants only some rows (every 256th of an order's
    // sample): a cursor that can steps over the rows before it without reading their values.
    // Rows asked for must grow; false beyond the end. Only the first columns are read.
    static constexpr std::size_t kAllColumns = static_cast<std::size_t>(-1);
    virtual bool TryReadSparse(std::int64_t row, std::vector<Value> &out,
                               std::size_t columns = kAllColumns)
    {
        if (!TryReadRow(row, out))
            return false;
        if (out.size() > columns)
            out.resize(columns);
        return true;
    }
    // A forward walk through the whole result (Dataset::BeginSequentialRead): a cursor that
    // reads in windows may keep one statement stepping from window to window instead of
    // starting one per window. Every call closes a statement kept open so far (before a
    // write through the same connection).
    virtual void SetStreaming(bool /*on*/) {}
    // How to count the rows where the caller can count more cheaply (a COUNT(*) of the table
    // without the ORDER BY of the statement): RowCount asks it once, when first needed.
    void SetRowCounter(std::function<std::int64_t()> counter) { m_counter = std::move(counter); }

protected:
    // The count of SetRowCounter, or -1 when none was set.
    std::int64_t CountByCounter() { return m_counter ? m_counter() : -1; }

private:
    std::function<std::int64_t()> m_counter;
};

// Fast insertion of many rows into one table: a prepared INSERT inside one transaction.
// Finish commits; destroying an unfinished inserter rolls the rows back. Started inside an
// open transaction (where the driver allows it), the rows go in under a savepoint of it:
// Finish releases the savepoint and leaves the commit to the transaction's owner.
class BulkInserter {
public:
    virtual ~BulkInserter() = default;
    // Values in the order of the columns given when the inserter was made.
    virtual void Add(const std::vector<Value> &row) = 0;
    virtual void Finish() = 0;
    virtual std::int64_t Count() const = 0;
};

class SqlConnection {
public:
    explicit SqlConnection(Alias alias);
    virtual ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    // The alias's name names the connection.
    const std::string &Name() const { return m_alias.name; }
    const Alias &GetAlias() const { return m_alias; }
    virtual std::string DriverName() const = 0; // "SQLITE", "POSTGRESQL", "STANDARD"

    // Parameters such as "USER NAME" and "PASSWORD" (names ignoring case); they take effect at
    // the next Connect. The alias's own parameters are the defaults.
    void SetParam(std::string_view name, std::string value);
    std::string Param(std::string_view name) const;

    // Throws engine::Error (kErrConnect) with the server's message when the connection cannot
    // be made (a wrong login: the caller asks again and retries).
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;

    // Table names; systemTables adds the database's own catalogue tables where it has them.
    // File tables are named with their extensions.
    virtual std::vector<std::string> TableNames(bool systemTables = false) = 0;
    // Throws engine::Error when there is no such table.
    virtual TableInfo DescribeTable(const std::string &table) = 0;

    // Runs a statement with positional parameters (? in SQLite and local SQL, $1.. in
    // PostgreSQL); returns the number of rows changed (0 for statements that change none).
    virtual std::int64_t Execute(const std::string &sql, const std::vector<Value> &params = {}) = 0;
    // Opens a result set of a statement that returns rows.
    virtual std::unique_ptr<SqlCursor> OpenCursor(const std::string &sql,
                                                  const std::vector<Value> &params = {}) = 0;

    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;

    // A prepared INSERT into table for the columns, in one transaction.
    virtual std::unique_ptr<BulkInserter>
    BeginBulkInsert(const std::string &table, const std::vector<std::string> &columns) = 0;
    // Whether BulkInserter::Add runs each row at once, so that a row the database refuses
    // fails in its own Add and the rows before and after it stay (a prepared INSERT), rather
    // than failing the whole stream at Finish (COPY).
    virtual bool BulkInsertChecksEachRow() const { return false; }

    // The rowid that the last INSERT gave (SQLite), -1 when the driver has none.
    virtual std::int64_t LastInsertRowId() const { return -1; }

    // The parameter placeholder for parameter n (from 1): "?" or "$n".
    virtual std::string Placeholder(int n) const;
    // A table name as SQL text (quoted; PostgreSQL quotes "schema.table" as two names).
    virtual std::string QuoteTableName(const std::string &table) const;
    // Literal form of Booleans: TRUE/FALSE in PostgreSQL, 1/0 elsewhere.
    virtual bool PostgresDialect() const { return false; }

    // Opens a table as a dataset (live when it has a key or can be matched by all columns,
    // with its indexes). The dataset refers to this connection, which must outlive it.
    std::unique_ptr<QueryDataset> OpenTable(const std::string &table);
    // A query dataset over this connection with the SQL text set, not yet opened.
    std::unique_ptr<QueryDataset> NewQuery(const std::string &sql);

    // Expires when the connection object is destroyed, so that datasets over it fail with a
    // clear error instead of using a freed connection.
    std::weak_ptr<const int> LifeToken() const { return m_life; }

private:
    std::shared_ptr<const int> m_life = std::make_shared<const int>(0);
    Alias m_alias;
    std::vector<std::pair<std::string, std::string>> m_params;
};

// The first value of the first row of a statement (null when it gives no row).
Value QueryScalar(SqlConnection &connection, const std::string &sql,
                  const std::vector<Value> &params = {});

// Makes the connection for an alias (not yet connected); throws for an unknown driver.
std::unique_ptr<SqlConnection> MakeConnection(const Alias &alias);

} // namespace vellum::engine
