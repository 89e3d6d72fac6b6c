// Quoting of SQL identifiers and values, table names of queries and clause rewriting.
#include "engine/sql/sql_text.h"

#include "engine/date_time.h"
#include "engine/error.h"
#include "engine/unicode.h"

#include <cmath>
#include <cstdio>

namespace vellum::engine {

namespace {

void CheckNoNul(std::string_view text, const char *what)
{
    if (text.find('\0') != std::string_view::npos)
        throw Error(kErrGeneral, std::string(what) + " must not contain a NUL character");
}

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

std::string QuoteQualifiedName(std::string_view name)
{
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find('.', start);
        if (!out.empty())
            out += '.';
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
        if (!std::isfinite(value.floatValue()))
            return "NULL";
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", value.floatValue());
        return buf;
    }
    case ValueKind::Currency:
    case ValueKind::DateTime:
    case ValueKind::Text:
        break;
    }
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
    while (!sql.empty() && (IsBlankChar(sql.front()) || sql.front() == '('))
        sql.remove_prefix(1);
    for (const std::string_view w :
         {"select", "with", "values", "table", "pragma", "show", "explain"})
        if (StartsWithNoCase(sql, w) &&
            (sql.size() == w.size() || IsBlankChar(sql[w.size()]) || sql[w.size()] == '('))
            return true;
    return false;
}

bool StatementIsSubquery(std::string_view sql)
{
    const std::string body = StatementWithoutEnd(sql);
    std::string_view rest = body;
    while (!rest.empty() && (IsBlankChar(rest.front()) || rest.front() == '('))
        rest.remove_prefix(1);
    bool starts = false;
    for (const std::string_view w : {"select", "with", "values"})
        starts = starts || (StartsWithNoCase(rest, w) && rest.size() > w.size() &&
                            (IsBlankChar(rest[w.size()]) || rest[w.size()] == '('));
    // A semicolon inside may end a statement (or stand in a string): not wrapped either way.
    return starts && body.find(';') == std::string::npos;
}

std::string StatementWithoutEnd(std::string_view sql)
{
    while (!sql.empty() && (static_cast<unsigned char>(sql.back()) <= ' ' || sql.back() == ';'))
        sql.remove_suffix(1);
    return std::string(sql);
}

std::string TableNameFromSQL(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines) {
        if (!text.empty())
            text += ' ';
        text += line;
    }
    for (char &c : text)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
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
    std::size_t end = 0;
    while (end < rest.size() && !IsBlankChar(rest[end]))
        ++end;
    return std::string(rest.substr(0, end));
}

std::string UnquoteIdentifier(std::string_view name)
{
    if (name.size() < 2 || name.front() != '"' || name.back() != '"')
        return std::string(name);
    std::string out;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        out += name[i];
        if (name[i] == '"' && i + 2 < name.size() && name[i + 1] == '"')
            ++i;
    }
    return out;
}

SqlClauses SqlClauses::Split(const std::vector<std::string> &lines)
{
    SqlClauses c;
    std::vector<std::string> *current = nullptr;
    for (const std::string &line : lines) {
        const std::string_view t(line);
        if (StartsWithNoCase(t, "ORDER BY"))
            current = &c.orderBy;
        else if (StartsWithNoCase(t, "GROUP BY"))
            current = &c.groupBy;
        else if (StartsWithNoCase(t, "WHERE"))
            current = &c.where;
        else if (StartsWithNoCase(t, "FROM"))
            current = &c.from;
        else if (StartsWithNoCase(t, "SELECT"))
            current = &c.select;
        if (current)
            current->push_back(line);
    }
    return c;
}

std::vector<std::string> SqlClauses::Join() const
{
    std::vector<std::string> out;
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
    orderBy.clear();
    if (!columns.empty())
        orderBy.push_back("ORDER BY " + columns);
}

std::string ColumnPrefixCondition(std::string_view column, std::string_view value)
{
    return "(" + QuoteQualifiedName(column) + " LIKE " +
           QuoteString(EscapeLikePattern(value) + "%") + " ESCAPE '\\')";
}

std::string ColumnRangeCondition(std::string_view column, std::string_view low,
                                 std::string_view high)
{
    const std::string col = QuoteQualifiedName(column);
    return "(" + col + ">=" + QuoteString(low) + " and " + col + "<=" + QuoteString(high) + ")";
}

} // namespace vellum::engine
