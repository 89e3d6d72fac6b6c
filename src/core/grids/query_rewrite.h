// The search grid's rewriting of a query's SQL: a filter condition or an order on one of the
// result's columns. A query written one clause per line is rewritten by its lines; any other
// query (one line, UNION, LIMIT, WITH ...) is first wrapped as a sub-select,
//   SELECT *
//   FROM (
//   <the query>
//   ) vellum_q
// so that the condition and the order can stand outside it on lines of their own.
#pragma once

#include "engine/sql/sql_text.h"

#include <string>
#include <vector>

namespace vellum::core {

// A result column as the grid knows it.
struct QueryColumn {
    std::string fieldName;
    std::string origin; // "table.column" (or longer) when the driver knows the source
    bool text = true;   // a text column (a prefix filter needs no cast)
};

class QueryRewrite {
public:
    explicit QueryRewrite(const std::vector<std::string> &lines);

    // The column as the rewritten query names it, quoted: the source column for a query of one
    // plain table (the names a WHERE clause sees), the result column when the query reads a
    // sub-select; any other query is wrapped first.
    std::string PrepareColumn(const QueryColumn &column);
    // A filter: the value as a prefix of the column's text, or low-high as a range.
    void AddPrefixFilter(const QueryColumn &column, const std::string &value);
    void AddRangeFilter(const QueryColumn &column, const std::string &low, const std::string &high);
    // Replaces the order by "ORDER BY items" (items already in SQL, e.g. "\"a\" ASC").
    void SetOrderBy(const std::string &items);
    // The first ORDER BY line ("" when the query has none).
    std::string OrderByLine() const;

    std::vector<std::string> Lines() const { return m_clauses.Join(); }
    bool Wrapped() const { return m_wrapped; }

private:
    void Wrap();
    bool ReadsSubSelect() const;
    bool ReadsOneTable() const;

    std::vector<std::string> m_lines;
    engine::SqlClauses m_clauses;
    bool m_wrapped = false;
};

} // namespace vellum::core
