// Tokenizer, recursive-descent parser and evaluator of filter expressions.
#include "engine/filter_expression.h"

#include "engine/date_time.h"
#include "engine/error.h"
#include "engine/unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vellum::engine {

namespace {

enum class Tok {
    End,
    Name,   // a field name (plain, [bracketed] or "quoted") or a keyword
    String, // 'constant'
    Number,
    Op, // = <> != < <= > >= + - * / % ( ) !
};

struct Token {
    Tok kind = Tok::End;
    std::string text;
    bool quotedName = false; // [name] or "name": never a keyword
    // The 1-based byte offset where the token starts, after skipped blanks; the End token gets the
    // text length plus one, e.g. 6 for "a = 1".
    std::size_t pos = 0;     // from 1
};

using Op = FilterOp;

// Every parse failure goes through here as kErrFilterSyntax with the 1-based position, the form
// FilterExpression::Parse documents to its callers.
[[noreturn]] void SyntaxError(std::size_t pos, const std::string &what)
{
    throw Error(kErrFilterSyntax,
                "Filter expression error at position " + std::to_string(pos) + ": " + what);
}

bool IsNameStart(unsigned char c)
{
    // Bytes of 0x80 and above count as name characters, so UTF-8 encoded letters can appear in
    // unquoted field names without being decoded.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    // After the first character, digits, '.', '$' and '#' are also allowed, so "ORDER.NO" or
    // "AMT$" is read as one name.
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '$' || c == '#';
}

std::vector<Token> Tokenize(std::string_view t)
{
    std::vector<Token> out;
    std::size_t i = 0;
    while (true) {
        // Every byte up to and including space, control characters as well, separates tokens.
        while (i < t.size() && static_cast<unsigned char>(t[i]) <= ' ')
            ++i;
        Token tok;
        tok.pos = i + 1;
        if (i >= t.size()) {
            out.push_back(tok);
            return out;
        }
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (c == '\'') {
            tok.kind = Tok::String;
            ++i;
            while (true) {
                if (i >= t.size())
                    SyntaxError(tok.pos, "unterminated string constant");
                // Two quotes inside a constant stand for one: 'it''s' gives the text it's, and a
                // single quote closes the constant.
                if (t[i] == '\'') {
                    if (i + 1 < t.size() && t[i + 1] == '\'') {
                        tok.text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                tok.text += t[i++];
            }
        } else if (c == '[' || c == '"') {
            const char close = c == '[' ? ']' : '"';
            tok.kind = Tok::Name;
            tok.quotedName = true;
            // A bracketed or double-quoted name ends at the first matching closer; unlike string
            // constants there is no doubled-character escape, so such a name cannot contain its
            // own closer.
            const std::size_t end = t.find(close, i + 1);
            if (end == std::string_view::npos)
                SyntaxError(tok.pos, std::string("missing ") + close + " after the field name");
            tok.text = std::string(t.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if ((c >= '0' && c <= '9') ||
                   (c == '.' && i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '9')) {
            // A leading '.' starts a number only when a digit follows, so ".5" is a number while a
            // lone '.' reaches the operator branch and is refused.
            tok.kind = Tok::Number;
            // Digits and dots are collected freely, so "1.2.3" becomes one token and is refused
            // later in ParsePrimary, when from_chars stops short of its end.
            while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.'))
                tok.text += t[i++];
            // An exponent is taken only when a digit follows "e", "e+" or "e-": "1.5e-3" is one
            // token, while in "2e" the number ends at 2 and "e" starts a name.
            if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < t.size() && (t[j] == '+' || t[j] == '-'))
                    ++j;
                if (j < t.size() && t[j] >= '0' && t[j] <= '9') {
                    tok.text += t.substr(i, j - i);
                    i = j;
                    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
                        tok.text += t[i++];
                }
            }
        } else if (IsNameStart(c)) {
            tok.kind = Tok::Name;
            while (i < t.size() && IsNameChar(static_cast<unsigned char>(t[i])))
                tok.text += t[i++];
        } else {
            tok.kind = Tok::Op;
            // Two-character operators are tried first, so "<=" is not split into "<" and "=", and
            // "!=" is not read as a NOT.
            const std::string_view two = t.substr(i, 2);
            if (two == "<>" || two == "<=" || two == ">=" || two == "!=") {
                tok.text = std::string(two);
                i += 2;
            } else if (std::string_view("=<>+-*/%()!").find(static_cast<char>(c)) !=
                       std::string_view::npos) {
                tok.text = std::string(1, static_cast<char>(c));
                ++i;
            } else {
                SyntaxError(tok.pos,
                            "unexpected character '" + std::string(1, static_cast<char>(c)) + "'");
            }
        }
        out.push_back(std::move(tok));
    }
}

} // namespace

namespace {

using Node = FilterExpression::Node;

// Parsing and evaluation recurse: brackets, "not" and signs may nest this deep, and a chain of
// "and"/"or" may be this long, before the text is refused (instead of the stack running out).
constexpr int kMaxNesting = 500;
// kMaxTreeDepth is checked on node depth because the parsing loops build and/or chains without
// recursing, while Eval recurses once per tree level; kMaxNesting covers the parser's own
// recursion.
constexpr int kMaxTreeDepth = 5000;

// Raised by the evaluator for a failed numeric conversion, integer overflow or division by zero;
// Matches turns it into a non-matching record.
struct EvalError {};

// Recursive descent over the token vector, one method per precedence level from ParseOr down to
// ParsePrimary; it appends each field index it resolves to used, in order of appearance.
class Parser {
public:
    Parser(std::string_view text, const std::vector<FilterField> &fields, FilterOptions options,
           std::vector<int> &used)
        : m_tokens(Tokenize(text)), m_fields(fields), m_options(options), m_used(used)
    {
    }

    std::unique_ptr<Node> ParseAll()
    {
        // The whole text must form one expression; after ParseOr, a leftover token such as the 2
        // in "a = 1 2" is reported at its position.
        if (Peek().kind == Tok::End)
            SyntaxError(Peek().pos, "the filter is empty");
        auto node = ParseOr();
        if (Peek().kind != Tok::End)
            SyntaxError(Peek().pos, "unexpected '" + Peek().text + "'");
        return node;
    }

private:
    const Token &Peek() const { return m_tokens[m_pos]; }
    Token Take() { return m_tokens[m_pos++]; }
    bool IsKeyword(const Token &t, const char *kw) const
    {
        return t.kind == Tok::Name && !t.quotedName && EqualsAsciiNoCase(t.text, kw);
    }
    bool IsOp(const Token &t, const char *op) const { return t.kind == Tok::Op && t.text == op; }

    std::unique_ptr<Node> Make(Op op, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->op = op;
        // Depth is one more than the deeper child, so a left-leaning chain "a and b and c" grows
        // by one per operator and is refused once it would exceed kMaxTreeDepth.
        n->depth = 1 + std::max(l ? l->depth : 0, r ? r->depth : 0);
        if (n->depth > kMaxTreeDepth)
            SyntaxError(Peek().pos, "the filter is too long (more than " +
                                        std::to_string(kMaxTreeDepth) + " conditions in a row)");
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    // One level of nesting for the lifetime of the object.
    struct Nest {
        Parser &parser;
        // Brackets, NOT and signs hold a Nest while they recurse; the destructor lowers the count
        // again as each recursive call returns.
        explicit Nest(Parser &p) : parser(p)
        {
            if (++parser.m_nesting > kMaxNesting)
                SyntaxError(parser.Peek().pos, "the filter is nested too deeply (more than " +
                                                   std::to_string(kMaxNesting) + " levels)");
        }
        ~Nest() { --parser.m_nesting; }
        Nest(const Nest &) = delete;
        Nest &operator=(const Nest &) = delete;
    };

    std::unique_ptr<Node> ParseOr()
    {
        auto left = ParseAnd();
        // OR and XOR share one precedence level and group to the left: "a or b xor c" is (a or b)
        // xor c.
        while (IsKeyword(Peek(), "or") || IsKeyword(Peek(), "xor")) {
            // Take returns a copy, so the taken token can still be tested after the position has
            // moved on.
            const Op op = IsKeyword(Take(), "or") ? Op::Or : Op::Xor;
            left = Make(op, std::move(left), ParseAnd());
        }
        return left;
    }

    std::unique_ptr<Node> ParseAnd()
    {
        auto left = ParseNot();
        // AND binds tighter than OR: "a or b and c" parses as a or (b and c).
        while (IsKeyword(Peek(), "and")) {
            Take();
            left = Make(Op::And, std::move(left), ParseNot());
        }
        return left;
    }

    std::unique_ptr<Node> ParseNot()
    {
        // NOT recurses to the right, so "not not a" gives two nested Not nodes, each counting
        // toward kMaxNesting.
        if (IsKeyword(Peek(), "not") || IsOp(Peek(), "!")) {
            Take();
            const Nest nest(*this);
            return Make(Op::Not, ParseNot(), nullptr);
        }
        return ParseCompare();
    }

    // At most one comparison per level: in "a < b < c" parsing stops after "a < b" and ParseAll
    // refuses the leftover "<".
    std::unique_ptr<Node> ParseCompare()
    {
        auto left = ParseSum();
        const Token &t = Peek();
        if (IsKeyword(t, "is")) {
            Take();
            bool negated = false;
            if (IsKeyword(Peek(), "not")) {
                Take();
                negated = true;
            }
            // IS must be followed by NULL or NOT NULL; in "a is 5" the error points at the 5.
            if (!IsKeyword(Peek(), "null"))
                SyntaxError(Peek().pos, "NULL expected after IS");
            Take();
            return Make(negated ? Op::IsNotNull : Op::IsNull, std::move(left), nullptr);
        }
        // A non-comparison operator such as ")" or a keyword is left for the caller to consume.
        if (t.kind != Tok::Op)
            return left;
        Op op;
        if (t.text == "=")
            op = Op::Eq;
        else if (t.text == "<>" || t.text == "!=")
            op = Op::Ne;
        else if (t.text == "<")
            op = Op::Lt;
        else if (t.text == "<=")
            op = Op::Le;
        else if (t.text == ">")
            op = Op::Gt;
        else if (t.text == ">=")
            op = Op::Ge;
        else
            return left;
        Take();
        auto right = ParseSum();
        // Typify runs both ways so the constant may stand on either side: "'42' = Qty" and "Qty =
        // '42'" both turn the text into the integer 42 when Qty is an integer field.
        Typify(*left, *right);
        Typify(*right, *left);
        return Make(op, std::move(left), std::move(right));
    }

    // A string constant compared with a typed field is read once as that type.
    void Typify(Node &constant, const Node &other)
    {
        // Only a whole text constant directly opposite a field is converted; partial constants
        // stay text so prefix matching still works, and a constant opposite an expression such as
        // "f + 1" is left alone.
        if (constant.op != Op::Const || constant.partial ||
            constant.constant.kind() != ValueKind::Text || other.op != Op::Field)
            return;
        const std::string &text = constant.constant.textValue();
        // A date that does not parse fails the whole parse, whereas failed numeric or boolean
        // conversions leave the text for run-time comparison.
        if (IsDateTimeType(other.fieldType)) {
            const auto d = ParseDateTime(text);
            if (!d)
                SyntaxError(m_lastConstPos, "'" + text + "' is not a valid date");
            constant.constant.SetDateTime(*d);
        } else if (IsNumericType(other.fieldType)) {
            try {
                const double v = constant.constant.ToFloat();
                // Whole values below 9e18 in magnitude become integers for integer fields, keeping
                // the int64 cast in range: '4.5' gives SetFloat(4.5), and '1e19' stays a float.
                if (IsIntegerType(other.fieldType) && v == std::trunc(v) && std::fabs(v) < 9e18)
                    constant.constant.SetInt(static_cast<std::int64_t>(v));
                else
                    constant.constant.SetFloat(v);
            } catch (const Error &) {
                // stays a text; compared as text at run time
            }
        } else if (other.fieldType == FieldType::ftBoolean) {
            try {
                constant.constant.SetBool(constant.constant.ToBool());
            } catch (const Error &) {
            }
        }
    }

    // Plus and minus group to the left: "a - b - c" is (a - b) - c; *, / and % bind tighter
    // through ParseTerm.
    std::unique_ptr<Node> ParseSum()
    {
        auto left = ParseTerm();
        while (IsOp(Peek(), "+") || IsOp(Peek(), "-")) {
            const Op op = Take().text == "+" ? Op::Add : Op::Sub;
            left = Make(op, std::move(left), ParseTerm());
        }
        return left;
    }

    std::unique_ptr<Node> ParseTerm()
    {
        auto left = ParseUnary();
        while (IsOp(Peek(), "*") || IsOp(Peek(), "/") || IsOp(Peek(), "%")) {
            const std::string op = Take().text;
            left = Make(op == "*" ? Op::Mul : (op == "/" ? Op::Div : Op::Mod), std::move(left),
                        ParseUnary());
        }
        return left;
    }

    // Signs recurse to the right under Nest; "+" adds no node, so "+x" parses exactly as "x",
    // while "-" adds a Neg.
    std::unique_ptr<Node> ParseUnary()
    {
        if (IsOp(Peek(), "-")) {
            Take();
            const Nest nest(*this);
            return Make(Op::Neg, ParseUnary(), nullptr);
        }
        if (IsOp(Peek(), "+")) {
            Take();
            const Nest nest(*this);
            return ParseUnary();
        }
        return ParsePrimary();
    }

    std::unique_ptr<Node> ParsePrimary()
    {
        const Token t = Take();
        auto n = std::make_unique<Node>();
        switch (t.kind) {
        case Tok::End:
            SyntaxError(t.pos, "a value or field name expected at the end of the filter");
        case Tok::String:
            m_lastConstPos = t.pos;
            // A trailing '*' makes the node partial, with the rest stored as its prefix, unless
            // noPartialCompare is set, in which case '*' stays an ordinary character; '' is never
            // partial.
            if (!m_options.noPartialCompare && !t.text.empty() && t.text.back() == '*') {
                n->partial = true;
                n->constant.SetText(std::string_view(t.text).substr(0, t.text.size() - 1));
            } else {
                n->constant.SetText(t.text);
            }
            return n;
        case Tok::Number: {
            // Numbers without a dot or exponent are tried as 64-bit integers first; one too large,
            // such as 99999999999999999999, fails from_chars and falls through to a double.
            if (t.text.find('.') == std::string::npos &&
                t.text.find_first_of("eE") == std::string::npos) {
                std::int64_t v = 0;
                const auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
                if (r.ec == std::errc() && r.ptr == t.text.data() + t.text.size()) {
                    n->constant.SetInt(v);
                    return n;
                }
            }
            double d = 0;
            const auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), d);
            // Also refuses tokens that from_chars reads only in part, such as "1.2.3".
            if (r.ec != std::errc() || r.ptr != t.text.data() + t.text.size())
                SyntaxError(t.pos, "'" + t.text + "' is not a valid number");
            n->constant.SetFloat(d);
            return n;
        }
        case Tok::Name:
            if (!t.quotedName) {
                // NULL returns the node unchanged, as a Const whose constant was never set, which
                // is the null constant.
                if (EqualsAsciiNoCase(t.text, "null"))
                    return n;
                if (EqualsAsciiNoCase(t.text, "true") || EqualsAsciiNoCase(t.text, "false")) {
                    n->constant.SetBool(EqualsAsciiNoCase(t.text, "true"));
                    return n;
                }
                // Unquoted keywords cannot be field names; a field called And must be written
                // [And] or "And".
                for (const char *kw : {"and", "or", "xor", "not", "is"})
                    if (EqualsAsciiNoCase(t.text, kw))
                        SyntaxError(t.pos,
                                    "a value or field name expected before '" + t.text + "'");
            }
            // Field names match through EqualsNoCase, and the first match wins; each reference is
            // appended to m_used, so "a > 1 and a < 5" records a's index twice.
            for (std::size_t i = 0; i < m_fields.size(); ++i)
                if (EqualsNoCase(m_fields[i].name, t.text)) {
                    n->op = Op::Field;
                    n->field = static_cast<int>(i);
                    n->fieldType = m_fields[i].type;
                    m_used.push_back(n->field);
                    return n;
                }
            SyntaxError(t.pos, "field '" + t.text + "' not found");
        case Tok::Op:
            // Brackets return the inner tree itself and add no node, so they count against
            // kMaxNesting but not against tree depth.
            if (t.text == "(") {
                const Nest nest(*this);
                auto inner = ParseOr();
                if (!IsOp(Peek(), ")"))
                    SyntaxError(Peek().pos, "')' expected");
                Take();
                return inner;
            }
            SyntaxError(t.pos, "a value or field name expected before '" + t.text + "'");
        }
        SyntaxError(t.pos, "unexpected token");
    }

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    const std::vector<FilterField> &m_fields;
    FilterOptions m_options;
    std::vector<int> &m_used;
    int m_nesting = 0;
    std::size_t m_lastConstPos = 0;
};

bool Truth(const Value &v)
{
    // A value that ToBool refuses counts as false, both for AND/OR operands and for the final
    // Matches result.
    try {
        return v.ToBool();
    } catch (const Error &) {
        return false;
    }
}

bool IsNumeric(const Value &v)
{
    return v.kind() != ValueKind::Text && v.kind() != ValueKind::Null;
}

// Cuts text to n code points.
std::string_view Leading(std::string_view text, std::size_t n)
{
    // Steps n code points with NextCodePoint, so the cut never splits a UTF-8 sequence; a text
    // shorter than n comes back whole.
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < text.size(); ++i)
        NextCodePoint(text, pos);
    return text.substr(0, pos);
}

int CompareText(std::string_view a, std::string_view b, bool ci)
{
    // Returns -1, 0 or 1 in both modes; without ci the comparison is byte by byte.
    if (ci)
        return CompareTextNoCase(a, b);
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Walks the tree recursively for each record; each operator node writes into its own mutable
// result and returns a reference to it, so one expression must not be evaluated by two threads at
// once.
class Evaluator {
public:
    Evaluator(FilterRecord &record, FilterOptions options) : m_record(record), m_options(options) {}

    // Returns a reference to the node's constant, the record's field value or the node's result,
    // so callers read it before the same node is evaluated again.
    const Value &Eval(const Node &n)
    {
        switch (n.op) {
        case Op::Const:
            return n.constant;
        case Op::Field:
            return m_record.FieldValue(n.field);
        case Op::Not:
            n.result.SetBool(!Truth(Eval(*n.left)));
            return n.result;
        case Op::And:
            // && and || short-circuit, so the right side is not evaluated when the left side
            // decides, and an error there cannot fail the record.
            n.result.SetBool(Truth(Eval(*n.left)) && Truth(Eval(*n.right)));
            return n.result;
        case Op::Or:
            n.result.SetBool(Truth(Eval(*n.left)) || Truth(Eval(*n.right)));
            return n.result;
        case Op::Xor:
            n.result.SetBool(Truth(Eval(*n.left)) != Truth(Eval(*n.right)));
            return n.result;
        case Op::IsNull:
        case Op::IsNotNull: {
            const Value &v = Eval(*n.left);
            const bool isNull = v.IsNull();
            n.result.SetBool(n.op == Op::IsNull ? isNull : !isNull);
            return n.result;
        }
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
            n.result.SetBool(Compare(n));
            return n.result;
        case Op::Neg: {
            const Value &v = Eval(*n.left);
            // Negating INT64_MIN would overflow int64, so that value and non-integers go through
            // Num as doubles; a text that is no number raises EvalError.
            if (v.IsNull())
                n.result.SetNull();
            else if (v.kind() == ValueKind::Integer && v.intValue() != INT64_MIN)
                n.result.SetInt(-v.intValue());
            else
                n.result.SetFloat(-Num(v));
            return n.result;
        }
        default:
            return Arith(n);
        }
    }

private:
    double Num(const Value &v)
    {
        try {
            return v.ToFloat();
        } catch (const Error &) {
            throw EvalError{};
        }
    }

    const Value &Arith(const Node &n)
    {
        const Value &a = Eval(*n.left);
        const Value &b = Eval(*n.right);
        // Null in arithmetic gives null, so "Price * 2 = 0" is false for a null Price, because
        // only null = null compares equal.
        if (a.IsNull() || b.IsNull()) {
            n.result.SetNull();
            return n.result;
        }
        // Only text plus text concatenates; '5' + 1 goes through Num and gives the float 6.
        if (n.op == Op::Add && a.kind() == ValueKind::Text && b.kind() == ValueKind::Text) {
            std::string joined = a.textValue();
            joined += b.textValue();
            n.result.SetText(joined);
            return n.result;
        }
        // Integer arithmetic stays exact, with overflow checked; division always uses doubles, so
        // 7 / 2 gives 3.5.
        if (a.kind() == ValueKind::Integer && b.kind() == ValueKind::Integer && n.op != Op::Div) {
            const std::int64_t x = a.intValue(), y = b.intValue();
            std::int64_t r = 0;
            switch (n.op) {
            case Op::Add:
                if (__builtin_add_overflow(x, y, &r))
                    throw EvalError{};
                break;
            case Op::Sub:
                if (__builtin_sub_overflow(x, y, &r))
                    throw EvalError{};
                break;
            case Op::Mul:
                if (__builtin_mul_overflow(x, y, &r))
                    throw EvalError{};
                break;
            default: // Mod
                // INT64_MIN % -1 is excluded because its quotient overflows; the C++ remainder
                // takes the dividend's sign, so 7 % -2 is 1.
                if (y == 0 || (x == INT64_MIN && y == -1))
                    throw EvalError{};
                r = x % y;
                break;
            }
            n.result.SetInt(r);
            return n.result;
        }
        const double x = Num(a), y = Num(b);
        double r = 0;
        // Division or fmod by zero raises EvalError instead of giving infinity or NaN; afterwards
        // a date plus or minus a number stays a date, while a date minus a date is a plain float.
        switch (n.op) {
        case Op::Add:
            r = x + y;
            break;
        case Op::Sub:
            r = x - y;
            break;
        case Op::Mul:
            r = x * y;
            break;
        case Op::Div:
            if (y == 0)
                throw EvalError{};
            r = x / y;
            break;
        default:
            if (y == 0)
                throw EvalError{};
            r = std::fmod(x, y);
            break;
        }
        // A date plus or minus days stays a date.
        if ((n.op == Op::Add || n.op == Op::Sub) &&
            (a.kind() == ValueKind::DateTime) != (b.kind() == ValueKind::DateTime))
            n.result.SetDateTime(r);
        else
            n.result.SetFloat(r);
        return n.result;
    }

    bool Compare(const Node &n)
    {
        const Value &a = Eval(*n.left);
        const Value &b = Eval(*n.right);
        const bool ci = m_options.caseInsensitive;
        // Partial compare: the other side's text against the constant's prefix.
        const Node *partialNode = n.right->partial  ? n.right.get()
                                  : n.left->partial ? n.left.get()
                                                    : nullptr;
        // With a partial constant, 'Sm*' = Name cuts "Smith" to its first 2 code points, "Sm", and
        // finds it equal; when the constant stands on the left the result is negated so the
        // operator still reads left to right.
        if (partialNode) {
            const Value &prefixValue = partialNode == n.right.get() ? b : a;
            const Value &other = partialNode == n.right.get() ? a : b;
            const std::string &prefix = prefixValue.textValue();
            std::string text;
            other.AppendText(text);
            int c = CompareText(Leading(text, Utf8Length(prefix)), prefix, ci);
            if (partialNode == n.left.get())
                c = -c;
            return Outcome(n.op, c);
        }
        // Against text, null counts as empty text, so Name > null is true for "abc" and Name =
        // null for an empty Name; otherwise only null = null and a value <> null are true.
        if (a.IsNull() || b.IsNull()) {
            // Text comparisons read null as the empty text.
            const Value &other = a.IsNull() ? b : a;
            if (other.kind() == ValueKind::Text) {
                const int c = a.IsNull() ? CompareText("", b.textValue(), ci)
                                         : CompareText(a.textValue(), "", ci);
                return Outcome(n.op, c);
            }
            const bool bothNull = a.IsNull() && b.IsNull();
            if (n.op == Op::Eq)
                return bothNull;
            if (n.op == Op::Ne)
                return !bothNull;
            return false;
        }
        if (a.kind() == ValueKind::Text && b.kind() == ValueKind::Text)
            return Outcome(n.op, CompareText(a.textValue(), b.textValue(), ci));
        (void)IsNumeric;
        // Other kind pairs, such as a date against a number, go to CompareValues together with the
        // case option.
        return Outcome(n.op, CompareValues(a, b, ci));
    }

    static bool Outcome(Op op, int c)
    {
        // Maps a -1/0/1 comparison result to the operator; the default case is Ge, the only
        // comparison left.
        switch (op) {
        case Op::Eq:
            return c == 0;
        case Op::Ne:
            return c != 0;
        case Op::Lt:
            return c < 0;
        case Op::Le:
            return c <= 0;
        case Op::Gt:
            return c > 0;
        default:
            return c >= 0;
        }
    }

    FilterRecord &m_record;
    FilterOptions m_options;
};

} // namespace

FilterExpression::~FilterExpression() = default;

std::unique_ptr<FilterExpression> FilterExpression::Parse(std::string_view text,
                                                          const std::vector<FilterField> &fields,
                                                          FilterOptions options)
{
    // The private constructor limits construction to Parse, so a FilterExpression always has a
    // root; the parser writes used field indexes directly into m_usedFields.
    std::unique_ptr<FilterExpression> expr(new FilterExpression());
    expr->m_options = options;
    Parser parser(text, fields, options, expr->m_usedFields);
    expr->m_root = parser.ParseAll();
    return expr;
}

bool FilterExpression::Matches(FilterRecord &record) const
{
    // A new Evaluator for each call; EvalError and any engine::Error raised during evaluation both
    // make the record fail instead of propagating.
    Evaluator ev(record, m_options);
    try {
        return Truth(ev.Eval(*m_root));
    } catch (const EvalError &) {
        return false;
    } catch (const Error &) {
        return false;
    }
}

} // namespace vellum::engine
