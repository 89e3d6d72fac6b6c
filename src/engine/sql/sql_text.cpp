// Quoting of SQL identifiers and values, table names of queries and clause rewriting.
#include "engine/sql/sql_text.h"

#include "engine/date_time.h"
#include "engine/error.h"
#include "engine/unicode.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace vellum::engine {

namespace {

// what names the text in the message, e.g. "An SQL name must not contain a NUL character".
void CheckNoNul(std::string_view text, const char *what)
{
    if (text.find('\0') != std::string_view::npos)
        throw Error(kErrGeneral, std::string(what) + " must not contain a NUL character");
}

// Every quote character in the text is doubled, e.g. a"b quoted with '"' gives "a""b". The two
// extra reserved bytes are for the enclosing quotes.
std::string Quote(std::string_view text, char quote)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    for (const char c : text) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

// Every byte up to the space (tab, CR, LF and other control bytes) counts as blank. UTF-8
// multi-byte sequences use only bytes of 0x80 and above, so they never count.
bool IsBlankChar(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view TrimLeft(std::string_view t)
{
    while (!t.empty() && IsBlankChar(t.front()))
        t.remove_prefix(1);
    return t;
}

// This is only a prefix test. Callers that need a word boundary check the following byte
// themselves.
bool StartsWithNoCase(std::string_view text, std::string_view word)
{
    return text.size() >= word.size() && EqualsAsciiNoCase(text.substr(0, word.size()), word);
}

} // namespace

std::string QuoteIdentifier(std::string_view name)
{
    if (name.empty())
        throw Error(kErrGeneral, "An SQL name must not be empty");
    CheckNoNul(name, "An SQL name");
    return Quote(name, '"');
}

// The name is split at every dot, e.g. sales.orders gives "sales"."orders". An empty part, as in
// "a." or "a..b", reaches QuoteIdentifier as an empty name and throws.
std::string QuoteQualifiedName(std::string_view name)
{
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find('.', start);
        if (!out.empty())
            out += '.';
        // For the last part dot is npos and the rest of the name is taken. Otherwise the length is
        // dot - start.
        out += QuoteIdentifier(name.substr(start, dot == name.npos ? name.npos : dot - start));
        if (dot == name.npos)
            return out;
        start = dot + 1;
    }
}

std::string QuoteString(std::string_view text)
{
    CheckNoNul(text, "An SQL text value");
    return Quote(text, '\'');
}

// NULL, Booleans and numbers are written bare. Currency, dates and texts fall out of the switch
// and are handled after it.
std::string QuoteValue(const Value &value, bool postgresBooleans)
{
    switch (value.kind()) {
    case ValueKind::Null:
        return "NULL";
    case ValueKind::Boolean:
        if (postgresBooleans)
            return value.boolValue() ? "TRUE" : "FALSE";
        return value.boolValue() ? "1" : "0";
    case ValueKind::Integer:
        return std::to_string(value.intValue());
    case ValueKind::Float: {
        // Infinity and NaN are written as NULL.
        if (!std::isfinite(value.floatValue()))
            return "NULL";
        char buf[40];
        // %.17g gives 17 significant digits, enough to read the same double back, e.g. 0.1 is
        // written as 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", value.floatValue());
        return buf;
    }
    case ValueKind::Currency:
    case ValueKind::DateTime:
    case ValueKind::Text:
        break;
    }
    // A currency value is pasted as its ToText form without quotes. Dates and texts go through
    // QuoteString, which doubles inner single quotes.
    if (value.kind() == ValueKind::Currency)
        return value.ToText();
    return QuoteString(value.ToText());
}

