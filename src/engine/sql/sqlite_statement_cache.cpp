// Prepared statements kept between cursors of the same text.
#include "engine/sql/sqlite_statement_cache.h"

#include <sqlite3.h>

namespace vellum::engine {

long long SqliteStatementCache::SchemaVersion()
{
    if (m_version == nullptr &&
        sqlite3_prepare_v2(m_db, "PRAGMA schema_version", -1, &m_version, nullptr) != SQLITE_OK)
        return -1;
    const long long version =
        sqlite3_step(m_version) == SQLITE_ROW ? sqlite3_column_int64(m_version, 0) : -1;
    sqlite3_reset(m_version);
    return version;
}

sqlite3_stmt *SqliteStatementCache::Take(const std::string &sql)
{
    const long long version = SchemaVersion();
    if (version != m_seenVersion || version < 0) {
        Clear();
        // Stepping a statement that reads the schema table makes the connection read the new
        // schema in: statements prepared from now on see the tables as they are.
        sqlite3_stmt *probe = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master", -1, &probe, nullptr) ==
            SQLITE_OK)
            sqlite3_step(probe);
        sqlite3_finalize(probe);
        m_seenVersion = version;
        return nullptr;
    }
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
        if (it->first == sql) {
            sqlite3_stmt *stmt = it->second;
            m_kept.erase(it);
            return stmt;
        }
    return nullptr;
}

void SqliteStatementCache::Give(std::string sql, sqlite3_stmt *stmt, std::size_t generation)
{
    if (stmt == nullptr)
        return;
    if (m_closed || generation != m_generation) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (m_kept.size() == kMaxStatements) {
        sqlite3_finalize(m_kept.front().second);
        m_kept.erase(m_kept.begin());
    }
    m_kept.emplace_back(std::move(sql), stmt);
}

void SqliteStatementCache::Clear()
{
    for (auto &kept : m_kept)
        sqlite3_finalize(kept.second);
    m_kept.clear();
    ++m_generation;
}

void SqliteStatementCache::Close()
{
    Clear();
    sqlite3_finalize(m_version);
    m_version = nullptr;
    m_closed = true;
}

} // namespace vellum::engine
