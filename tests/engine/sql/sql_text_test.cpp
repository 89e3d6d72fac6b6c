// Quoting of names and values, the table name of a query and the rewriting of query clauses.
#include "engine/error.h"
#include "engine/sql/sql_text.h"

#include <gtest/gtest.h>

using namespace vellum::engine;

TEST(SqlText, QuotingKeepsHostileTextInsideOneToken)
{
    EXPECT_EQ(QuoteIdentifier("name"), "\"name\"");
    EXPECT_EQ(QuoteIdentifier("a\"; DROP TABLE t; --"), "\"a\"\"; DROP TABLE t; --\"");
    EXPECT_EQ(QuoteQualifiedName("people.NAME"), "\"people\".\"NAME\"");
    EXPECT_EQ(QuoteString("O'Brien'); DELETE FROM t; --"), "'O''Brien''); DELETE FROM t; --'");
    EXPECT_THROW(QuoteIdentifier(""), Error);
    EXPECT_THROW(QuoteString(std::string("a\0b", 3)), Error);
}

TEST(SqlText, QuoteValueByKind)
{
    EXPECT_EQ(QuoteValue(Value()), "NULL");
    EXPECT_EQ(QuoteValue(Value::Int(-42)), "-42");
    EXPECT_EQ(QuoteValue(Value::Bool(true)), "1");
    EXPECT_EQ(QuoteValue(Value::Bool(false), true), "FALSE");
    EXPECT_EQ(QuoteValue(Value::Str("it's")), "'it''s'");
    EXPECT_EQ(QuoteValue(Value::Date(36526)), "'2000-01-01'");
}

TEST(SqlText, TableNameFromSQL)
{
    struct Case {
        std::vector<std::string> lines;
        std::string table;
    };
    const Case cases[] = {
        {{"select *", "FROM customers where id = 1"}, "customers"},
        {{"SELECT a FROM", "   orders", "ORDER BY a"}, "orders"},
        {{"select * from \"my table\" t"}, "\"my table\""},
        {{"select 1"}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TableNameFromSQL(c.lines), c.table) << c.lines[0];
    EXPECT_EQ(UnquoteIdentifier("\"my \"\"big\"\" table\""), "my \"big\" table");
}

TEST(SqlText, ClausesSplitRewriteAndJoin)
{
    SqlClauses c =
        SqlClauses::Split({"-- dropped", "SELECT a,", "  b", "FROM t", "order by a", "GROUP BY b"});
    EXPECT_EQ(c.select, (std::vector<std::string>{"SELECT a,", "  b"}));
    EXPECT_TRUE(c.where.empty());
    c.AddCondition(ColumnRangeCondition("AMOUNT", "10", "20"));
    c.AddCondition(ColumnPrefixCondition("t.NAME", "50%_o'k"));
    c.SetOrderBy("\"b\"");
    EXPECT_EQ(c.Join(),
              (std::vector<std::string>{"SELECT a,", "  b", "FROM t",
                                        "WHERE (\"AMOUNT\">='10' and \"AMOUNT\"<='20')",
                                        "   and (\"t\".\"NAME\" LIKE '50\\%\\_o''k%' ESCAPE '\\')",
                                        "GROUP BY b", "ORDER BY \"b\""}));
}