std::string EscapeLikePattern(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

bool StatementReturnsRows(std::string_view sql)
{
    // Leading blanks and opening parentheses are skipped, so "(SELECT 1)" counts as returning
    // rows.
    while (!sql.empty() && (IsBlankChar(sql.front()) || sql.front() == '('))
        sql.remove_prefix(1);
    // The keyword must end the text or be followed by a blank or "(", so "selection" does not
    // match "select".
    for (const std::string_view w :
         {"select", "with", "values", "table", "pragma", "show", "explain"})
        if (StartsWithNoCase(sql, w) &&
            (sql.size() == w.size() || IsBlankChar(sql[w.size()]) || sql[w.size()] == '('))
            return true;
    return false;
}

bool StatementIsSubquery(std::string_view sql)
{
    // Trailing blanks and semicolons are removed first. A single final ";" therefore does not
    // count as a second statement in the check below.
    const std::string body = StatementWithoutEnd(sql);
    std::string_view rest = body;
    while (!rest.empty() && (IsBlankChar(rest.front()) || rest.front() == '('))
        rest.remove_prefix(1);
    bool starts = false;
    // Unlike StatementReturnsRows, something must follow the keyword, so a bare "select" is not a
    // subquery.
    for (const std::string_view w : {"select", "with", "values"})
        starts = starts || (StartsWithNoCase(rest, w) && rest.size() > w.size() &&
                            (IsBlankChar(rest[w.size()]) || rest[w.size()] == '('));
    // A semicolon inside may end a statement (or stand in a string): not wrapped either way.
    return starts && body.find(';') == std::string::npos;
}

std::string StatementWithoutEnd(std::string_view sql)
{
    // Any mix of trailing blanks and semicolons is stripped, e.g. "select 1 ;\n" gives "select 1".
    while (!sql.empty() && (static_cast<unsigned char>(sql.back()) <= ' ' || sql.back() == ';'))
        sql.remove_suffix(1);
    return std::string(sql);
}

std::string TableNameFromSQL(const std::vector<std::string> &lines)
{
    std::string text;
    // Lines are joined with one space, so a "from" ending one line stays apart from the name on
    // the next.
    for (const std::string &line : lines) {
        if (!text.empty())
            text += ' ';
        text += line;
    }
    for (char &c : text)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    // Only ASCII letters are folded, which keeps every byte at its offset. The position found in
    // lower therefore indexes text too.
    std::string lower = text;
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const std::size_t from = lower.find("from");
    if (from == std::string::npos)
        return {};
    std::string_view rest = TrimLeft(std::string_view(text).substr(from + 4));
    // A quoted name may hold blanks: take it up to its closing quote.
    if (!rest.empty() && rest.front() == '"') {
        std::size_t i = 1;
        while (i < rest.size()) {
            if (rest[i] == '"') {
                if (i + 1 < rest.size() && rest[i + 1] == '"') {
                    i += 2;
                    continue;
                }
                return std::string(rest.substr(0, i + 1));
            }
            ++i;
        }
        return std::string(rest);
    }
    // An unquoted name ends at the first blank, e.g. "from orders o where" gives orders.
    std::size_t end = 0;
    while (end < rest.size() && !IsBlankChar(rest[end]))
        ++end;
    return std::string(rest.substr(0, end));
}

std::string UnquoteIdentifier(std::string_view name)
{
    // A text not wrapped in double quotes comes back unchanged.
    if (name.size() < 2 || name.front() != '"' || name.back() != '"')
        return std::string(name);
    std::string out;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        out += name[i];
        // The check i + 2 < size stops the quote pair from taking in the closing quote. Trace for
        // "a""b": the quotes at 2 and 3 give one ", then b, giving a"b.
        if (name[i] == '"' && i + 2 < name.size() && name[i + 1] == '"')
            ++i;
    }
    return out;
}

