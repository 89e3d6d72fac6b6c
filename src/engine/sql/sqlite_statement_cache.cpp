// Prepared statements kept between cursors of the same text.
#include "engine/sql/sqlite_statement_cache.h"

#include <sqlite3.h>

namespace vellum::engine {

// Searches the kept statements in a straight line; there are never more than kMaxStatements of
// them. The match is removed, so the caller alone owns the statement until it gives it back.
sqlite3_stmt *SqliteStatementCache::Take(const std::string &sql)
{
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
    // A statement taken or prepared before the last Clear may belong to a schema that has since
    // changed, so it is finalized instead of kept. After Close, every statement given back is
    // finalized.
    if (m_closed || generation != m_generation) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // When the cache is full, the oldest statement (the front one) is finalized to make room.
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
    m_closed = true;
}

} // namespace vellum::engine
