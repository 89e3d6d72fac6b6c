// SQL text helpers: quoting of identifiers and values, the table name of a query, and the
// clause rewriting that search grids apply to a query's lines.
#pragma once

#include "engine/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

// "name" with inner double quotes doubled: safe for any text as a table or column name.
// Throws engine::Error for a name with a NUL character or an empty name.
std::string QuoteIdentifier(std::string_view name);
// "table"."column": each "."-separated part quoted (the origin of a query's field).
std::string QuoteQualifiedName(std::string_view name);
// 'text' with inner single quotes doubled (standard SQL; PostgreSQL with its default
// standard_conforming_strings and SQLite read it alike). Throws for a NUL character.
std::string QuoteString(std::string_view text);
// A value as an SQL literal: NULL, numbers as digits, Booleans as 1/0 (SQLite) or TRUE/FALSE
// (postgresBooleans), dates and texts as quoted strings.
std::string QuoteValue(const Value &value, bool postgresBooleans = false);
// A text for LIKE with ESCAPE '\': %, _ and \ are escaped so that they match themselves.
std::string EscapeLikePattern(std::string_view text);

// Whether a statement gives a result set (it begins with SELECT, WITH, VALUES, TABLE, PRAGMA,
// SHOW or EXPLAIN, after blanks and opening parentheses) rather than a count of changed rows.
bool StatementReturnsRows(std::string_view sql);
// Whether a statement can stand as a subquery (SELECT * FROM (sql) ...): it begins with
// SELECT, WITH or VALUES and is one statement.
bool StatementIsSubquery(std::string_view sql);
// The statement without trailing blanks and semicolons, for wrapping in another statement.
std::string StatementWithoutEnd(std::string_view sql);

// The first word after the first "from" of the lower-cased text (line breaks count as blanks);
// empty when there is no "from". The name keeps its original case.
std::string TableNameFromSQL(const std::vector<std::string> &lines);
// The table name without the quotes of a quoted identifier ("a""b" -> a"b).
std::string UnquoteIdentifier(std::string_view name);

// The lexical shape of a statement's lines: where each line begins (inside parentheses, a
// string literal, a quoted name or a block comment) and the words that stand outside all of
// them, which are the statement's own clause words.
struct SqlLineScan {
    struct Word {
        std::size_t line = 0;
        std::size_t column = 0;
        std::string upper; // the word in upper case (ASCII letters, digits and "_")
    };
    std::vector<bool> plainLineStart; // the line begins at depth 0, outside literals and comments
    std::vector<Word> topWords;       // words at depth 0, outside literals and comments
    bool hasTopSemicolon = false;     // a ";" at depth 0 (more than one statement)

    static SqlLineScan Of(const std::vector<std::string> &lines);
};

// Reads statement text one line at a time and keeps where the text stands at the end of the
// lines read so far: in code (at some parenthesis depth) or inside a string literal, a quoted
// name, a block comment or a PostgreSQL dollar-quoted body ($$...$$, $tag$...$tag$). "--"
// comments end with their line. SqlLineScan::Of is built on it; a script splitter uses it to
// tell a separator line from the same text inside a literal.
class SqlLineLexer {
public:
    // The next line begins outside literals, quoted names and comments (at any depth).
    bool InCode() const { return m_in == In::Code; }
    int Depth() const { return m_depth; }
    // Reads one line; when scan is given, its words at depth 0 and top-level semicolons are
    // added to it (the line's number being lineIndex).
    void Feed(std::string_view line, std::size_t lineIndex = 0, SqlLineScan *scan = nullptr);

private:
    enum class In : std::uint8_t { Code, String, Name, BlockComment, Dollar };
    In m_in = In::Code;
    int m_depth = 0;
    std::string m_dollarTag; // the opening "$tag$" of the dollar-quoted body being read
};

// Lines of a query sorted into its clauses by the word each line begins with (ignoring case):
// SELECT, FROM, WHERE, GROUP BY, ORDER BY; other lines belong to the clause before them, and
// so do lines that begin inside parentheses, a literal or a comment (a sub-select written
// over several lines stays in its clause); lines before the first clause are dropped.
struct SqlClauses {
    std::vector<std::string> select, from, where, groupBy, orderBy;

    static SqlClauses Split(const std::vector<std::string> &lines);
    std::vector<std::string> Join() const; // non-empty lines in SELECT .. ORDER BY order
    // Adds a condition: "WHERE condition" to an empty clause, "   and condition" otherwise.
    void AddCondition(const std::string &condition);
    // Replaces the ORDER BY clause by one line ("ORDER BY " + columns); empty removes it.
    void SetOrderBy(const std::string &columns);
};

// Whether a query is written one clause per line, so that SqlClauses can rewrite it: it is one
// SELECT statement whose FROM, WHERE, GROUP BY and ORDER BY (outside parentheses) each begin a
// line, without UNION, INTERSECT, EXCEPT, LIMIT, OFFSET, FETCH or WINDOW, which a rewrite by
// lines would break.
bool IsClausePerLineQuery(const std::vector<std::string> &lines);

// Conditions for the search grid's filter on a column: columnSql is the column as the query
// names it, already quoted (QuoteIdentifier, QuoteQualifiedName); the typed values become
// quoted literals (never pasted as they are typed). A single value gives
// (col LIKE 'value%' ESCAPE '\'), with the column cast to text for a column that is not text
// (PostgreSQL has no LIKE on numbers); a range lo-hi gives (col>='lo' and col<='hi').
std::string ColumnPrefixCondition(std::string_view columnSql, std::string_view value,
                                  bool castToText = false);
std::string ColumnRangeCondition(std::string_view columnSql, std::string_view low,
                                 std::string_view high);

} // namespace vellum::engine