namespace {

// Only ASCII letters, digits and "_" count, so bytes of a UTF-8 letter end a word.
bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The length of a dollar-quote tag ("$$" or "$name$") at pos, 0 when none stands there. A tag
// name begins with a letter or "_" (so "$1" stays a parameter); a "$" inside a word is part of
// the word.
std::size_t DollarTagAt(std::string_view line, std::size_t pos)
{
    if (line[pos] != '$' || (pos > 0 && (IsWordChar(line[pos - 1]) || line[pos - 1] == '$')))
        return 0;
    std::size_t i = pos + 1;
    // A digit after "$" makes "$1" a parameter, not a tag.
    if (i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i]))))
        return 0;
    while (i < line.size() && IsWordChar(line[i]))
        ++i;
    // "$$" gives 2 and "$body$" gives 6. A "$abc" with no closing "$" gives 0.
    return i < line.size() && line[i] == '$' ? i + 1 - pos : 0;
}

} // namespace

// The state outlives each call, so a literal, quoted name, block comment or dollar body opened on
// one line still holds at the start of the next. A "--" comment simply stops reading the line and
// leaves the state in code.
void SqlLineLexer::Feed(std::string_view line, std::size_t lineIndex, SqlLineScan *scan)
{
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (m_in == In::String || m_in == In::Name) {
            const char close = m_in == In::String ? '\'' : '"';
            if (c == close) {
                // A doubled quote is skipped as a pair and keeps the lexer inside, e.g. 'it''s'
                // stays one string.
                if (i + 1 < line.size() && line[i + 1] == close)
                    ++i; // a doubled quote stands for itself
                else
                    m_in = In::Code;
            }
            ++i;
        } else if (m_in == In::BlockComment) {
            if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') {
                m_in = In::Code;
                ++i;
            }
            ++i;
        } else if (m_in == In::Dollar) {
            // The body ends only at the exact opening tag, so $a$ ... $b$ ... $a$ is one body.
            if (c == '$' && line.substr(i, m_dollarTag.size()) == m_dollarTag) {
                m_in = In::Code;
                i += m_dollarTag.size();
            } else {
                ++i;
            }
        } else if (c == '-' && i + 1 < line.size() && line[i + 1] == '-') {
            break; // the rest of the line is a comment
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
            m_in = In::BlockComment;
            i += 2;
        } else if (c == '\'') {
            m_in = In::String;
            ++i;
        } else if (c == '"') {
            m_in = In::Name;
            ++i;
        } else if (const std::size_t tag = c == '$' ? DollarTagAt(line, i) : 0; tag > 0) {
            m_in = In::Dollar;
            m_dollarTag = std::string(line.substr(i, tag));
            i += tag;
        } else if (c == '(') {
            ++m_depth;
            ++i;
        } else if (c == ')') {
            // The depth stops at 0, so a stray ")" cannot make later text look nested.
            m_depth = m_depth > 0 ? m_depth - 1 : 0;
            ++i;
        } else if (c == ';') {
            // A ";" inside parentheses is not counted.
            if (scan)
                scan->hasTopSemicolon = scan->hasTopSemicolon || m_depth == 0;
            ++i;
        } else if (IsWordChar(c) && !scan) {
            while (i < line.size() && IsWordChar(line[i]))
                ++i; // only the scan keeps words
        } else if (IsWordChar(c)) {
            const std::size_t start = i;
            std::string word;
            while (i < line.size() && IsWordChar(line[i]))
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
            if (scan && m_depth == 0)
                scan->topWords.push_back({lineIndex, start, std::move(word)});
        } else {
            ++i;
        }
    }
}

SqlLineScan SqlLineScan::Of(const std::vector<std::string> &lines)
{
    SqlLineScan scan;
    SqlLineLexer lexer;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        // The state is recorded before the line is fed, so it describes the line's start. It is
        // true only when all earlier lines ended in code at depth 0.
        scan.plainLineStart.push_back(lexer.InCode() && lexer.Depth() == 0);
        lexer.Feed(lines[li], li, &scan);
    }
    return scan;
}

