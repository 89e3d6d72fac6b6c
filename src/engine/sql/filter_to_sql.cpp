// Filter expressions as SQL conditions, comparison by comparison, with the client's rules.
#include "engine/sql/filter_to_sql.h"

#include "engine/sql/sql_connection.h"
#include "engine/unicode.h"

#include <optional>

namespace vellum::engine {

namespace {

using Node = FilterExpression::Node;

bool IsComparison(FilterOp op)
{
    return op == FilterOp::Eq || op == FilterOp::Ne || op == FilterOp::Lt || op == FilterOp::Le ||
           op == FilterOp::Gt || op == FilterOp::Ge;
}

// The comparison seen from the other side ('a' < F is F > 'a').
FilterOp Mirrored(FilterOp op)
{
    switch (op) {
    case FilterOp::Lt:
        return FilterOp::Gt;
    case FilterOp::Le:
        return FilterOp::Ge;
    case FilterOp::Gt:
        return FilterOp::Lt;
    case FilterOp::Ge:
        return FilterOp::Le;
    default:
        return op;
    }
}

const char *SqlOperator(FilterOp op)
{
    switch (op) {
    case FilterOp::Eq:
        return "=";
    case FilterOp::Ne:
        return "<>";
    case FilterOp::Lt:
        return "<";
    case FilterOp::Le:
        return "<=";
    case FilterOp::Gt:
        return ">";
    default:
        return ">=";
    }
}

// Whether a comparison whose two sides compare as c (-1, 0, 1) holds.
bool Holds(FilterOp op, int c)
{
    switch (op) {
    case FilterOp::Eq:
        return c == 0;
    case FilterOp::Ne:
        return c != 0;
    case FilterOp::Lt:
        return c < 0;
    case FilterOp::Le:
        return c <= 0;
    case FilterOp::Gt:
        return c > 0;
    default:
        return c >= 0;
    }
}

// The smallest text above every text that begins with prefix, in byte order; nullopt when
// there is none or it is no valid UTF-8 (a database would not compare it as a text).
std::optional<std::string> PrefixEnd(std::string prefix)
{
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF)
        prefix.pop_back();
    if (prefix.empty())
        return std::nullopt;
    prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    if (!IsValidUtf8(prefix))
        return std::nullopt;
    return prefix;
}

class Translator {
public:
    Translator(const std::vector<SqlColumn> &columns, const SqlConnection &connection,
               FilterOptions options, std::vector<Value> &params)
        : m_columns(columns), m_connection(connection), m_options(options), m_params(params)
    {
    }

    // The whole of a Boolean node, or nullopt.
    std::optional<std::string> Condition(const Node &n)
    {
        switch (n.op) {
        case FilterOp::And:
        case FilterOp::Or: {
            const auto left = Condition(*n.left);
            if (!left)
                return std::nullopt;
            const auto right = Condition(*n.right);
            if (!right)
                return std::nullopt;
            return "(" + *left + (n.op == FilterOp::And ? " AND " : " OR ") + *right + ")";
        }
        case FilterOp::Not: {
            const auto inner = Condition(*n.left);
            if (!inner)
                return std::nullopt;
            return "(NOT " + *inner + ")";
        }
        case FilterOp::IsNull:
        case FilterOp::IsNotNull:
            if (n.left->op != FilterOp::Field)
                return std::nullopt;
            return NullTest(Column(*n.left), n.op == FilterOp::IsNull);
        default:
            break;
        }
        if (!IsComparison(n.op))
            return std::nullopt;
        if (n.left->op == FilterOp::Field && n.right->op == FilterOp::Const)
            return Comparison(*n.left, n.op, *n.right);
        if (n.left->op == FilterOp::Const && n.right->op == FilterOp::Field)
            return Comparison(*n.right, Mirrored(n.op), *n.left);
        return std::nullopt;
    }

    // The parts of a top-level AND that translate; complete stays true when all of them do.
    void Conjuncts(const Node &n, std::vector<std::string> &parts, bool &complete)
    {
        if (n.op == FilterOp::And) {
            Conjuncts(*n.left, parts, complete);
            Conjuncts(*n.right, parts, complete);
            return;
        }
        const std::size_t mark = m_params.size();
        if (auto c = Condition(n)) {
            parts.push_back(std::move(*c));
        } else {
            m_params.resize(mark); // parameters of a part that failed half-way
            complete = false;
        }
    }

private:
    const SqlColumn &Column(const Node &field) const
    {
        return m_columns.at(static_cast<std::size_t>(field.field));
    }

    std::optional<std::string> Comparison(const Node &field, FilterOp op, const Node &constant)
    {
        const SqlColumn &column = Column(field);
        const SqlCompareKind kind = CompareKindOf(column, m_connection);
        const Value &value = constant.constant;
        if (!ValueFitsKind(value, kind))
            return std::nullopt; // a null constant, a text against a number...
        const bool ci = m_options.caseInsensitive && kind == SqlCompareKind::Text;
        if (ci && !NoCaseCompareInSql(value, m_connection))
            return std::nullopt;
        if (constant.partial)
            return PartialComparison(column, op, value.textValue(), ci);
        // A null text compares as the empty text; a null number passes only <>.
        const bool nullPasses = kind == SqlCompareKind::Text
                                    ? Holds(op, value.textValue().empty() ? 0 : -1)
                                    : op == FilterOp::Ne;
        return NullSafeCompare(column, SqlOperator(op), value, ci, nullPasses, m_connection,
                               m_params);
    }

    // The field's text cut to the prefix's length compared with the prefix: in byte order
    // that is a comparison with the prefix or with the first text after all that begin with it.
    std::optional<std::string> PartialComparison(const SqlColumn &column, FilterOp op,
                                                 const std::string &prefix, bool ci)
    {
        if (ci || prefix.empty())
            return std::nullopt;
        const auto end = PrefixEnd(prefix);
        if (!end)
            return std::nullopt;
        const bool nullPasses = Holds(op, -1); // a null is the empty text, before the prefix
        auto compare = [&](const char *sqlOp, const std::string &text) {
            return NullSafeCompare(column, sqlOp, Value::Str(text), false, nullPasses, m_connection,
                                   m_params);
        };
        // Parameters are bound in the order their placeholders appear: one call per statement.
        switch (op) {
        case FilterOp::Eq: {
            const std::string from = compare(">=", prefix);
            return "(" + from + " AND " + compare("<", *end) + ")";
        }
        case FilterOp::Ne: {
            const std::string before = compare("<", prefix);
            return "(" + before + " OR " + compare(">=", *end) + ")";
        }
        case FilterOp::Lt:
            return compare("<", prefix);
        case FilterOp::Le:
            return compare("<", *end);
        case FilterOp::Gt:
            return compare(">=", *end);
        default:
            return compare(">=", prefix);
        }
    }

    const std::vector<SqlColumn> &m_columns;
    const SqlConnection &m_connection;
    FilterOptions m_options;
    std::vector<Value> &m_params;
};

} // namespace

SqlFilter FilterToSql(const FilterExpression &filter, const std::vector<SqlColumn> &columns,
                      const SqlConnection &connection, std::vector<Value> &params)
{
    Translator translator(columns, connection, filter.Options(), params);
    std::vector<std::string> parts;
    SqlFilter out;
    out.complete = true;
    translator.Conjuncts(filter.Root(), parts, out.complete);
    for (const std::string &part : parts)
        out.condition += (out.condition.empty() ? "" : " AND ") + part;
    return out;
}

} // namespace vellum::engine
