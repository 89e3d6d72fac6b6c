// SQL comparisons with the client's rules for texts, numbers and nulls.
#include "engine/sql/sql_compare.h"

#include "engine/sql/sql_connection.h"
#include "engine/sql/sql_text.h"
#include "engine/unicode.h"

namespace vellum::engine {

// Chooses how a column compares: Text for text and memo types, Boolean for booleans, Number for
// integer types and ftFloat, and None for everything else.
SqlCompareKind CompareKindOf(const SqlColumn &column, const SqlConnection &connection)
{
    const FieldType t = column.type;
    // PostgreSQL compares char(n) without its trailing blanks, the client with them.
    if (t == FieldType::ftFixedChar && connection.PostgresDialect())
        return SqlCompareKind::None;
    // A GUID that passes the text or memo test still gets None, so it never compares as text.
    if (IsTextType(t) || IsMemoType(t))
        return t == FieldType::ftGuid ? SqlCompareKind::None : SqlCompareKind::Text;
    if (t == FieldType::ftBoolean)
        return SqlCompareKind::Boolean;
    if (IsIntegerType(t) || t == FieldType::ftFloat)
        return SqlCompareKind::Number;
    return SqlCompareKind::None;
}

// A value fits only when its own kind matches: Integer and Float both fit Number, and no value
// fits None.
bool ValueFitsKind(const Value &value, SqlCompareKind kind)
{
    switch (kind) {
    case SqlCompareKind::Text:
        return value.kind() == ValueKind::Text;
    case SqlCompareKind::Number:
        return value.kind() == ValueKind::Integer || value.kind() == ValueKind::Float;
    case SqlCompareKind::Boolean:
        return value.kind() == ValueKind::Boolean;
    case SqlCompareKind::None:
        break;
    }
    return false;
}

bool NoCaseOrderInSql(const SqlConnection &connection)
{
    return !connection.PostgresDialect();
}

// Outside PostgreSQL this is always true. On PostgreSQL it is true only for a Text value whose
// ASCII prefix covers the whole text, so a value holding any non-ASCII character gets false.
bool NoCaseCompareInSql(const Value &value, const SqlConnection &connection)
{
    if (NoCaseOrderInSql(connection))
        return true;
    const std::string &text = value.textValue();
    return value.kind() == ValueKind::Text && AsciiPrefixLength(text) == text.size();
}

std::string ColumnOperand(const SqlColumn &column, bool caseInsensitive,
                          const SqlConnection &connection)
{
    const std::string name = QuoteIdentifier(column.name);
    // Non-text columns are just the quoted name, with no collation.
    if (CompareKindOf(column, connection) != SqlCompareKind::Text)
        return name;
    // PostgreSQL compares text under collation "C", uppercased when case-insensitive. Other
    // dialects use kNoCaseCollation or BINARY.
    if (connection.PostgresDialect())
        return caseInsensitive ? "upper(" + name + " COLLATE \"C\")" : name + " COLLATE \"C\"";
    return name + " COLLATE " + (caseInsensitive ? kNoCaseCollation : "BINARY");
}

std::string ValueOperand(const Value &value, SqlCompareKind kind, bool caseInsensitive,
                         const SqlConnection &connection, std::vector<Value> &params)
{
    // The value is pushed first, so the placeholder number is its 1-based position in params. With
    // two params already there, this one gets Placeholder(3).
    params.push_back(value);
    const std::string mark = connection.Placeholder(static_cast<int>(params.size()));
    if (!connection.PostgresDialect())
        return mark;
    // Typed, so that the server does not read the parameter as the column's type.
    switch (kind) {
    case SqlCompareKind::Text:
        return caseInsensitive ? "upper(CAST(" + mark + " AS text) COLLATE \"C\")"
                               : "CAST(" + mark + " AS text)";
    case SqlCompareKind::Number:
        // An Integer value casts to bigint and any other value to double precision.
        return "CAST(" + mark + " AS " +
               (value.kind() == ValueKind::Integer ? "bigint" : "double precision") + ")";
    case SqlCompareKind::Boolean:
        return "CAST(" + mark + " AS boolean)";
    case SqlCompareKind::None:
        break;
    }
    return mark;
}

std::string NullSafeCompare(const SqlColumn &column, const std::string &op, const Value &value,
                            bool caseInsensitive, bool nullPasses, const SqlConnection &connection,
                            std::vector<Value> &params)
{
    const SqlCompareKind kind = CompareKindOf(column, connection);
    const std::string compare = ColumnOperand(column, caseInsensitive, connection) + " " + op +
                                " " +
                                ValueOperand(value, kind, caseInsensitive, connection, params);
    // With nullPasses, a null column matches through the IS NULL branch. Without it, the IS NOT
    // NULL guard keeps a null column from ever matching, whatever the comparison yields.
    return "(" + NullTest(column, nullPasses) + (nullPasses ? " OR " : " AND ") + compare + ")";
}

// isNull picks the test: true gives IS NULL, false gives IS NOT NULL.
std::string NullTest(const SqlColumn &column, bool isNull)
{
    return QuoteIdentifier(column.name) + (isNull ? " IS NULL" : " IS NOT NULL");
}

} // namespace vellum::engine
