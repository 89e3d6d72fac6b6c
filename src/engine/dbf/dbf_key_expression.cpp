// A recursive-descent parser into a small tree, evaluated with the table's field decoder.
#include "engine/dbf/dbf_key_expression.h"

#include "engine/dbf/dbf_table.h"
#include "engine/error.h"
#include "engine/unicode.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace vellum::engine {

// A parsed expression node that owns its operands in args. The parser builds Binary kinds with
// exactly two args, Not with one, and Call with the checked argument list.
struct DbfKeyExpression::Node {
    enum class Kind { Field, Text, Number, Logical, Call, Add, Subtract, Compare, And, Or, Not };
    Kind kind = Kind::Text;
    int field = -1;
    std::string name; // function name (upper case) or comparison operator
    DbfValue constant;
    std::vector<std::unique_ptr<Node>> args;
};

namespace {

using Node = DbfKeyExpression::Node;

std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Code-point-wise helpers on UTF-8 text.
std::size_t ByteOffsetOfChar(std::string_view s, std::size_t chars)
{
    std::size_t pos = 0;
    for (std::size_t i = 0; i < chars && pos < s.size(); ++i)
        NextCodePoint(s, pos);
    return pos;
}

// Pads to a count of code points, not bytes: "é" (2 bytes) padded to 3 becomes "é" plus two
// blanks.
std::string PadRight(std::string s, std::size_t chars)
{
    const std::size_t have = Utf8Length(s);
    if (have < chars)
        s.append(chars - have, ' ');
    return s;
}

// Precedence runs from the loosest to the tightest: .OR., then .AND., then NOT, then one
// comparison, then + and -, then primaries. Each field the text names is appended to fields as it
// is parsed, repeats included.
class Parser {
public:
    Parser(std::string_view text, const DbfTable &table, std::vector<int> &fields)
        : m_text(text), m_table(table), m_fields(fields)
    {
    }

    // The whole text must be consumed. The error quotes up to 10 characters of what was left.
    std::unique_ptr<Node> ParseAll()
    {
        auto node = ParseOr();
        Skip();
        if (m_pos != m_text.size())
            Fail("unexpected \"" + std::string(m_text.substr(m_pos, 10)) + "\"");
        return node;
    }

private:
    [[noreturn]] void Fail(const std::string &why) const
    {
        throw Error(kErrGeneral, "Index expression \"" + std::string(m_text) + "\": " + why);
    }
    void Skip()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    bool Accept(char c)
    {
        Skip();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // A word operator such as .AND. (any case) at the current position.
    bool AtWord(std::string_view word)
    {
        Skip();
        // m_pos never passes the end here, so the subtraction cannot wrap around.
        if (m_text.size() - m_pos < word.size())
            return false;
        // word must be given in upper case, since only the text is upper-cased. Nothing is
        // consumed; AcceptWord does that.
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(m_text[m_pos + i])) != word[i])
                return false;
        return true;
    }
    bool AcceptWord(std::string_view word)
    {
        if (!AtWord(word))
            return false;
        m_pos += word.size();
        return true;
    }
    // Tells an alias dot ("TABLE.FIELD") from a dot that starts a word operator.
    bool AtDotOperator() { return AtWord(".AND.") || AtWord(".OR.") || AtWord(".NOT."); }

