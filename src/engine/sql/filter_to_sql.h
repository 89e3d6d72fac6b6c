// Translation of a parsed filter expression into an SQL condition with bound parameters:
// comparisons of fields with constants, IS [NOT] NULL, partial compares of texts ('abc*') and
// AND/OR/NOT. What does not translate (arithmetic, fields compared with fields, dates...) is
// left to the client: a top-level AND keeps its translated parts (a superset of the rows).
#pragma once

#include "engine/filter_expression.h"
#include "engine/sql/sql_compare.h"

#include <string>
#include <vector>

namespace vellum::engine {

class SqlConnection;

struct SqlFilter {
    std::string condition; // empty when nothing translated
    bool complete = false; // the condition is the whole filter
};

// columns: one per field index of the expression. Parameters are appended to params.
SqlFilter FilterToSql(const FilterExpression &filter, const std::vector<SqlColumn> &columns,
                      const SqlConnection &connection, std::vector<Value> &params);

} // namespace vellum::engine
