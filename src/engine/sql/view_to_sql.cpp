// A dataset's order, filter and range as SQL clauses.
#include "engine/sql/view_to_sql.h"

#include "engine/error.h"
#include "engine/sql/filter_to_sql.h"
#include "engine/sql/sql_connection.h"
#include "engine/unicode.h"

namespace vellum::engine {

namespace {

// Names match ignoring case, and the first match wins. A null result makes OrderTerms and
// RangeTerms give up pushing their part to SQL. It makes RowsBefore, RowsFrom and FollowingNulls
// throw.
const SqlColumn *FindColumn(const std::vector<SqlColumn> &columns, const std::string &name)
{
    for (const SqlColumn &c : columns)
        if (EqualsNoCase(c.name, name))
            return &c;
    return nullptr;
}

// ORDER BY terms in the client's order: texts by bytes or folded, nulls first ascending.
bool OrderTerms(const std::vector<OrderField> &order, const std::vector<SqlColumn> &columns,
                const SqlConnection &connection, std::string &out)
{
    // The order is all or nothing. One field that is missing, not comparable, or case-insensitive
    // where the connection can't fold in ORDER BY returns false. ViewToSql then clears the partial
    // text.
    for (const OrderField &of : order) {
        const SqlColumn *column = FindColumn(columns, of.name);
        if (!column)
            return false;
        const SqlCompareKind kind = CompareKindOf(*column, connection);
        const bool ci = of.caseInsensitive && kind == SqlCompareKind::Text;
        if (kind == SqlCompareKind::None || (ci && !NoCaseOrderInSql(connection)))
            return false;
        out += (out.empty() ? "" : ", ") + ColumnOperand(*column, ci, connection);
        if (of.descending)
            out += " DESC";
        // Only the Postgres dialect gets explicit NULLS clauses. They keep nulls first ascending
        // and last descending, as on the client.
        if (connection.PostgresDialect())
            out += of.descending ? " NULLS LAST" : " NULLS FIRST";
    }
    return true;
}

// Each leading order field within its bounds (low and high are in the order's direction; a
// null sorts first, so a null bound lets through only nulls as the upper end).
bool RangeTerms(const ViewRequest &request, const std::vector<SqlColumn> &columns,
                const SqlConnection &connection, std::vector<std::string> &terms,
                std::vector<Value> &params)
{
    // A bound list longer than the order has no field for its extra bounds, so the whole range is
    // left to the client.
    const std::size_t n = std::max(request.rangeLow.size(), request.rangeHigh.size());
    if (n > request.order.size())
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const OrderField &of = request.order[i];
        const SqlColumn *column = FindColumn(columns, of.name);
        if (!column)
            return false;
        const SqlCompareKind kind = CompareKindOf(*column, connection);
        const bool ci = of.caseInsensitive && kind == SqlCompareKind::Text;
        for (int end = 0; end < 2; ++end) {
            const std::vector<Value> &bounds = end == 0 ? request.rangeLow : request.rangeHigh;
            if (i >= bounds.size())
                continue;
            const Value &bound = bounds[i];
            // In value terms: the lower end of an ascending field, the upper of a descending.
            const bool lower = (end == 0) != of.descending;
            // A null lower end lets every row through, since nulls sort first, so it adds no term.
            // A null upper end lets through only nulls.
            if (bound.IsNull()) {
                if (!lower)
                    terms.push_back(NullTest(*column, true));
                continue;
            }
            // A bound of the wrong kind, or one that can't be compared case-insensitively in SQL,
            // gives up the whole range. ViewToSql then drops the terms and params added so far.
            if (!ValueFitsKind(bound, kind) || (ci && !NoCaseCompareInSql(bound, connection)))
                return false;
            // The flag !lower is set only for an upper end. That is the side where nulls fall
            // inside the range, because they sort first.
            terms.push_back(NullSafeCompare(*column, lower ? ">=" : "<=", bound, ci, !lower,
                                            connection, params));
        }
    }
    return true;
}

} // namespace

