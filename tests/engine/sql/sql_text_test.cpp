// Quoting of names and values, the table name of a query and the rewriting of query clauses.
#include "engine/error.h"
#include "engine/sql/sql_text.h"

#include <gtest/gtest.h>

using namespace vellum::engine;

// Double quotes inside a name and single quotes inside a string are doubled, so the injected text
// stays inside one quoted token. An empty name and an embedded NUL throw Error.
TEST(SqlText, QuotingKeepsHostileTextInsideOneToken)
{
    EXPECT_EQ(QuoteIdentifier("name"), "\"name\"");
    EXPECT_EQ(QuoteIdentifier("a\"; DROP TABLE t; --"), "\"a\"\"; DROP TABLE t; --\"");
    // Each dotted part is quoted on its own, with its case kept.
    EXPECT_EQ(QuoteQualifiedName("people.NAME"), "\"people\".\"NAME\"");
    EXPECT_EQ(QuoteString("O'Brien'); DELETE FROM t; --"), "'O''Brien''); DELETE FROM t; --'");
    EXPECT_THROW(QuoteIdentifier(""), Error);
    // The length argument keeps the NUL; the literal alone would end at it.
    EXPECT_THROW(QuoteString(std::string("a\0b", 3)), Error);
}

TEST(SqlText, QuoteValueByKind)
{
    EXPECT_EQ(QuoteValue(Value()), "NULL");
    EXPECT_EQ(QuoteValue(Value::Int(-42)), "-42");
    // A boolean gives "1" by default and FALSE when the second argument is true.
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
    // The name after FROM is found even on a later line. A quoted name stays quoted and its alias
    // is dropped. A query without FROM gives "".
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
    // The comment line is dropped. The lowercase "order by" is recognized and replaced. Join puts
    // WHERE after FROM, with each added condition after "   and", and puts ORDER BY after GROUP
    // BY. The prefix condition escapes '%' and '_' with a backslash, doubles the quote and appends
    // '%'.
    SqlClauses c =
        SqlClauses::Split({"-- dropped", "SELECT a,", "  b", "FROM t", "order by a", "GROUP BY b"});
    EXPECT_EQ(c.select, (std::vector<std::string>{"SELECT a,", "  b"}));
    EXPECT_TRUE(c.where.empty());
    c.AddCondition(ColumnRangeCondition(QuoteIdentifier("AMOUNT"), "10", "20"));
    c.AddCondition(ColumnPrefixCondition(QuoteQualifiedName("t.NAME"), "50%_o'k"));
    c.SetOrderBy("\"b\"");
    EXPECT_EQ(c.Join(),
              (std::vector<std::string>{"SELECT a,", "  b", "FROM t",
                                        "WHERE (\"AMOUNT\">='10' and \"AMOUNT\"<='20')",
                                        "   and (\"t\".\"NAME\" LIKE '50\\%\\_o''k%' ESCAPE '\\')",
                                        "GROUP BY b", "ORDER BY \"b\""}));
}

TEST(SqlText, LinesInsideParenthesesLiteralsAndCommentsStayInTheirClause)
{
    // Lines inside an open parenthesis, an unclosed string or a block comment stay in the clause
    // they began in. The subquery's FROM and WHERE make select three lines.
    const SqlClauses c = SqlClauses::Split(
        {"SELECT a, (SELECT max(x)", "FROM u", "WHERE u.k = t.k) m", "FROM t", "WHERE a = 'two",
         "WHERE lines'", "/* a", "ORDER BY nothing */", "ORDER BY a"});
    EXPECT_EQ(c.select.size(), 3U);
    EXPECT_EQ(c.from, (std::vector<std::string>{"FROM t"}));
    EXPECT_EQ(c.where, (std::vector<std::string>{"WHERE a = 'two", "WHERE lines'", "/* a",
                                                 "ORDER BY nothing */"}));
    EXPECT_EQ(c.orderBy, (std::vector<std::string>{"ORDER BY a"}));
}

TEST(SqlText, ClausePerLineQueries)
{
    const struct {
        std::vector<std::string> lines;
        bool clausePerLine;
    } cases[] = {
        {{"SELECT *", "FROM t", "WHERE a > 1", "ORDER BY a"}, true},
        {{"select a,", "  b", "from t", "group by a, b", "having count(*) > 1"}, true},
        {{"SELECT * FROM t WHERE a = 1"}, false},
        {{"SELECT *", "FROM t WHERE a = 1"}, false},
        {{"SELECT a", "FROM t", "LIMIT 10"}, false},
        {{"SELECT a FROM t", "UNION", "SELECT b FROM u"}, false},
        {{"WITH q AS (SELECT 1 AS a)", "SELECT a", "FROM q"}, false},
        {{"SELECT *", "FROM (SELECT * FROM t WHERE a = 1) q", "WHERE b = 2"}, true},
        {{"SELECT 'from where' AS x", "FROM t -- order by", "WHERE \"order\" = 1"}, true},
        {{"SELECT *", "FROM t;", "SELECT 2"}, false},
        {{"  SELECT *", "FROM t"}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsClausePerLineQuery(c.lines), c.clausePerLine) << c.lines.front();
}
