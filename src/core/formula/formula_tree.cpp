// Scanner and recursive-descent parser of formulas. Precedence, loosest first: "+" "-"; then
// one shared level for "*" "/" div mod "|" in and or "=" "<" "<=" ">" ">=" "<>" like wildcard
// "," ";"; then "^"; then operands. So a+b=c is a+(b=c), as users of the language expect.
#include "core/formula/formula_tree.h"

#include "core/formula/argument_wrapping.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vellum::core::formula {

namespace {

// The name carries its "(" so that a scanned name can be matched by lower-casing it and adding
// "(".
struct FunctionEntry {
    std::string_view name;
    Fn fn;
};

// Searched in order. "heaviside(" and "h(" both give Fn::Heaviside, and FunctionName returns the
// first, "heaviside(".
constexpr std::array kFunctions{
    FunctionEntry{"abs(", Fn::Abs},
    FunctionEntry{"sign(", Fn::Sign},
    FunctionEntry{"sqrt(", Fn::Sqrt},
    FunctionEntry{"exp(", Fn::Exp},
    FunctionEntry{"ln(", Fn::Ln},
    FunctionEntry{"sin(", Fn::Sin},
    FunctionEntry{"cos(", Fn::Cos},
    FunctionEntry{"tg(", Fn::Tg},
    FunctionEntry{"ctg(", Fn::Ctg},
    FunctionEntry{"arcsin(", Fn::Arcsin},
    FunctionEntry{"arccos(", Fn::Arccos},
    FunctionEntry{"arctg(", Fn::Arctg},
    FunctionEntry{"arcctg(", Fn::Arcctg},
    FunctionEntry{"sh(", Fn::Sh},
    FunctionEntry{"ch(", Fn::Ch},
    FunctionEntry{"th(", Fn::Th},
    FunctionEntry{"cth(", Fn::Cth},
    FunctionEntry{"heaviside(", Fn::Heaviside},
    FunctionEntry{"h(", Fn::Heaviside},
    FunctionEntry{"trunc(", Fn::Trunc},
    FunctionEntry{"frac(", Fn::Frac},
    FunctionEntry{"numeric(", Fn::Numeric},
    FunctionEntry{"logic(", Fn::Logic},
    FunctionEntry{"not(", Fn::Not},
    FunctionEntry{"string(", Fn::String},
    FunctionEntry{"eval(", Fn::Eval},
    FunctionEntry{"existvar(", Fn::ExistVar},
    FunctionEntry{"freevar(", Fn::FreeVar},
    FunctionEntry{"length(", Fn::Length},
    FunctionEntry{"trim(", Fn::Trim},
    FunctionEntry{"trimleft(", Fn::TrimLeft},
    FunctionEntry{"trimright(", Fn::TrimRight},
    FunctionEntry{"upper(", Fn::Upper},
    FunctionEntry{"lower(", Fn::Lower},
    FunctionEntry{"char(", Fn::Char},
    FunctionEntry{"ascii(", Fn::Ascii},
    FunctionEntry{"copy(", Fn::Copy},
    FunctionEntry{"copyto(", Fn::CopyTo},
    FunctionEntry{"pos(", Fn::Pos},
    FunctionEntry{"delete(", Fn::Delete},
    FunctionEntry{"insert(", Fn::Insert},
    FunctionEntry{"replace(", Fn::Replace},
    FunctionEntry{"iff(", Fn::Iff},
    FunctionEntry{"maxval(", Fn::MaxVal},
    FunctionEntry{"minval(", Fn::MinVal},
    FunctionEntry{"sumval(", Fn::SumVal},
    FunctionEntry{"avgval(", Fn::AvgVal},
    FunctionEntry{"numbase(", Fn::NumBase},
    FunctionEntry{"basenum(", Fn::BaseNum},
    FunctionEntry{"lastday(", Fn::LastDay},
    FunctionEntry{"strtostamp(", Fn::StrToStamp},
    FunctionEntry{"stamptodatestr(", Fn::StampToDateStr},
    FunctionEntry{"stamptotimestr(", Fn::StampToTimeStr},
    FunctionEntry{"stamptostr(", Fn::StampToStr},
    FunctionEntry{"year(", Fn::Year},
    FunctionEntry{"month(", Fn::Month},
    FunctionEntry{"day(", Fn::Day},
    FunctionEntry{"hour(", Fn::Hour},
    FunctionEntry{"minute(", Fn::Minute},
    FunctionEntry{"sec(", Fn::Sec},
    FunctionEntry{"weekday(", Fn::WeekDay},
};

// None is also the value of the token memories before the first token, which marks the start of
// the formula for sign handling.
enum class Tok : std::uint8_t {
    None,
    End,
    LParen,
    RParen,
    Plus,
    Minus,
    Mul,
    Div,
    Pow,
    Concat,
    Comma,
    Semicolon,
    Eq,
    Lt,
    Le,
    Ne,
    Gt,
    Ge,
    Number,
    String,
    Set,
    Name,
    Function,
    And,
    Or,
    IntDiv,
    Mod,
    In,
    Like,
    Wildcard
};

struct WordOperator {
    std::string_view word;
    Tok tok;
};

// Matched case-insensitively and only for bare names, so "AND" is an operator. A variable with one
// of these names can still be read as 'in'.
constexpr std::array kWordOperators{
    WordOperator{"and", Tok::And},
    WordOperator{"or", Tok::Or},
    WordOperator{"div", Tok::IntDiv},
    WordOperator{"mod", Tok::Mod},
    WordOperator{"in", Tok::In},
    WordOperator{"like", Tok::Like},
    WordOperator{"wildcard", Tok::Wildcard},
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The dot belongs to names, so "a.b" is one name, while a leading digit starts a number instead.
bool IsNameChar(char c)
{
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '.';
}

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Operators of the shared middle level and the node operation each one builds.
bool LevelTwo(Tok t, Op &op)
{
    switch (t) {
    case Tok::Mul:
        op = Op::Mul;
        return true;
    case Tok::Div:
        op = Op::Div;
        return true;
    case Tok::IntDiv:
        op = Op::IntDiv;
        return true;
    case Tok::Mod:
        op = Op::Mod;
        return true;
    case Tok::Concat:
        op = Op::Concat;
        return true;
    case Tok::In:
        op = Op::In;
        return true;
    case Tok::And:
        op = Op::And;
        return true;
    case Tok::Or:
        op = Op::Or;
        return true;
    case Tok::Eq:
        op = Op::Eq;
        return true;
    case Tok::Lt:
        op = Op::Lt;
        return true;
    case Tok::Le:
        op = Op::Le;
        return true;
    case Tok::Gt:
        op = Op::Gt;
        return true;
    case Tok::Ge:
        op = Op::Ge;
        return true;
    case Tok::Ne:
        op = Op::Ne;
        return true;
    case Tok::Like:
        op = Op::Like;
        return true;
    case Tok::Wildcard:
        op = Op::Wildcard;
        return true;
    // Comma and semicolon are binary operators of this level too. Argument lists become Comma
    // chains, and statements become Seq chains.
    case Tok::Comma:
        op = Op::Comma;
        return true;
    case Tok::Semicolon:
        op = Op::Seq;
        return true;
    default:
        return false;
    }
}

// Reads the text with one token of lookahead in m_tok and appends nodes to m_out, children always
// before their parents.
class Parser {
public:
    Parser(std::string text, ParsedFormula &out) : m_text(std::move(text)), m_out(out) {}

    void Run()
    {
        // Loads the first token; ParseSum expects m_tok to hold it.
        Next();
        if (m_failed)
            return;
        const std::int32_t root = ParseSum();
        // A failure or unbalanced parentheses empties the node list and leaves the root unset.
        // Unbalanced parentheses such as "(1+2" do this without any error text.
        if (m_failed || m_depth != 0) {
            m_out.nodes.clear();
            return;
        }
        m_out.root = root;
    }

private:
    struct Token {
        Tok kind = Tok::None;
        Fn fn = Fn::None;
        std::string text;
    };

    void Fail(std::string message)
    {
        // Only the first message is kept. Forcing End makes every parsing loop stop at its next
        // test.
        if (!m_failed) {
            m_failed = true;
            m_out.error = message.empty() ? "Invalid formula (..)" : std::move(message);
        }
        m_tok.kind = Tok::End;
    }

    // Reads the next token into m_tok and moves the token memories.
    void Next()
    {
        if (m_failed) {
            m_tok.kind = Tok::End;
            return;
        }
        Scan();
        // After the scan, m_prev1 is the kind of the token now in m_tok and m_prev2 the kind of
        // the one before. While Scan runs, m_prev1 is still the previous token.
        m_prev2 = m_prev1;
        m_prev1 = m_tok.kind;
    }

    void Scan()
    {
        const std::string &s = m_text;
        const std::size_t n = s.size();
        while (m_pos < n) {
            const auto c = static_cast<unsigned char>(s[m_pos]);
            // Control characters up to 13, blanks and braces are skipped, so braces have no effect
            // anywhere in a formula.
            if (c <= 13 || c == ' ' || c == '{' || c == '}')
                ++m_pos;
            else
                break;
        }
        m_tok.fn = Fn::None;
        m_tok.text.clear();
        if (m_pos >= n) {
            m_tok.kind = Tok::End;
            return;
        }
        const char c = s[m_pos];
        const char next = m_pos + 1 < n ? s[m_pos + 1] : '\0';
        auto single = [&](Tok kind, std::size_t length = 1) {
            m_tok.kind = kind;
            m_pos += length;
        };
        switch (c) {
        case '(':
            // Depth is counted as parentheses are scanned, including those of calls. Run checks it
            // is back to 0.
            ++m_depth;
            return single(Tok::LParen);
        case ')':
            --m_depth;
            return single(Tok::RParen);
        case '+':
            return single(Tok::Plus);
        case '-':
            // A minus directly before a digit is part of a number literal only at the start or
            // after "(", so "(-5)" is one number but "2-5" is a subtraction.
            if (IsDigit(next) && (m_prev1 == Tok::None || m_prev1 == Tok::LParen))
                return ScanNumber();
            return single(Tok::Minus);
        case '*':
            return single(Tok::Mul);
        case '/':
            return single(Tok::Div);
        case '^':
            return single(Tok::Pow);
        case '|':
            // "|" and "||" both mean concatenation.
            return single(Tok::Concat, next == '|' ? 2 : 1);
        case ',':
            return single(Tok::Comma);
        case ';':
            return single(Tok::Semicolon);
        case '=':
            return single(Tok::Eq);
        case '<':
            if (next == '=')
                return single(Tok::Le, 2);
            if (next == '>')
                return single(Tok::Ne, 2);
            return single(Tok::Lt);
        case '>':
            if (next == '=')
                return single(Tok::Ge, 2);
            return single(Tok::Gt);
        case '"':
            return ScanString();
        case '[':
            return ScanSet();
        default:
            break;
        }
        if (IsDigit(c))
            return ScanNumber();
        // An apostrophe starts a quoted variable name, and a letter or underscore a plain name.
        if (IsLetter(c) || c == '_' || c == '\'')
            return ScanName();
        // ! # $ % & . : ? @ \ ] ` ~, the other control characters and every byte above 125
        // end the formula; the rest of the text is ignored.
        m_tok.kind = Tok::End;
        m_pos = n;
    }

    // An optional minus, digits, then an optional fraction and exponent. Both need digits, so "1."
    // and "1e+" fail with "Wrong number".
    void ScanNumber()
    {
        const std::string &s = m_text;
        const std::size_t start = m_pos;
        if (s[m_pos] == '-')
            ++m_pos;
        auto digits = [&] {
            const std::size_t from = m_pos;
            while (m_pos < s.size() && IsDigit(s[m_pos]))
                ++m_pos;
            return m_pos > from;
        };
        digits();
        bool good = true;
        if (m_pos < s.size() && s[m_pos] == '.') {
            ++m_pos;
            good = digits();
        }
        if (good && m_pos < s.size() && (s[m_pos] == 'e' || s[m_pos] == 'E')) {
            ++m_pos;
            if (m_pos < s.size() && (s[m_pos] == '+' || s[m_pos] == '-'))
                ++m_pos;
            good = digits();
        }
        if (!good)
            return Fail("Wrong number in " + s);
        m_tok.kind = Tok::Number;
        // The token keeps the text as written, minus included. Leaf converts it to a number.
        m_tok.text.assign(s, start, m_pos - start);
    }

    void ScanString()
    {
        const std::string &s = m_text;
        std::size_t i = m_pos + 1;
        std::string value;
        for (;;) {
            const std::size_t quote = s.find('"', i);
            if (quote == std::string::npos)
                return Fail("String value end error");
            value.append(s, i, quote - i);
            // A doubled quote inside a string stands for one quote: "a""b" reads as a"b.
            if (quote + 1 < s.size() && s[quote + 1] == '"') {
                value += '"';
                i = quote + 2;
                continue;
            }
            m_pos = quote + 1;
            break;
        }
        m_tok.kind = Tok::String;
        m_tok.text = std::move(value);
    }

    // A set runs to the first "]" that is followed by the end, a blank or ";". Earlier "]" belong
    // to the set, and the token keeps its brackets. "[a]+1" fails unless a later "]" qualifies.
    void ScanSet()
    {
        const std::string &s = m_text;
        for (std::size_t close = s.find(']', m_pos); close != std::string::npos;
             close = s.find(']', close + 1)) {
            if (close + 1 == s.size() || s[close + 1] == ' ' || s[close + 1] == ';') {
                m_tok.kind = Tok::Set;
                m_tok.text.assign(s, m_pos, close + 1 - m_pos);
                m_pos = close + 1;
                return;
            }
        }
        Fail("Invalid set parameter [..]");
    }

    void ScanName()
    {
        const std::string &s = m_text;
        const std::size_t start = m_pos;
        if (s[m_pos] == '\'') {
            // 'name' stands for the variable name; an apostrophe without its closing one is
            // an error.
            ++m_pos;
            while (m_pos < s.size() && IsNameChar(s[m_pos]))
                ++m_pos;
            // An empty '' or a name ended by anything but an apostrophe fails.
            if (m_pos >= s.size() || s[m_pos] != '\'' || m_pos == start + 1)
                return Fail("Invalid varaible name " + s.substr(start, m_pos - start));
            m_tok.kind = Tok::Name;
            m_tok.text.assign(s, start + 1, m_pos - start - 1);
            ++m_pos;
            return;
        }
        while (m_pos < s.size() && IsNameChar(s[m_pos]))
            ++m_pos;
        std::string name = s.substr(start, m_pos - start);
        // A name directly followed by "(" must be a listed function, matched case-insensitively.
        // The token keeps the user's spelling, and m_pos stays on the "(" so that the next token
        // is the LParen that ParsePrimary requires.
        if (m_pos < s.size() && s[m_pos] == '(') {
            const std::string lower = AsciiLower(name) + "(";
            for (const FunctionEntry &f : kFunctions) {
                if (f.name == lower) {
                    m_tok.kind = Tok::Function;
                    m_tok.fn = f.fn;
                    m_tok.text = name + "(";
                    return;
                }
            }
            return Fail("Invalid function " + name + "( ...)");
        }
        // "x:=1+2;y" records the assignment {"x", "1+2"} and gives the name "@@x". m_pos stops on
        // the ";" itself, which then scans as the Seq operator. Quote toggling keeps a ";" inside
        // a string from ending the expression.
        if (m_pos + 1 < s.size() && s[m_pos] == ':' && s[m_pos + 1] == '=') {
            // name:=expression takes the text up to the next ";" outside double quotes.
            std::size_t end = m_pos + 2;
            bool quoted = false;
            while (end < s.size() && (quoted || s[end] != ';')) {
                if (s[end] == '"')
                    quoted = !quoted;
                ++end;
            }
            m_out.assignments.push_back({name, s.substr(m_pos + 2, end - m_pos - 2)});
            m_tok.kind = Tok::Name;
            m_tok.text = "@@" + name;
            m_pos = end;
            return;
        }
        if (name.size() >= 2) {
            const std::string lower = AsciiLower(name);
            for (const WordOperator &w : kWordOperators) {
                if (w.word == lower) {
                    m_tok.kind = w.tok;
                    return;
                }
            }
        }
        m_tok.kind = Tok::Name;
        m_tok.text = std::move(name);
    }

    // Nodes refer to children by index into m_out.nodes, so pushing keeps earlier indices valid. A
    // node is pure only when every child is. m_nodeDepth runs parallel to the nodes.
    std::int32_t Add(Op op, std::int32_t left = -1, std::int32_t right = -1)
    {
        Node node;
        node.op = op;
        node.left = left;
        node.right = right;
        int depth = 1;
        for (std::int32_t child : {left, right}) {
            if (child >= 0) {
                depth = std::max(depth, m_nodeDepth[static_cast<std::size_t>(child)] + 1);
                node.pure = node.pure && m_out.nodes[static_cast<std::size_t>(child)].pure;
            }
        }
        if (op == Op::Comma)
            node.pure = false;
        // A sequence of statements is a chain to the left that evaluation walks without
        // recursing: only its right sides nest.
        if (op == Op::Seq && left >= 0)
            depth = std::max(m_nodeDepth[static_cast<std::size_t>(left)],
                             right >= 0 ? m_nodeDepth[static_cast<std::size_t>(right)] + 1 : 1);
        // The node is still appended after Fail, so the returned index stays valid for the callers
        // above.
        if (depth > kMaxTreeDepth)
            Fail(kTooDeep);
        m_out.nodes.push_back(std::move(node));
        m_nodeDepth.push_back(depth);
        return static_cast<std::int32_t>(m_out.nodes.size() - 1);
    }

    std::int32_t Leaf()
    {
        Op op = Op::Name;
        switch (m_tok.kind) {
        case Tok::Number:
            op = Op::Number;
            break;
        case Tok::String:
            op = Op::String;
            break;
        case Tok::Set:
            op = Op::Set;
            break;
        default:
            break;
        }
        // Any token kind not listed (only names reach here from the callers) becomes a Name leaf.
        const std::int32_t id = Add(op);
        Node &node = m_out.nodes.back();
        node.text = std::move(m_tok.text);
        // A literal that ParseNumber rejects, such as one too large for Number, keeps hasNumber
        // false.
        if (op == Op::Number)
            node.hasNumber = ParseNumber(node.text, node.number);
        // "@@" names stand for assignments, so their value depends on more than the tree.
        if (op == Op::Name && node.text.starts_with("@@"))
            node.pure = false;
        Next();
        return id;
    }

    std::int32_t ParseSum()
    {
        std::int32_t node = ParseTerm();
        // Left-associative: "1-2-3" is (1-2)-3.
        while (!m_failed && (m_tok.kind == Tok::Plus || m_tok.kind == Tok::Minus)) {
            const Op op = m_tok.kind == Tok::Plus ? Op::Add : Op::Sub;
            Next();
            const std::int32_t right = ParseTerm();
            node = Add(op, node, right);
        }
        // Anything but ")" or the end after a sum is an error, for example "1 2".
        if (!m_failed && m_tok.kind != Tok::RParen && m_tok.kind != Tok::End)
            Fail("Invalid expression");
        return node;
    }

    std::int32_t ParseTerm()
    {
        Tok sign = Tok::None;
        // A leading sign is taken only when the token before it is none, "(", "+" or "-", so
        // "1--2" is 1-(-2). m_prev2 is used because m_prev1 is the sign itself.
        if (m_tok.kind == Tok::Plus || m_tok.kind == Tok::Minus) {
            // m_prev2 is the token before the sign.
            if (m_prev2 == Tok::None || m_prev2 == Tok::LParen || m_prev2 == Tok::Plus ||
                m_prev2 == Tok::Minus) {
                sign = m_tok.kind;
                Next();
            }
        }
        std::int32_t node = ParseFactor();
        Op op;
        while (!m_failed && LevelTwo(m_tok.kind, op)) {
            Next();
            const std::int32_t right = ParseFactor();
            node = Add(op, node, right);
        }
        // The sign covers the whole level chain: "-a*b" is -(a*b), and "-a=b" is -(a=b). A "+"
        // sign is dropped.
        if (sign == Tok::Minus)
            node = Add(Op::Neg, node);
        return node;
    }

    // The exponent must be a single number, string or name, bare or in one pair of parentheses. So
    // "2^(1+1)" fails, and "2^3^2" is (2^3)^2.
    std::int32_t ParseFactor()
    {
        std::int32_t node = ParsePrimary();
        while (!m_failed && m_tok.kind == Tok::Pow) {
            Next();
            std::int32_t operand = -1;
            auto isOperand = [&] {
                return m_tok.kind == Tok::Number || m_tok.kind == Tok::String ||
                       m_tok.kind == Tok::Name;
            };
            if (isOperand()) {
                operand = Leaf();
            } else if (m_tok.kind == Tok::LParen) {
                Next();
                if (!isOperand()) {
                    Fail("Invalid values");
                    return -1;
                }
                operand = Leaf();
                if (m_tok.kind != Tok::RParen) {
                    Fail("Invalid formula (..)");
                    return -1;
                }
                Next();
            } else {
                Fail("Invalid values");
                return -1;
            }
            node = Add(Op::Pow, node, operand);
        }
        return node;
    }

    std::int32_t ParsePrimary()
    {
        if (m_failed)
            return -1;
        switch (m_tok.kind) {
        case Tok::Number:
        case Tok::String:
        case Tok::Set:
        case Tok::Name:
            return Leaf();
        case Tok::LParen: {
            // m_nesting bounds the recursion through parentheses and calls by kMaxParseNesting,
            // apart from the tree depth checked in Add.
            if (++m_nesting > kMaxParseNesting) {
                Fail(kTooDeep);
                return -1;
            }
            Next();
            const std::int32_t inner = ParseSum();
            // A missing ")" is not reported here; Run's depth check discards the tree.
            if (!m_failed && m_tok.kind == Tok::RParen)
                Next();
            --m_nesting;
            return inner;
        }
        case Tok::Function: {
            const Fn fn = m_tok.fn;
            Next();
            if (m_tok.kind != Tok::LParen) {
                Fail("Invalid formula (..)");
                return -1;
            }
            if (++m_nesting > kMaxParseNesting) {
                Fail(kTooDeep);
                return -1;
            }
            Next();
            // All arguments are parsed as one expression, so several arguments form a Comma chain,
            // which becomes the call node's left child.
            const std::int32_t argument = ParseSum();
            if (!m_failed && m_tok.kind == Tok::RParen)
                Next();
            --m_nesting;
            const std::int32_t node = Add(Op::Function, argument);
            Node &call = m_out.nodes[static_cast<std::size_t>(node)];
            call.fn = fn;
            // These calls are marked impure, whatever their arguments.
            if (fn == Fn::FreeVar || fn == Fn::Eval || IsCollecting(fn))
                call.pure = false;
            return node;
        }
        default:
            Fail("? operand ");
            return -1;
        }
    }

    std::string m_text;
    ParsedFormula &m_out;
    std::vector<int> m_nodeDepth;
    std::size_t m_pos = 0;
    Token m_tok;
    Tok m_prev1 = Tok::None, m_prev2 = Tok::None;
    int m_depth = 0;   // scanned "(" minus scanned ")"; not 0 at the end discards the tree
    int m_nesting = 0; // recursion through parentheses and calls
    bool m_failed = false;
};

} // namespace

// Gives the listed name with its "(", or an empty view for a value with no entry.
std::string_view FunctionName(Fn fn)
{
    for (const FunctionEntry &f : kFunctions)
        if (f.fn == fn)
            return f.name;
    return {};
}

// The functions whose calls collect their arguments through the parameter stack; ParsePrimary
// marks their calls impure.
bool IsCollecting(Fn fn)
{
    switch (fn) {
    case Fn::Copy:
    case Fn::CopyTo:
    case Fn::Pos:
    case Fn::Delete:
    case Fn::Replace:
    case Fn::MaxVal:
    case Fn::MinVal:
    case Fn::SumVal:
    case Fn::AvgVal:
    case Fn::Iff:
    case Fn::Insert:
    case Fn::NumBase:
    case Fn::BaseNum:
        return true;
    default:
        return false;
    }
}

ParsedFormula ParseFormula(std::string_view formula)
{
    ParsedFormula out;
    // The provisional type is 2 (string) when the raw text holds any double quote, else 1
    // (numeric), as in ResultType.
    out.provisionalType = formula.find('"') != std::string_view::npos ? 2 : 1;
    // Trailing blanks and semicolons are cut before parsing: "a;b; ;" becomes "a;b", so a closing
    // ";" never leaves an empty statement.
    while (!formula.empty() && (formula.back() == ' ' || formula.back() == ';'))
        formula.remove_suffix(1);
    Parser parser(WrapArguments(formula), out);
    parser.Run();
    // On failure the result has the error text and no nodes; the caller checks these.
    return out;
}

} // namespace vellum::core::formula