// Each part of the view (order, filter, range) is reported in done. A part not done is left to the
// client. The filter's params come before the range's, in the order of the WHERE text.
SqlView ViewToSql(const ViewRequest &request, const std::vector<SqlColumn> &columns, bool pushOrder,
                  const SqlConnection &connection, std::vector<Value> leadingParams)
{
    SqlView view;
    // The wrapped query's own params come first, so the view's placeholders are numbered after
    // them.
    view.params = std::move(leadingParams);
    if (pushOrder && !request.order.empty()) {
        view.done.ordered = OrderTerms(request.order, columns, connection, view.orderBy);
        if (view.done.ordered)
            view.order = request.order;
        else
            view.orderBy.clear();
    }
    std::vector<std::string> terms;
    if (!request.filterText.empty()) {
        // The filter is parsed against the result's columns, so its field names resolve to the
        // same names that FilterToSql maps to SQL.
        std::vector<FilterField> fields;
        for (const SqlColumn &c : columns)
            fields.push_back(FilterField{c.name, c.type});
        const auto filter =
            FilterExpression::Parse(request.filterText, fields, request.filterOptions);
        SqlFilter sql = FilterToSql(*filter, columns, connection, view.params);
        // A condition may be kept even when sql.complete is false. done.filtered then tells the
        // client it must still filter the rows.
        if (!sql.condition.empty())
            terms.push_back(std::move(sql.condition));
        view.done.filtered = sql.complete;
    }
    if (!request.rangeLow.empty() || !request.rangeHigh.empty()) {
        // These marks let a failed range be taken back without touching the filter's term and
        // params added before it.
        const std::size_t mark = terms.size(), paramMark = view.params.size();
        view.done.ranged = RangeTerms(request, columns, connection, terms, view.params);
        if (!view.done.ranged) {
            terms.resize(mark);
            view.params.resize(paramMark);
        }
    }
    for (const std::string &t : terms)
        view.where += (view.where.empty() ? "" : " AND ") + t;
    return view;
}

} // namespace vellum::engine

