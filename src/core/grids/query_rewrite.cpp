// Rewriting of a query's SQL lines for the search grid's filters and orders.
#include "core/grids/query_rewrite.h"

namespace vellum::core {

namespace {

std::vector<std::string> WithoutTrailingEnd(std::vector<std::string> lines)
{
    while (!lines.empty()) {
        const std::string trimmed = engine::StatementWithoutEnd(lines.back());
        if (!trimmed.empty()) {
            lines.back() = trimmed;
            break;
        }
        lines.pop_back();
    }
    return lines;
}

std::string LastPart(const std::string &origin)
{
    const std::size_t dot = origin.rfind('.');
    return dot == std::string::npos ? origin : origin.substr(dot + 1);
}

} // namespace

QueryRewrite::QueryRewrite(const std::vector<std::string> &lines)
    : m_lines(WithoutTrailingEnd(lines))
{
    if (engine::IsClausePerLineQuery(m_lines))
        m_clauses = engine::SqlClauses::Split(m_lines);
    else
        Wrap();
}

void QueryRewrite::Wrap()
{
    std::vector<std::string> wrapped{"SELECT *", "FROM ("};
    const std::vector<std::string> inner = m_wrapped ? m_clauses.Join() : m_lines;
    wrapped.insert(wrapped.end(), inner.begin(), inner.end());
    wrapped.push_back(") vellum_q");
    m_clauses = engine::SqlClauses::Split(wrapped);
    m_wrapped = true;
}

bool QueryRewrite::ReadsSubSelect() const
{
    if (m_clauses.from.empty())
        return false;
    std::string first = m_clauses.from.front().substr(4); // after "FROM"
    first.erase(0, first.find_first_not_of(" \t"));
    return !first.empty() && first.front() == '(';
}

bool QueryRewrite::ReadsOneTable() const
{
    // A comma or a JOIN outside parentheses names a second table.
    const engine::SqlLineScan scan = engine::SqlLineScan::Of(m_clauses.from);
    for (const auto &w : scan.topWords)
        if (w.upper == "JOIN")
            return false;
    for (const std::string &line : m_clauses.from)
        if (line.find(',') != std::string::npos)
            return false;
    return !m_clauses.from.empty();
}

std::string QueryRewrite::PrepareColumn(const QueryColumn &column)
{
    if (!ReadsSubSelect()) {
        // The source column names the field in WHERE and ORDER BY of a one-table query; a
        // computed or renamed column, or a join, is reached through a sub-select instead.
        const std::string source = LastPart(column.origin);
        if (ReadsOneTable() && !source.empty() && source == column.fieldName)
            return engine::QuoteIdentifier(source);
        Wrap();
    }
    return engine::QuoteIdentifier(column.fieldName);
}

void QueryRewrite::AddPrefixFilter(const QueryColumn &column, const std::string &value)
{
    const std::string col = PrepareColumn(column);
    m_clauses.AddCondition(engine::ColumnPrefixCondition(col, value, !column.text));
}

void QueryRewrite::AddRangeFilter(const QueryColumn &column, const std::string &low,
                                  const std::string &high)
{
    const std::string col = PrepareColumn(column);
    m_clauses.AddCondition(engine::ColumnRangeCondition(col, low, high));
}

void QueryRewrite::SetOrderBy(const std::string &items)
{
    m_clauses.SetOrderBy(items);
}

std::string QueryRewrite::OrderByLine() const
{
    return m_clauses.orderBy.empty() ? std::string() : m_clauses.orderBy.front();
}

} // namespace vellum::core