SqlClauses SqlClauses::Split(const std::vector<std::string> &lines)
{
    const SqlLineScan scan = SqlLineScan::Of(lines);
    SqlClauses c;
    // current stays null until the first clause line, which is how lines before it are dropped.
    std::vector<std::string> *current = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        const std::string_view t(line);
        if (!scan.plainLineStart[i]) {
            // inside parentheses, a literal or a comment: part of the clause before
        } else if (StartsWithNoCase(t, "ORDER BY")) {
            current = &c.orderBy;
        } else if (StartsWithNoCase(t, "GROUP BY")) {
            current = &c.groupBy;
        } else if (StartsWithNoCase(t, "WHERE")) {
            current = &c.where;
        } else if (StartsWithNoCase(t, "FROM")) {
            current = &c.from;
        } else if (StartsWithNoCase(t, "SELECT")) {
            current = &c.select;
        }
        if (current)
            current->push_back(line);
    }
    return c;
}

bool IsClausePerLineQuery(const std::vector<std::string> &lines)
{
    const SqlLineScan scan = SqlLineScan::Of(lines);
    // Several statements or a text without top-level words cannot be rewritten line by line.
    if (scan.hasTopSemicolon || scan.topWords.empty())
        return false;
    const SqlLineScan::Word &first = scan.topWords.front();
    // The first top-level word must be SELECT at the very start of its line.
    if (first.upper != "SELECT" || first.column != 0)
        return false;
    static const char *const kBreaking[] = {"UNION",  "INTERSECT", "EXCEPT", "LIMIT",
                                            "OFFSET", "FETCH",     "WINDOW"};
    for (std::size_t i = 0; i < scan.topWords.size(); ++i) {
        const SqlLineScan::Word &w = scan.topWords[i];
        for (const char *breaking : kBreaking)
            if (w.upper == breaking)
                return false;
        // GROUP and ORDER count as clause words only when BY follows them. Each clause word must
        // begin its line, so "SELECT a FROM t" on one line fails, FROM being at column 9.
        const bool clauseWord =
            w.upper == "SELECT" || w.upper == "FROM" || w.upper == "WHERE" ||
            ((w.upper == "GROUP" || w.upper == "ORDER") && i + 1 < scan.topWords.size() &&
             scan.topWords[i + 1].upper == "BY");
        if (clauseWord && w.column != 0)
            return false;
    }
    return true;
}

std::vector<std::string> SqlClauses::Join() const
{
    std::vector<std::string> out;
    // Clauses come out in SELECT, FROM, WHERE, GROUP BY, ORDER BY order whatever order the lines
    // came in, and empty lines are dropped.
    for (const auto *list : {&select, &from, &where, &groupBy, &orderBy})
        for (const std::string &line : *list)
            if (!line.empty())
                out.push_back(line);
    return out;
}

void SqlClauses::AddCondition(const std::string &condition)
{
    if (where.empty())
        where.push_back("WHERE " + condition);
    else
        where.push_back("   and " + condition);
}

void SqlClauses::SetOrderBy(const std::string &columns)
{
    // Every earlier ORDER BY line is dropped, even when columns is empty.
    orderBy.clear();
    if (!columns.empty())
        orderBy.push_back("ORDER BY " + columns);
}

std::string ColumnPrefixCondition(std::string_view columnSql, std::string_view value,
                                  bool castToText)
{
    // The CAST is only added when castToText is set; otherwise the column is compared as it
    // stands.
    const std::string col =
        castToText ? "CAST(" + std::string(columnSql) + " AS TEXT)" : std::string(columnSql);
    // Example: value ab_ gives (col LIKE 'ab\_%' ESCAPE '\'). QuoteString also doubles any single
    // quote in the value.
    return "(" + col + " LIKE " + QuoteString(EscapeLikePattern(value) + "%") + " ESCAPE '\\')";
}

std::string ColumnRangeCondition(std::string_view columnSql, std::string_view low,
                                 std::string_view high)
{
    const std::string col(columnSql);
    // Both bounds are quoted text literals, e.g. 10 and 20 give ("N">='10' and "N"<='20').
    return "(" + col + ">=" + QuoteString(low) + " and " + col + "<=" + QuoteString(high) + ")";
}

} // namespace vellum::engine