namespace vellum::engine {

std::string RowsBefore(const std::vector<OrderField> &order, const std::vector<SqlColumn> &columns,
                       const std::vector<Value> &row, const std::vector<std::string> &keyColumns,
                       const std::vector<Value> &key, const SqlConnection &connection,
                       std::vector<Value> &params, bool includeRow)
{
    // Before: equal on the terms before some term and before the row on that one. Nulls sort
    // first, as on the client. Each disjunct binds its own parameters, in the order of the text.
    struct Term {
        const SqlColumn *column = nullptr; // an order field, or
        std::string keySql;                // a key column
        const Value *value = nullptr;
        bool descending = false, caseInsensitive = false;
    };
    std::vector<Term> terms;
    // Each order term points at the row's value by the column's index in columns. So row must hold
    // one value per result column, in the same order.
    for (const OrderField &of : order) {
        const SqlColumn *column = FindColumn(columns, of.name);
        if (!column)
            throw Error(kErrGeneral, "No column " + of.name + " in the result");
        terms.push_back(Term{column,
                             {},
                             &row.at(static_cast<std::size_t>(column - columns.data())),
                             of.descending,
                             of.caseInsensitive});
    }
    // Key columns follow the order fields. They are compared ascending on plain placeholders,
    // since the key is never null.
    for (std::size_t i = 0; i < keyColumns.size(); ++i)
        terms.push_back(Term{nullptr, keyColumns[i], &key.at(i), false, false});
    auto compare = [&](const Term &t, bool equal) -> std::string {
        if (!t.column) {
            params.push_back(*t.value);
            return t.keySql + (equal ? " = " : " < ") +
                   connection.Placeholder(static_cast<int>(params.size()));
        }
        // With a null row value, no ascending row comes before it (empty text). In a descending
        // order the nulls come last, so every non-null row comes before.
        if (t.value->IsNull())
            return equal ? NullTest(*t.column, true)
                         : (t.descending ? NullTest(*t.column, false) : std::string());
        if (equal)
            return NullSafeCompare(*t.column, "=", *t.value, t.caseInsensitive, false, connection,
                                   params);
        // Rows before a non-null value are below it ascending and above it descending. Nulls pass
        // only ascending, where they sort first.
        return NullSafeCompare(*t.column, t.descending ? ">" : "<", *t.value, t.caseInsensitive,
                               !t.descending, connection, params);
    };
    std::string out;
    // Example: order A ascending with key ID gives "((A < a, nulls passing) OR (A = a AND ID <
    // id))". The equalities are rebuilt in each disjunct because each disjunct binds its own
    // parameters.
    for (std::size_t i = 0; i < terms.size(); ++i) {
        // The mark is taken before the equal terms are built. A skipped disjunct therefore drops
        // their parameters as well, keeping params in step with the placeholders in the text.
        const std::size_t mark = params.size();
        std::string disjunct;
        for (std::size_t j = 0; j < i; ++j)
            disjunct += compare(terms[j], true) + " AND ";
        const std::string before = compare(terms[i], false);
        if (before.empty()) {
            params.resize(mark); // nothing sorts before a null ascending
            continue;
        }
        out += (out.empty() ? "(" : " OR (") + disjunct + before + ")";
    }
    // With includeRow, the row itself is added: every term equal, the key included.
    if (includeRow) {
        std::string same;
        for (const Term &t : terms)
            same += (same.empty() ? "" : " AND ") + compare(t, true);
        out += (out.empty() ? "(" : " OR (") + same + ")";
    }
    // With no disjunct at all, the condition is "1 = 0", which is always false. Example: one
    // ascending order field, a null row value, no key, and includeRow false.
    return out.empty() ? "1 = 0" : "(" + out + ")";
}

std::string RowsFrom(const std::vector<OrderField> &order, const std::vector<SqlColumn> &columns,
                     const std::vector<Value> &row, const std::vector<std::string> &keyColumns,
                     const std::vector<Value> &key, const SqlConnection &connection,
                     std::vector<Value> &params, bool afterRow)
{
    // The first order field at or after the row's value, as one range that an index can seek
    // to: nulls sort first ascending (before the bound) and last descending, where they are
    // left out too (a database would have to merge two ranges and sort them).
    std::string lead;
    if (!order.empty()) {
        const OrderField &of = order.front();
        const SqlColumn *column = FindColumn(columns, of.name);
        if (!column)
            throw Error(kErrGeneral, "No column " + of.name + " in the result");
        const Value &value = row.at(static_cast<std::size_t>(column - columns.data()));
        // At or after a null value: ascending, every row qualifies (no bound). Descending, only
        // nulls qualify, since they come last.
        if (value.IsNull())
            lead = of.descending ? NullTest(*column, true) : std::string();
        else
            lead = NullSafeCompare(*column, of.descending ? "<=" : ">=", value, of.caseInsensitive,
                                   false, connection, params);
    }
    // The lead's params are pushed before RowsBefore's, matching the order of the text. With
    // afterRow, the row itself counts as before and is left out.
    const std::string notBefore =
        "NOT " + RowsBefore(order, columns, row, keyColumns, key, connection, params, afterRow);
    return lead.empty() ? notBefore : lead + " AND " + notBefore;
}

std::string FollowingNulls(const std::vector<OrderField> &order,
                           const std::vector<SqlColumn> &columns, const std::vector<Value> &row)
{
    // Rows are left out only when the first field is descending and the row's value is not null.
    // In every other case RowsFrom's bound already covers the nulls.
    if (order.empty() || !order.front().descending)
        return {};
    const SqlColumn *column = FindColumn(columns, order.front().name);
    if (!column)
        throw Error(kErrGeneral, "No column " + order.front().name + " in the result");
    if (row.at(static_cast<std::size_t>(column - columns.data())).IsNull())
        return {};
    return NullTest(*column, true);
}

} // namespace vellum::engine
