// engine::SqliteStatementCache: prepared statements of finished cursors of one connection,
// kept for the next cursor of the same text. The windows of a table read one after another
// run one statement with other parameters: each would otherwise be parsed and planned again.
// A change of the database's schema (by this connection or another) drops what is kept, so
// that a statement's columns are those of the tables as they are.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vellum::engine {

class SqliteStatementCache {
public:
    explicit SqliteStatementCache(sqlite3 *db) : m_db(db) {}
    SqliteStatementCache(const SqliteStatementCache &) = delete;
    SqliteStatementCache &operator=(const SqliteStatementCache &) = delete;
    ~SqliteStatementCache() { Close(); }

    // A kept statement of the text (reset, no parameters bound), or nullptr; the caller owns it.
    // Before anything is prepared or taken, a schema changed by another connection is read in:
    // the statements planned for the old one are dropped.
    sqlite3_stmt *Take(const std::string &sql);
    // Counts the clears: a statement taken or prepared before the last one is not kept.
    std::size_t Generation() const { return m_generation; }
    // Keeps a statement the caller is done with (taken or prepared at generation), or
    // finalizes it when the cache was cleared since or is closed.
    void Give(std::string sql, sqlite3_stmt *stmt, std::size_t generation);
    // Finalizes every kept statement (the schema may change).
    void Clear();
    // The connection is closing: every statement kept or given later is finalized.
    void Close();

    static constexpr std::size_t kMaxStatements = 8;

private:
    // The database's schema version, -1 when it cannot be read.
    long long SchemaVersion();

    sqlite3 *m_db;
    sqlite3_stmt *m_version = nullptr; // PRAGMA schema_version
    long long m_seenVersion = -1;      // the schema the connection last planned for
    std::vector<std::pair<std::string, sqlite3_stmt *>> m_kept; // oldest first
    std::size_t m_generation = 0;
    bool m_closed = false;
};

} // namespace vellum::engine