    std::unique_ptr<Node> Binary(Node::Kind kind, std::unique_ptr<Node> left,
                                 std::unique_ptr<Node> right, std::string op = {})
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->name = std::move(op);
        node->args.push_back(std::move(left));
        node->args.push_back(std::move(right));
        return node;
    }

    std::unique_ptr<Node> ParseOr()
    {
        // m_depth counts open ParseOr, ParseNot and ParsePrimary calls, so deep parentheses or NOT
        // chains fail with an error rather than exhausting the stack.
        if (++m_depth > 64)
            Fail("nested too deeply");
        auto left = ParseAnd();
        while (AcceptWord(".OR."))
            left = Binary(Node::Kind::Or, std::move(left), ParseAnd());
        --m_depth;
        return left;
    }

    std::unique_ptr<Node> ParseAnd()
    {
        auto left = ParseNot();
        while (AcceptWord(".AND."))
            left = Binary(Node::Kind::And, std::move(left), ParseNot());
        return left;
    }

    std::unique_ptr<Node> ParseNot()
    {
        Skip();
        // A "!" means NOT unless it begins "!=".
        const bool bang =
            m_pos < m_text.size() && m_text[m_pos] == '!' && m_text.substr(m_pos, 2) != "!=";
        if (bang || AtWord(".NOT.")) {
            // Skips one character for "!" or five for ".NOT.".
            m_pos += bang ? 1 : 5;
            if (++m_depth > 64)
                Fail("nested too deeply");
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Not;
            node->args.push_back(ParseNot());
            --m_depth;
            return node;
        }
        return ParseCompare();
    }

    std::unique_ptr<Node> ParseCompare()
    {
        auto left = ParseSum();
        Skip();
        // Longest operators first, so that "<=" is not read as "<".
        static const char *const kOperators[] = {
            "==", "<>", "!=", "<=", ">=", "=", "#", "<", ">", "$"};
        // At most one comparison is taken. In "a < b < c" the second "<" is left unparsed, so
        // ParseAll reports it. "#" and "!=" are stored as "<>".
        for (const char *op : kOperators) {
            const std::string_view o(op);
            if (m_text.substr(m_pos, o.size()) == o) {
                m_pos += o.size();
                std::string name(o);
                if (name == "#" || name == "!=")
                    name = "<>";
                return Binary(Node::Kind::Compare, std::move(left), ParseSum(), name);
            }
        }
        return left;
    }

    // Left-associative: "a - b + c" is read as (a - b) + c.
    std::unique_ptr<Node> ParseSum()
    {
        auto left = ParsePrimary();
        for (;;) {
            Node::Kind kind;
            if (Accept('+'))
                kind = Node::Kind::Add;
            else if (Accept('-'))
                kind = Node::Kind::Subtract;
            else
                return left;
            auto node = std::make_unique<Node>();
            node->kind = kind;
            node->args.push_back(std::move(left));
            node->args.push_back(ParsePrimary());
            left = std::move(node);
        }
    }

    std::unique_ptr<Node> ParsePrimary()
    {
        if (++m_depth > 64)
            Fail("nested too deeply");
        Skip();
        if (m_pos >= m_text.size())
            Fail("unexpected end");
        auto node = std::make_unique<Node>();
        const char c = m_text[m_pos];
        // Checked before the number branch, so ".T." is not read as a number. m_pos - 2 is the
        // letter between the dots.
        if (AcceptWord(".T.") || AcceptWord(".F.") || AcceptWord(".Y.") || AcceptWord(".N.")) {
            const char letter = static_cast<char>(std::toupper(m_text[m_pos - 2]));
            node->kind = Node::Kind::Logical;
            node->constant = DbfValue::Bool(letter == 'T' || letter == 'Y');
        } else if (c == '(') {
            ++m_pos;
            // The bracketed expression's own node replaces the one made above.
            node = ParseOr();
            if (!Accept(')'))
                Fail("\")\" expected");
        } else if (c == '"' || c == '\'' || c == '[') {
            // A text constant runs to the next closing character and has no escapes: "[" closes
            // with "]", and a quote with the same quote.
            const char close = c == '[' ? ']' : c;
            const std::size_t end = m_text.find(close, m_pos + 1);
            if (end == std::string_view::npos)
                Fail("unterminated text constant");
            node->kind = Node::Kind::Text;
            node->constant = DbfValue::Text(std::string(m_text.substr(m_pos + 1, end - m_pos - 1)));
            m_pos = end + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            const std::size_t start = m_pos;
            while (
                m_pos < m_text.size() &&
                (std::isdigit(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '.'))
                ++m_pos;
            node->kind = Node::Kind::Number;
            node->constant = DbfValue::Float(
                std::atof(std::string(m_text.substr(start, m_pos - start)).c_str()));
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::string name = Identifier();
            Skip();
            // An alias prefix ("TABLE->FIELD" or "TABLE.FIELD") names this table.
            if (m_text.substr(m_pos, 2) == "->" ||
                (m_pos < m_text.size() && m_text[m_pos] == '.' && !AtDotOperator())) {
                m_pos += m_text[m_pos] == '.' ? 1 : 2;
                Skip();
                name = Identifier();
                Skip();
            }
            if (m_pos < m_text.size() && m_text[m_pos] == '(') {
                ++m_pos;
                node->kind = Node::Kind::Call;
                node->name = Upper(name);
                // An empty list is allowed; CheckCall then decides whether the function accepts no
                // arguments.
                if (!Accept(')')) {
                    do
                        node->args.push_back(ParseOr());
                    while (Accept(','));
                    if (!Accept(')'))
                        Fail("\")\" expected after the arguments of " + name);
                }
                CheckCall(*node);
            } else {
                // A field is kept as its index in the table, which Eval decodes for each record.
                int field = m_table.FindField(name);
                // A database container may name a field by its long name, which the table
                // keeps cut to 10 characters.
                if (field < 0 && name.size() > 10)
                    field = m_table.FindField(std::string_view(name).substr(0, 10));
                if (field < 0)
                    Fail("no field named " + name);
                node->kind = Node::Kind::Field;
                node->field = field;
                m_fields.push_back(field);
            }
        } else {
            Fail("unexpected \"" + std::string(1, c) + "\"");
        }
        --m_depth;
        return node;
    }

    std::string Identifier()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
            ++m_pos;
        if (start == m_pos)
            Fail("a name is expected");
        return std::string(m_text.substr(start, m_pos - start));
    }

    // Rejects unknown names and wrong argument counts while parsing, so Eval can index args[0] to
    // args[2] without checking them.
    void CheckCall(const Node &node) const
    {
        struct Arity {
            const char *name;
            std::size_t min, max;
        };
        static const Arity kFunctions[] = {
            {"UPPER", 1, 1},   {"LOWER", 1, 1}, {"STR", 1, 3},     {"DTOS", 1, 1},
            {"SUBSTR", 2, 3},  {"LEFT", 2, 2},  {"RIGHT", 2, 2},   {"TRIM", 1, 1},
            {"RTRIM", 1, 1},   {"LTRIM", 1, 1}, {"ALLTRIM", 1, 1}, {"VAL", 1, 1},
            {"DELETED", 0, 0}, {"EMPTY", 1, 1}, {"IIF", 3, 3},
        };
        for (const Arity &a : kFunctions)
            if (node.name == a.name) {
                if (node.args.size() < a.min || node.args.size() > a.max)
                    Fail(node.name + " takes " + std::to_string(a.min) +
                         (a.max != a.min ? " to " + std::to_string(a.max) : std::string()) +
                         " arguments");
                return;
            }
        Fail("unknown function " + node.name);
    }

    std::string_view m_text;
    const DbfTable &m_table;
    std::vector<int> &m_fields;
    std::size_t m_pos = 0;
    int m_depth = 0;
};

