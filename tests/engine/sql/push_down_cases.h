// The view cases that the SQL push-down tests run on every database: tables with a single,
// a composite and no primary key, the same views (orders, filters, ranges) opened with
// push-down on and off, and the rows, counts and random reads of the two compared.
#pragma once

#include "engine/sql/query_dataset.h"

#include <memory>
#include <string>
#include <vector>

namespace vellum::engine::test {

struct ViewCase {
    const char *order; // "name,-amount": fields, "-" descending
    const char *filter;
    bool caseInsensitive;
    std::vector<Value> low, high;
};

// The cases of every table (all tables have the columns id, part, name, amount, flag).
const std::vector<ViewCase> &ViewCases();

// A table of the cases: its name and its PRIMARY KEY columns ("" for none).
struct CaseTable {
    const char *name;
    const char *primaryKey;
};
const std::vector<CaseTable> &CaseTables();

// Creates the table and fills it with rows: texts of mixed case, nulls, '_' and '%',
// non-ASCII letters, numbers with nulls, ids with gaps.
void CreateCaseTable(SqlConnection &db, const CaseTable &table);

// The table with the case's view, its order, filter and range done in the database or not.
std::unique_ptr<QueryDataset> OpenView(SqlConnection &db, const std::string &table,
                                       const ViewCase &c, bool pushDown);

// The current record as text; every row of the view as text, walked with the cursor.
std::string CurrentRow(const Dataset &d);
std::vector<std::string> Walk(Dataset &d);

// Every case: the view done in the database gives the rows, the count and the random reads
// (ValueAt of every row) of the view done on the client.
void ExpectViewsAgree(SqlConnection &db, const std::string &table);

// Far rows read out of order equal the rows of a plain ordered query, and those of ordered
// views the rows of the view done on the client, with sparse ids and then with dense ones
// (the table is emptied and refilled).
void ExpectFarRows(SqlConnection &db, const CaseTable &table);

// A bookmark names its record after a refresh that finds rows inserted before it (a table
// with a primary key).
void ExpectBookmarksSurviveRefresh(SqlConnection &db, const std::string &table);

} // namespace vellum::engine::test
