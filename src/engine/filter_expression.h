// The filter expression language of desktop database tables: parsed once, evaluated per record.
//
//   expr     := or
//   or       := and { ("or" | "xor") and }
//   and      := not { "and" not }
//   not      := ("not" | "!") not | compare
//   compare  := sum [ ("=" | "<>" | "!=" | "<" | "<=" | ">" | ">=") sum | "is" ["not"] "null" ]
//   sum      := term { ("+" | "-") term }
//   term     := unary { ("*" | "/" | "%") unary }
//   unary    := "-" unary | primary
//   primary  := number | 'string' | field | [field] | "field" | "null" | "true" | "false"
//             | "(" expr ")"
//
// Keywords are case-insensitive. A string constant ending in "*" compares partially (the
// field's text must begin with the rest) unless the no-partial-compare option is set; with <,
// <=, > and >= the field's text is cut to the length of the rest before comparing. A string
// compared with a date field is read as a date, with a number as a number. A comparison with
// a null value is false, except that null = null and null <> a value are true; text
// comparisons treat null as the empty text.
#pragma once

#include "engine/dataset.h"
#include "engine/field_type.h"
#include "engine/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

// Gives the evaluator the values of the record under test.
class FilterRecord {
public:
    virtual ~FilterRecord() = default;
    virtual const Value &FieldValue(int index) = 0;
};

// A field the expression may name.
struct FilterField {
    std::string name;
    FieldType type = FieldType::ftString;
};

// The operations of a parsed expression's nodes.
enum class FilterOp : std::uint8_t {
    Const, // constant (null when the constant is null)
    Field,
    Not,
    Neg,
    And,
    Or,
    Xor,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    IsNull,
    IsNotNull,
};

class FilterExpression {
public:
    // Parses text against the fields; throws engine::Error (kErrFilterSyntax) with the
    // position (from 1) and what was expected, or naming an unknown field.
    static std::unique_ptr<FilterExpression> Parse(std::string_view text,
                                                   const std::vector<FilterField> &fields,
                                                   FilterOptions options = {});
    ~FilterExpression();

    // True when the record passes. Errors while evaluating (a text that is no number in an
    // arithmetic operation, a division by zero) make the record fail, never throw.
    bool Matches(FilterRecord &record) const;
    // The field indexes the expression reads.
    const std::vector<int> &UsedFields() const { return m_usedFields; }

    // The parsed tree, for translators (an SQL driver turns it into a WHERE clause).
    struct Node {
        FilterOp op = FilterOp::Const;
        Value constant;
        bool partial = false; // a string constant ending in "*": the prefix in constant
        int field = -1;
        FieldType fieldType = FieldType::ftUnknown;
        std::unique_ptr<Node> left, right;
        int depth = 1;        // levels of the subtree; bounded, as evaluation recurses
        mutable Value result; // the node's last result (evaluation is single-threaded)
    };
    const Node &Root() const { return *m_root; }
    FilterOptions Options() const { return m_options; }

private:
    FilterExpression() = default;
    std::unique_ptr<Node> m_root;
    std::vector<int> m_usedFields;
    FilterOptions m_options;
};

} // namespace vellum::engine