// Texts and raw bytes are used as they are; other kinds go through ToText.
std::string AsText(const DbfValue &v)
{
    return v.kind == DbfValue::Kind::Text || v.kind == DbfValue::Kind::Bytes ? v.s : v.ToText();
}

// Only a true Bool counts; a null or any other kind is false.
bool IsTrue(const DbfValue &v)
{
    return v.kind == DbfValue::Kind::Bool && v.i != 0;
}

bool IsText(const DbfValue &v)
{
    return v.kind == DbfValue::Kind::Text || v.kind == DbfValue::Kind::Bytes;
}

// A string of blanks only trims to an empty string.
std::string_view TrimRight(std::string_view s)
{
    const std::size_t end = s.find_last_not_of(' ');
    return s.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// Comparisons as the xBase languages make them: "=" on texts is true when the left one
// begins with the right one, "==" compares whole texts (trailing blanks aside), the others
// compare texts padded with blanks; "$" finds the left text in the right one. A comparison
// with a null is null (false in a FOR clause).
DbfValue Compare(const std::string &op, const DbfValue &a, const DbfValue &b)
{
    if (a.IsNull() || b.IsNull())
        return DbfValue::Null();
    if (op == "$")
        return DbfValue::Bool(AsText(b).find(AsText(a)) != std::string::npos);
    int c = 0;
    if (IsText(a) && IsText(b)) {
        // For example, "ABCD" = "AB" is true, "AB" = "AB  " is true because the right side's
        // trailing blanks are ignored, and "AB" = "ABC" is false.
        if (op == "=")
            return DbfValue::Bool(a.s.compare(0, b.s.size(), b.s) == 0 ||
                                  (a.s.size() < b.s.size() && TrimRight(b.s) == a.s));
        if (op == "==")
            return DbfValue::Bool(TrimRight(a.s) == TrimRight(b.s));
        // Pads the shorter text with blanks, so "AB" and "AB " compare equal.
        std::string x = a.s, y = b.s;
        x.resize(std::max(x.size(), y.size()), ' ');
        y.resize(x.size(), ' ');
        const int r = x.compare(y);
        c = (r > 0) - (r < 0);
    } else if (IsText(a) != IsText(b)) {
        throw Error(kErrGeneral,
                    "Index expression: a text is compared with a value of another type");
    } else {
        // Neither side is null or text here, so CompareDbfKeys orders the two by their double
        // values.
        c = CompareDbfKeys(a, b);
    }
    if (op == "=" || op == "==")
        return DbfValue::Bool(c == 0);
    if (op == "<>")
        return DbfValue::Bool(c != 0);
    if (op == "<")
        return DbfValue::Bool(c < 0);
    if (op == "<=")
        return DbfValue::Bool(c <= 0);
    if (op == ">")
        return DbfValue::Bool(c > 0);
    // Only ">=" reaches this point, among the operators the parser can produce.
    return DbfValue::Bool(c >= 0);
}

DbfValue Eval(const Node &n, const DbfTable &table, std::string_view record)
{
    switch (n.kind) {
    case Node::Kind::Text:
    case Node::Kind::Number:
    case Node::Kind::Logical:
        return n.constant;
    case Node::Kind::And:
        // && and || stop early, so the right operand is evaluated only when it can change the
        // result. A null operand counts as false.
        return DbfValue::Bool(IsTrue(Eval(*n.args[0], table, record)) &&
                              IsTrue(Eval(*n.args[1], table, record)));
    case Node::Kind::Or:
        return DbfValue::Bool(IsTrue(Eval(*n.args[0], table, record)) ||
                              IsTrue(Eval(*n.args[1], table, record)));
    case Node::Kind::Not: {
        const DbfValue v = Eval(*n.args[0], table, record);
        // NOT of a null, or of any value that is not a Bool, gives null.
        return v.kind == DbfValue::Kind::Bool ? DbfValue::Bool(v.i == 0) : DbfValue::Null();
    }
    case Node::Kind::Compare:
        return Compare(n.name, Eval(*n.args[0], table, record), Eval(*n.args[1], table, record));
    case Node::Kind::Field: {
        DbfValue v;
        table.DecodeValue(record, n.field, v);
        const DbfFieldDescriptor &f = table.fields()[static_cast<std::size_t>(n.field)];
        // Character and varchar fields are always returned as text padded with blanks to the
        // field's length in code points, with a null read as empty text first.
        if (f.type == 'C' || f.type == 'V') {
            if (v.IsNull())
                v = DbfValue::Text({});
            v.kind = DbfValue::Kind::Text;
            v.s = PadRight(std::move(v.s), static_cast<std::size_t>(f.length));
        }
        return v;
    }
    case Node::Kind::Add:
    case Node::Kind::Subtract: {
        DbfValue a = Eval(*n.args[0], table, record);
        const DbfValue b = Eval(*n.args[1], table, record);
        // Either side being Text makes the operation join texts; Bytes alone does not.
        const bool text = a.kind == DbfValue::Kind::Text || b.kind == DbfValue::Kind::Text;
        if (text) {
            std::string left = AsText(a);
            std::string right = AsText(b);
            if (n.kind == Node::Kind::Subtract) {
                // "-" joins texts with the left one's trailing blanks moved to the end.
                std::size_t keep = left.find_last_not_of(' ');
                keep = keep == std::string::npos ? 0 : keep + 1;
                const std::size_t blanks = left.size() - keep;
                left.resize(keep);
                right.append(blanks, ' ');
            }
            return DbfValue::Text(left + right);
        }
        // A null operand yields the other operand unchanged; two nulls give null.
        if (a.IsNull() || b.IsNull())
            return a.IsNull() ? b : a;
        const double sum =
            n.kind == Node::Kind::Add ? a.AsDouble() + b.AsDouble() : a.AsDouble() - b.AsDouble();
        // A date or date-time on the left keeps its kind and takes the sum as its d, so date + 1
        // stays a date.
        if (a.kind == DbfValue::Kind::Date || a.kind == DbfValue::Kind::DateTime) {
            a.d = sum;
            return a;
        }
        return DbfValue::Float(sum);
    }
    case Node::Kind::Call:
        break;
    }
    // Every argument is evaluated before the function runs, so IIF evaluates both branches.
    std::vector<DbfValue> args;
    args.reserve(n.args.size());
    for (const auto &arg : n.args)
        args.push_back(Eval(*arg, table, record));
    const std::string &f = n.name;
    if (f == "UPPER")
        return DbfValue::Text(Utf8Upper(AsText(args[0])));
    if (f == "LOWER")
        return DbfValue::Text(Utf8Lower(AsText(args[0])));
    if (f == "STR") {
        // The width defaults to 10 and the decimals to 0. A width outside 1 to 255 or decimals
        // outside 0 to 18 give empty text.
        const int width = args.size() > 1 ? static_cast<int>(args[1].AsDouble()) : 10;
        const int decimals = args.size() > 2 ? static_cast<int>(args[2].AsDouble()) : 0;
        if (width < 1 || width > 255 || decimals < 0 || decimals > 18)
            return DbfValue::Text({});
        char buf[320];
        const int len =
            std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, args[0].AsDouble());
        // A number too wide for the width becomes asterisks: STR(12345.6, 4) gives "****".
        if (len > width)
            return DbfValue::Text(std::string(static_cast<std::size_t>(width), '*'));
        return DbfValue::Text(buf);
    }
    if (f == "DTOS") {
        // A value that is not a date gives 8 blanks.
        if (args[0].kind != DbfValue::Kind::Date && args[0].kind != DbfValue::Kind::DateTime)
            return DbfValue::Text("        ");
        int y = 0, m = 0, d = 0;
        // The floor drops a date-time's time of day before the date is written as YYYYMMDD.
        DbfCivilFromDays(static_cast<std::int64_t>(std::floor(args[0].d)), y, m, d);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        return DbfValue::Text(buf);
    }
    if (f == "SUBSTR" || f == "LEFT" || f == "RIGHT") {
        const std::string s = AsText(args[0]);
        const auto length = static_cast<std::int64_t>(Utf8Length(s));
        // Positions count code points. For example, SUBSTR("HELLO", 2, 3) starts at index 1 and
        // gives "ELL", and RIGHT("HELLO", 2) starts at 5 - 2 = 3 and gives "LO".
        std::int64_t start = 0, count = length;
        if (f == "SUBSTR") {
            start = static_cast<std::int64_t>(args[1].AsDouble()) - 1;
            if (args.size() > 2)
                count = static_cast<std::int64_t>(args[2].AsDouble());
        } else if (f == "LEFT") {
            count = static_cast<std::int64_t>(args[1].AsDouble());
        } else {
            count = static_cast<std::int64_t>(args[1].AsDouble());
            start = length - count;
        }
        // Out-of-range starts and counts are clamped to the text, so RIGHT with a count past the
        // length gives the whole text and a negative count gives empty text.
        start = std::max<std::int64_t>(0, std::min(start, length));
        count = std::max<std::int64_t>(0, std::min(count, length - start));
        const std::size_t from = ByteOffsetOfChar(s, static_cast<std::size_t>(start));
        const std::size_t to = ByteOffsetOfChar(s, static_cast<std::size_t>(start + count));
        return DbfValue::Text(s.substr(from, to - from));
    }
    if (f == "TRIM" || f == "RTRIM" || f == "LTRIM" || f == "ALLTRIM") {
        std::string s = AsText(args[0]);
        // TRIM behaves like RTRIM.
        if (f != "LTRIM") {
            const std::size_t end = s.find_last_not_of(' ');
            s.resize(end == std::string::npos ? 0 : end + 1);
        }
        if (f == "LTRIM" || f == "ALLTRIM")
            s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
        return DbfValue::Text(std::move(s));
    }
    if (f == "VAL")
        return DbfValue::Float(std::atof(AsText(args[0]).c_str()));
    // The record's first byte is its deletion flag; "*" marks a deleted record.
    if (f == "DELETED")
        return DbfValue::Bool(!record.empty() && record[0] == '*');
    if (f == "EMPTY") {
        const DbfValue &v = args[0];
        if (v.IsNull())
            return DbfValue::Bool(true);
        if (IsText(v))
            return DbfValue::Bool(TrimRight(v.s).empty());
        // A value that is neither null nor text is empty when its double value is 0.
        return DbfValue::Bool(v.AsDouble() == 0);
    }
    if (f == "IIF")
        return IsTrue(args[0]) ? args[1] : args[2];
    // Only reached for names CheckCall did not admit, which parsing never lets through.
    return DbfValue::Null();
}

} // namespace

