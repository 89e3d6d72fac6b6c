// The ORDER BY and WHERE that let the database do a dataset's view (order, filter, range),
// with values bound as parameters, and which parts of the view they do.
#pragma once

#include "engine/record_dataset.h"
#include "engine/sql/sql_compare.h"

#include <string>
#include <vector>

namespace vellum::engine {

class SqlConnection;

struct SqlView {
    std::string where;             // a condition, empty for none
    std::string orderBy;           // order terms without "ORDER BY", empty for none
    std::vector<OrderField> order; // the fields of orderBy
    std::vector<Value> params;
    ViewPushDown done;
};

// columns: the result's fields in order. pushOrder false leaves the order to the client.
// leadingParams: the parameters that come before the view's in the statement (a wrapped
// query's own); the view's params start with them.
SqlView ViewToSql(const ViewRequest &request, const std::vector<SqlColumn> &columns, bool pushOrder,
                  const SqlConnection &connection, std::vector<Value> leadingParams = {});

// The condition "comes before this row" (or "is this row or comes before it" when
// includeRow) in an order followed by a unique, never-null key (so that a COUNT(*) of it gives
// the row's position): row holds the row's values by column, keyColumns the key as SQL and key
// its values.
std::string RowsBefore(const std::vector<OrderField> &order, const std::vector<SqlColumn> &columns,
                       const std::vector<Value> &row, const std::vector<std::string> &keyColumns,
                       const std::vector<Value> &key, const SqlConnection &connection,
                       std::vector<Value> &params, bool includeRow = false);

// The condition "is this row or comes after it" (or only "comes after it" when afterRow), the
// rows not before (or at) the row, led by a bound on the first order field that an index on it
// can seek to. When the first order field is descending and the row's value not null, the rows
// whose value is null (they come last) are left out: FollowingNulls reads them. Arguments as
// RowsBefore's.
std::string RowsFrom(const std::vector<OrderField> &order, const std::vector<SqlColumn> &columns,
                     const std::vector<Value> &row, const std::vector<std::string> &keyColumns,
                     const std::vector<Value> &key, const SqlConnection &connection,
                     std::vector<Value> &params, bool afterRow);
// The condition of the rows that RowsFrom leaves out (empty when it leaves none out).
std::string FollowingNulls(const std::vector<OrderField> &order,
                           const std::vector<SqlColumn> &columns, const std::vector<Value> &row);

} // namespace vellum::engine
