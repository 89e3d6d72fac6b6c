// engine::SqliteConnection: the SQLite driver (an SQLite database file through libsqlite3).
#pragma once

#include "engine/sql/sql_connection.h"

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace vellum::engine {

class SqliteStatementCache;

// The field type of an SQLite declared column type ("VARCHAR(20)" -> ftString of 20, ...).
FieldDef SqliteFieldDef(const std::string &name, const std::string &declaredType);

class SqliteConnection : public SqlConnection {
public:
    // The alias's DATABASE parameter names the file; a missing file is created at Connect.
    explicit SqliteConnection(Alias alias);
    ~SqliteConnection() override;

    std::string DriverName() const override { return "SQLITE"; }
    void Connect() override;
    void Disconnect() override;
    bool Connected() const override { return m_db != nullptr; }
    std::vector<std::string> TableNames(bool systemTables = false) override;
    TableInfo DescribeTable(const std::string &table) override;
    std::int64_t Execute(const std::string &sql, const std::vector<Value> &params = {}) override;
    std::unique_ptr<SqlCursor> OpenCursor(const std::string &sql,
                                          const std::vector<Value> &params = {}) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    std::unique_ptr<BulkInserter> BeginBulkInsert(const std::string &table,
                                                  const std::vector<std::string> &columns) override;
    bool BulkInsertChecksEachRow() const override { return true; }

    std::int64_t LastInsertRowId() const override;

    // The open database handle (for local SQL, which registers its modules on it).
    sqlite3 *Handle() const { return m_db; }

protected:
    // Opens the database; local SQL opens an in-memory one.
    virtual std::string DatabasePath() const;
    // Called after the database is open (local SQL registers its virtual table module).
    virtual void AfterConnect() {}
    // Called when a statement fails because a table is missing; true when the table was made
    // available and the statement should be tried again.
    virtual bool ResolveMissingTable(const std::string &) { return false; }
    // Called before a prepared statement of Execute runs; true when it was carried out here
    // (local SQL makes table files for CREATE TABLE).
    virtual bool InterceptStatement(sqlite3_stmt *, std::int64_t &) { return false; }
    // Prepares one statement of sql from offset; returns nullptr at the end of the text.
    sqlite3_stmt *Prepare(const std::string &sql, std::size_t &offset);
    [[noreturn]] void ThrowError(const std::string &context) const;

private:
    sqlite3 *m_db = nullptr;
    // Shared with the cursors, which give their statements back when they end.
    std::shared_ptr<SqliteStatementCache> m_statements;
};

// Binds the values to the statement's parameters 1..n; throws for a count mismatch.
void SqliteBindParams(sqlite3_stmt *stmt, const std::vector<Value> &params);

} // namespace vellum::engine
