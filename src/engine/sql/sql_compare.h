// SQL comparisons that give the rows the engine's own comparisons give on the client: texts
// by their UTF-8 bytes (or folded to upper case), numbers as numbers, a null text as the
// empty text, and never a NULL truth value, so that NOT and OR keep their meaning.
#pragma once

#include "engine/field_type.h"
#include "engine/value.h"

#include <string>
#include <vector>

namespace vellum::engine {

class SqlConnection;

// The SQLite collation that compares texts as CompareTextNoCase does (registered at connect).
inline constexpr const char *kNoCaseCollation = "VELLUM_NOCASE";

// A column of a result: its name and the type of its field.
struct SqlColumn {
    std::string name;
    FieldType type = FieldType::ftUnknown;
};

// How a column's values compare; None: not in SQL (dates, blobs, money...).
enum class SqlCompareKind { None, Text, Number, Boolean };
SqlCompareKind CompareKindOf(const SqlColumn &column, const SqlConnection &connection);
// Whether a value is of the kind the column compares as (a text with a text column...).
bool ValueFitsKind(const Value &value, SqlCompareKind kind);

// Whether the database folds case as the client does. SQLite compares through the client's
// own collation. PostgreSQL folds ASCII letters only (upper() in the "C" collation) where the
// client folds other letters too: an order of folded texts differs, but a comparison with an
// ASCII text agrees, since every other letter folds to a letter above ASCII on both sides.
bool NoCaseOrderInSql(const SqlConnection &connection);
bool NoCaseCompareInSql(const Value &value, const SqlConnection &connection);

// The column as an operand of a comparison or an ORDER BY ("NAME" COLLATE BINARY, or
// upper("NAME" COLLATE "C") when case-insensitive in PostgreSQL).
std::string ColumnOperand(const SqlColumn &column, bool caseInsensitive,
                          const SqlConnection &connection);
// A value bound as the next parameter (appended to params) and its placeholder, cast or
// folded to match ColumnOperand.
std::string ValueOperand(const Value &value, SqlCompareKind kind, bool caseInsensitive,
                         const SqlConnection &connection, std::vector<Value> &params);

// "column op value" that is never NULL: rows whose column is null pass when nullPasses.
// op is one of = <> < <= > >=.
std::string NullSafeCompare(const SqlColumn &column, const std::string &op, const Value &value,
                            bool caseInsensitive, bool nullPasses, const SqlConnection &connection,
                            std::vector<Value> &params);
// "column IS NULL" / "column IS NOT NULL".
std::string NullTest(const SqlColumn &column, bool isNull);

} // namespace vellum::engine
