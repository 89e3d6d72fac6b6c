// engine::PostgresConnection: the PostgreSQL driver through libpq. Results are read through
// server-side scrollable cursors in blocks, bulk inserts use COPY.
#pragma once

#include "engine/sql/sql_connection.h"

#include <memory>

namespace vellum::engine {

struct PgHandle; // the libpq connection, shared with open cursors

// The field of a PostgreSQL column type (type OID and type modifier).
FieldDef PostgresFieldDef(const std::string &name, unsigned int typeOid, int typeMod);

class PostgresConnection : public SqlConnection {
public:
    // Parameters: SERVER NAME (host or socket folder), PORT, DATABASE NAME, USER NAME, PASSWORD.
    explicit PostgresConnection(Alias alias);
    ~PostgresConnection() override;

    std::string DriverName() const override { return "POSTGRESQL"; }
    void Connect() override;
    void Disconnect() override;
    bool Connected() const override;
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
    std::string Placeholder(int n) const override { return "$" + std::to_string(n); }
    std::string QuoteTableName(const std::string &table) const override;
    bool PostgresDialect() const override { return true; }

private:
    std::shared_ptr<PgHandle> m_handle;
    int m_cursorSerial = 0;
};

} // namespace vellum::engine