// Parses the whole text at once and throws Error if it does not parse. The table is kept by
// pointer for Evaluate, so it must outlive the expression.
DbfKeyExpression::DbfKeyExpression(std::string_view text, const DbfTable &table)
    : m_text(text), m_table(&table)
{
    Parser parser(text, table, m_fields);
    m_root = parser.ParseAll();
}

// Defined here, where Node is complete, so the unique_ptr members can be destroyed and moved.
DbfKeyExpression::~DbfKeyExpression() = default;
DbfKeyExpression::DbfKeyExpression(DbfKeyExpression &&) noexcept = default;
DbfKeyExpression &DbfKeyExpression::operator=(DbfKeyExpression &&) noexcept = default;

DbfValue DbfKeyExpression::Evaluate(std::string_view record) const
{
    return Eval(*m_root, *m_table, record);
}

bool DbfKeyExpression::IsTrueFor(std::string_view record) const
{
    return IsTrue(Eval(*m_root, *m_table, record));
}

// True only when the whole expression is a single nullable field.
bool DbfKeyExpression::IsNullableField() const
{
    return m_root->kind == Node::Kind::Field &&
           m_table->fields()[static_cast<std::size_t>(m_root->field)].IsNullable();
}

int CompareDbfKeys(const DbfValue &a, const DbfValue &b, bool caseInsensitive)
{
    // A null sorts before any value, and two nulls are equal.
    if (a.IsNull() || b.IsNull())
        return (a.IsNull() ? 0 : 1) - (b.IsNull() ? 0 : 1);
    const bool textA = a.kind == DbfValue::Kind::Text || a.kind == DbfValue::Kind::Bytes;
    const bool textB = b.kind == DbfValue::Kind::Text || b.kind == DbfValue::Kind::Bytes;
    if (textA && textB) {
        if (caseInsensitive)
            return CompareTextNoCase(a.s, b.s);
        const int c = a.s.compare(b.s);
        return (c > 0) - (c < 0);
    }
    // Any text sorts after any value that is not text.
    if (textA != textB)
        return textA ? 1 : -1;
    const double x = a.AsDouble(), y = b.AsDouble();
    return (x > y) - (x < y);
}

} // namespace vellum::engine
