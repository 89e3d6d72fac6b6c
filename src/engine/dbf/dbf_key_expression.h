// Index key and FOR expressions of dBASE and FoxPro (field names, UPPER, LOWER, STR, DTOS,
// SUBSTR, LEFT, RIGHT, TRIM, LTRIM, ALLTRIM, VAL, DELETED, EMPTY, IIF, +/-, comparisons and
// .AND./.OR./.NOT.), evaluated per record for orders and index files.
#pragma once

#include "engine/dbf/dbf_value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

class DbfTable;

class DbfKeyExpression {
public:
    // Parses the expression against the table's fields; throws engine::Error naming the
    // expression for unknown fields or functions and for bad syntax.
    DbfKeyExpression(std::string_view text, const DbfTable &table);
    ~DbfKeyExpression();
    DbfKeyExpression(DbfKeyExpression &&) noexcept;
    DbfKeyExpression &operator=(DbfKeyExpression &&) noexcept;

    // The key of one record (its bytes as the table holds them). Character fields keep their
    // full width, as the index keys of these formats do.
    DbfValue Evaluate(std::string_view record) const;
    // A FOR clause: whether the record belongs to the tag (a non-logical result does not).
    bool IsTrueFor(std::string_view record) const;
    // The expression is one field that may hold null (its index keys carry a null marker).
    bool IsNullableField() const;
    const std::string &text() const { return m_text; }
    const DbfTable &table() const { return *m_table; }
    // The fields the expression reads (indexes into table.fields()).
    const std::vector<int> &fields() const { return m_fields; }

    struct Node;

private:
    std::string m_text;
    const DbfTable *m_table;
    std::unique_ptr<Node> m_root;
    std::vector<int> m_fields;
};

// Orders keys: null first, then texts byte-wise (or by folded code points when
// caseInsensitive), numbers, dates and Booleans by value.
int CompareDbfKeys(const DbfValue &a, const DbfValue &b, bool caseInsensitive = false);

} // namespace vellum::engine
