// engine::SqliteStatementCache: prepared statements of finished cursors of one connection,
// kept for the next cursor of the same text. The windows of a table read one after another
// run one statement with other parameters: each would otherwise be parsed and planned again.
// A statement run by the connection itself (which may change the schema) drops what is kept;
// a kept statement finds a schema changed by another connection when it runs, as a new one
// does, and is planned again.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace vellum::engine {

class SqliteStatementCache {
public:
    SqliteStatementCache() = default;
    SqliteStatementCache(const SqliteStatementCache &) = delete;
    SqliteStatementCache &operator=(const SqliteStatementCache &) = delete;
    ~SqliteStatementCache() { Close(); }

    // A kept statement of the text (reset, no parameters bound), or nullptr; the caller owns it.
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
    std::vector<std::pair<std::string, sqlite3_stmt *>> m_kept; // oldest first
    std::size_t m_generation = 0;
    bool m_closed = false;
};

} // namespace vellum::engine
