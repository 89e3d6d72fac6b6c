// Evaluation of parsed formulas: values as texts, operators with their evaluation order,
// the function table, variables, assignments through fresh evaluators, and the tree cache.
#include "core/formula/calcul.h"

#include "core/formula/formula_date.h"
#include "core/formula/formula_number.h"
#include "core/formula/formula_text.h"
#include "core/formula/formula_tree.h"
#include "core/formula/mask_match.h"
#include "core/string_helpers.h"
#include "engine/codepage.h"
#include "engine/unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace vellum::core {

namespace formula {

// A value travels as text. number caches its numeric reading once hasNumber is set, so Num parses
// a text at most once, and Str fills text on demand from textPending or literal. type 0 leaves the
// formula's provisional result type in place, 1 is numeric and 2 is string.
struct Value {
    std::string text;
    Number number = 0;
    bool hasNumber = false;
    bool textPending = false; // a computed number whose text is written only when needed
    const std::string *literal = nullptr; // a number literal's text, copied when needed
    std::uint8_t type = 0;                // 0 undecided, 1 numeric, 2 string
};

// One budget serves a top-level TCalcul and its chain of child calculators through their m_budget
// pointers. Evaluate resets it and EvaluateParsed does not, so fresh evaluations spend the
// caller's limits.
struct EvalBudget {
    long steps = 0; // node evaluations of the whole chain of evaluators
    int depth = 0;  // recursion depth of node evaluation, fresh evaluators included
    int nesting = 0;
};

// Parsed trees by formula text. Very long texts are parsed every time rather than kept.
class FormulaCache {
public:
    // A miss parses the text and stores the tree unless the text exceeds 16384 bytes. When the map
    // reaches TCalcul::kCacheLimit entries, it is emptied whole before the insert; shared pointers
    // already handed out keep their trees alive after that clear.
    std::shared_ptr<const ParsedFormula> Get(const std::string &text)
    {
        if (auto it = m_map.find(text); it != m_map.end())
            return it->second;
        auto parsed = std::make_shared<const ParsedFormula>(ParseFormula(text));
        if (text.size() <= kMaxCachedText) {
            if (m_map.size() >= TCalcul::kCacheLimit)
                m_map.clear();
            m_map.emplace(text, parsed);
        }
        return parsed;
    }

private:
    static constexpr std::size_t kMaxCachedText = 16384;
    std::unordered_map<std::string, std::shared_ptr<const ParsedFormula>> m_map;
};

} // namespace formula

using formula::EvalBudget;
using formula::Fn;
using formula::Node;
using formula::Number;
using formula::Op;
using formula::ParsedFormula;
using formula::Value;

namespace {

// 5,000,000 node evaluations are allowed per top-level Evaluate, and each fresh evaluation also
// charges 500, so at most 10,000 fresh evaluations fit. Depth 2500 bounds recursion, and 64 bounds
// nested fresh evaluations.
constexpr long kMaxSteps = 5'000'000;
constexpr int kMaxEvalDepth = 2500;
constexpr int kMaxFreshNesting = 64;
constexpr long kFreshEvaluationSteps = 500;
// Variable values are cut to 65000 characters; computed texts and concatenations are limited to 64
// MiB.
constexpr std::size_t kMaxValueChars = 65000;
constexpr std::size_t kMaxTextBytes = 64u << 20;
constexpr const char *kTooComplex = "Formula too complex";
constexpr const char *kTooLong = "Text value too long";
// Sits on m_params above a collecting call's name to mark where that call's arguments end.
constexpr const char *kMarker = "[!!!]";

// Fast path for equal lengths: each byte pair must be equal, or an ASCII letter pair differing
// only in case. So "Ab" equals "aB", but "[" does not equal "{". Any byte of 0x80 or more hands
// the whole comparison to EqualsNoCase.
bool NameEquals(std::string_view a, std::string_view b)
{
    if (a.size() == b.size()) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto ca = static_cast<unsigned char>(a[i]);
            const auto cb = static_cast<unsigned char>(b[i]);
            if ((ca | cb) & 0x80)
                return engine::EqualsNoCase(a, b);
            if (ca != cb && (ca | 0x20) != (cb | 0x20))
                return false;
            if (ca != cb && !((ca | 0x20) >= 'a' && (ca | 0x20) <= 'z'))
                return false;
        }
        return true;
    }
    auto nonAscii = [](std::string_view t) {
        for (char c : t)
            if (static_cast<unsigned char>(c) >= 0x80)
                return true;
        return false;
    };
    // Texts of different lengths can only match when one of them holds non-ASCII characters, whose
    // case forms may differ in byte length.
    return (nonAscii(a) || nonAscii(b)) && engine::EqualsNoCase(a, b);
}

// The value part of a variable line: at most 65000 characters, leading blanks removed.
std::string_view LineValue(std::string_view line, std::size_t eq)
{
    // The cut is made at the byte offset of the 65000th character, before leading blanks are
    // removed.
    std::string_view value = line.substr(eq + 1);
    if (value.size() > kMaxValueChars)
        value = value.substr(0, formula::ByteOffset(value, kMaxValueChars));
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    return value;
}

// An expression text without one enclosing pair of "[" "]", trimmed.
std::string_view Unbracket(std::string_view text)
{
    // Only one pair is removed: "[1+2]" gives "1+2" and "[[x]]" gives "[x]".
    text = Trim(text);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    return text;
}

// Defaults to the string type.
Value Text(std::string text, std::uint8_t type = 2)
{
    Value v;
    v.text = std::move(text);
    v.type = type;
    return v;
}

// Truth is the numeric text "1" or "0", with the number already set.
Value Bool(bool value)
{
    Value v;
    v.text = value ? "1" : "0";
    v.number = value ? 1 : 0;
    v.hasNumber = true;
    v.type = 1;
    return v;
}

} // namespace

// Walks one parsed tree for one TCalcul. Every node yields the empty text once an error is
// reported.
class FormulaEvaluator {
public:
    // Holds references only; the tree must outlive the evaluator, which EvaluateParsed ensures
    // through m_lastParsed.
    FormulaEvaluator(TCalcul &calc, const ParsedFormula &parsed) : m_c(calc), m_p(parsed) {}

    Value Eval(std::int32_t id)
    {
        // After the first reported error every node yields the empty value, so evaluation unwinds
        // without further work; a negative id is an absent child.
        if (m_c.m_failed || id < 0)
            return {};
        EvalBudget &budget = *m_c.m_budget;
        // Steps count against the shared budget before depth, so work in a child evaluator uses up
        // the same limit as its caller.
        if (++budget.steps > kMaxSteps) {
            m_c.Report(kTooComplex);
            return {};
        }
        if (budget.depth >= kMaxEvalDepth) {
            m_c.Report(formula::kTooDeep);
            return {};
        }
        // Depth rises only around the dispatch; both early returns leave it unchanged.
        ++budget.depth;
        Value v = Dispatch(m_p.nodes[static_cast<std::size_t>(id)]);
        --budget.depth;
        return v;
    }

private:
    Value Dispatch(const Node &n)
    {
        switch (n.op) {
        case Op::Number: {
            Value v;
            v.type = 1;
            // A parsed literal carries only a pointer to its node text, which Str copies when a
            // text is first needed.
            if (n.hasNumber) {
                v.number = n.number;
                v.hasNumber = true;
                v.literal = &n.text;
            } else {
                // An unparsed number literal keeps its text; Num reads it later and reports an
                // error if it is not a number.
                v.text = n.text;
            }
            return v;
        }
        case Op::String:
            return Text(n.text, 2);
        case Op::Set:
            // A set text is trimmed and typed 0, so it leaves the result type undecided.
            return Text(std::string(Trim(n.text)), 0);
        case Op::Name:
            return EvalName(n);
        case Op::Function:
            // Collecting functions take an argument list from the parameter stack; the others get
            // their single argument.
            return formula::IsCollecting(n.fn) ? EvalCollecting(n) : EvalFunction(n);
        case Op::Neg: {
            Value v = Eval(n.left);
            const Number x = Num(v);
            // Negation forces the operand to a number and reports a text that is not one.
            return m_c.m_failed ? Value{} : MakeNumber(-x);
        }
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
            return EvalCompare(n);
        default:
            return EvalBinary(n);
        }
    }

    // Text to number: trimmed, "," read as ".", else an error and 0.
    Number ToNumber(std::string_view text)
    {
        // "1,5" reads as 1.5 and " 7 " as 7; the error message shows the original, untrimmed text.
        std::string_view t = Trim(text);
        Number x = 0;
        bool ok;
        // A copy is made only when a comma has to be replaced.
        if (t.find(',') == std::string_view::npos) {
            ok = formula::ParseNumber(t, x);
        } else {
            std::string copy(t);
            for (char &c : copy)
                if (c == ',')
                    c = '.';
            ok = formula::ParseNumber(copy, x);
        }
        if (!ok) {
            m_c.Report("Error, convert to numeric value:" + std::string(text));
            return 0;
        }
        return x;
    }

    Number Num(Value &v)
    {
        // After an earlier failure no conversion is attempted; a failed conversion leaves
        // hasNumber false with number 0.
        if (!v.hasNumber) {
            if (m_c.m_failed)
                return 0;
            v.number = ToNumber(v.text);
            v.hasNumber = !m_c.m_failed;
        }
        return v.number;
    }

    // Text to integer: moved 1e-7 away from zero, then truncated towards zero.
    std::int64_t ToInt(Number x)
    {
        if (m_c.m_failed)
            return 0;
        // Nudging by 1e-7 before truncating absorbs float error: 2.99999995 becomes 3 and
        // -0.99999999 becomes -1, while 2.5 still truncates to 2.
        if (x > 0)
            x += 1e-7L;
        else if (x < 0)
            x -= 1e-7L;
        x = std::trunc(x);
        // Written as a negated test so that NaN also fails; magnitudes from 9.2e18 up do not fit
        // in int64 and are reported.
        if (!(std::fabs(x) < 9.2e18L)) {
            m_c.Report({});
            return 0;
        }
        return static_cast<std::int64_t>(x);
    }
    std::int64_t Int(Value &v) { return ToInt(Num(v)); }
    std::int64_t Int(std::string_view text) { return ToInt(m_c.m_failed ? 0 : ToNumber(text)); }

    Value MakeNumber(Number x)
    {
        // Infinite or NaN results, such as ln(0) or sqrt(-1), are reported with the default
        // message instead of producing a value.
        if (!std::isfinite(x)) {
            m_c.Report({});
            return {};
        }
        Value v;
        v.hasNumber = true;
        v.type = 1;
        // When RoundNumber succeeds, the text is formatted only once it is asked for; otherwise
        // FormatNumber formats it now, with v.number passed for it to write.
        if (formula::RoundNumber(x, v.number))
            v.textPending = true;
        else
            v.text = formula::FormatNumber(x, &v.number);
        return v;
    }

public:
    // Public and static so that EvaluateParsed can turn the final value into text. Each source is
    // used once and then cleared, so repeated calls are cheap.
    static std::string &Str(Value &v)
    {
        if (v.textPending) {
            v.text = formula::FormatNumber(v.number);
            v.textPending = false;
        } else if (v.literal) {
            v.text = *v.literal;
            v.literal = nullptr;
        }
        return v.text;
    }

private:
    // Texts above 64 MiB become a reported error.
    Value CheckedText(std::string text)
    {
        if (text.size() > kMaxTextBytes) {
            m_c.Report(kTooLong);
            return {};
        }
        return Text(std::move(text));
    }

    Value EvalName(const Node &n)
    {
        const std::string &name = n.text;
        // A "@@" name runs a pending assignment instead of reading a variable.
        if (name.starts_with("@@"))
            return EvalAssignment(name);
        const char first = name.empty() ? '\0' : name.front();
        // Names must start with an ASCII letter, "_" or an apostrophe; a digit or any other first
        // character is an error.
        if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_' ||
              first == '\'')) {
            m_c.Report("Unknown variable: " + name + ", invalid character in name");
            return {};
        }
        const int index = m_c.FindVariable(name);
        if (index < 0) {
            m_c.Report("Unknown variable: " + name);
            return {};
        }
        const std::string &line = m_c.m_variables[static_cast<std::size_t>(index)];
        // A quoted value is a string with one quote removed at each end; a missing closing quote
        // keeps the rest. An unquoted value is numeric text, parsed only when used. An empty value
        // is the empty string.
        std::string_view value = LineValue(line, line.find('='));
        if (value.empty())
            return Text({}, 2);
        if (value.front() == '"') {
            value.remove_prefix(1);
            if (!value.empty() && value.back() == '"')
                value.remove_suffix(1);
            return Text(std::string(value), 2);
        }
        return Text(std::string(value), 1);
    }

    // "@@name" names the pending assignment whose expression scanning stored in the line
    // "@@name=[expression]".
    Value EvalAssignment(const std::string &token)
    {
        // For token "@@x", finds the first line "@@x=[...]", evaluates its expression in the child
        // with a copy of the variables, then removes that line and writes "x=" plus the result. A
        // string result comes back quoted from the child, so reading x later gives a string again.
        // With two assignments to x pending, the second line becomes the first match for the next
        // use.
        const int index = m_c.FindVariable(token);
        if (index < 0) {
            m_c.Report("Unknown variable: " + token);
            return {};
        }
        const std::string &line = m_c.m_variables[static_cast<std::size_t>(index)];
        const std::string expression(Unbracket(LineValue(line, line.find('='))));
        std::string result;
        int type = 0;
        if (!m_c.EvaluateFresh(expression, result, type))
            return {};
        const int pending = m_c.FindVariable(token);
        if (pending >= 0)
            m_c.m_variables.erase(m_c.m_variables.begin() + pending);
        m_c.WriteVariable(std::string_view(token).substr(2), result);
        return Text(std::move(result), static_cast<std::uint8_t>(type));
    }

    Value EvalBinary(const Node &n)
    {
        switch (n.op) {
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
        case Op::Pow: {
            // Both sides are evaluated before conversion. "^" is std::pow, so (-8)^(1/3) is NaN
            // and is reported.
            Value l = Eval(n.left);
            Value r = Eval(n.right);
            const Number a = Num(l);
            const Number b = Num(r);
            if (m_c.m_failed)
                return {};
            switch (n.op) {
            case Op::Add:
                return MakeNumber(a + b);
            case Op::Sub:
                return MakeNumber(a - b);
            case Op::Mul:
                return MakeNumber(a * b);
            default:
                return MakeNumber(std::pow(a, b));
            }
        }
        case Op::Div: {
            // The divisor is evaluated first. One below 1e-8 in magnitude gives 0 without
            // evaluating the dividend at all, so 5/0 is 0 and an assignment inside the dividend
            // does not run.
            Value r = Eval(n.right);
            const Number b = Num(r);
            if (m_c.m_failed)
                return {};
            if (std::fabs(b) < 1e-8L)
                return MakeNumber(0);
            Value l = Eval(n.left);
            const Number a = Num(l);
            return m_c.m_failed ? Value{} : MakeNumber(a / b);
        }
        case Op::IntDiv: {
            Value r = Eval(n.right);
            // Both sides are truncated with ToInt, and the quotient truncates towards zero: 7 div
            // 2 is 3 and -7 div 2 is -3. A zero divisor gives 0 without evaluating the left side.
            const std::int64_t b = Int(r);
            if (m_c.m_failed)
                return {};
            if (b == 0)
                return MakeNumber(0);
            Value l = Eval(n.left);
            const std::int64_t a = Int(l);
            if (m_c.m_failed)
                return {};
            // A divisor of -1 is handled as negation instead of integer division.
            return MakeNumber(static_cast<Number>(b == -1 ? -static_cast<Number>(a) : a / b));
        }
        case Op::Mod: {
            Value l = Eval(n.left);
            Value r = Eval(n.right);
            const std::int64_t a = Int(l);
            const std::int64_t b = Int(r);
            if (m_c.m_failed)
                return {};
            // Unlike division, a zero modulus is an error. The sign follows the dividend: -7 mod 3
            // is -1.
            if (b == 0) {
                m_c.Report({});
                return {};
            }
            return MakeNumber(static_cast<Number>(b == -1 ? 0 : a % b));
        }
        case Op::Concat: {
            Value l = Eval(n.left);
            Value r = Eval(n.right);
            if (m_c.m_failed)
                return {};
            Str(l);
            Str(r);
            // Both texts are formatted first, so the length check sees their final sizes.
            if (l.text.size() + r.text.size() > kMaxTextBytes) {
                m_c.Report(kTooLong);
                return {};
            }
            l.text += r.text;
            return Text(std::move(l.text));
        }
        case Op::Eq:
        case Op::Ne: {
            Value l = Eval(n.left);
            Value r = Eval(n.right);
            if (m_c.m_failed)
                return {};
            // Equality compares texts byte for byte and is case-sensitive, so "a" = "A" is false;
            // numbers are compared in the text that Str gives them.
            return Bool((Str(l) == Str(r)) == (n.op == Op::Eq));
        }
        case Op::And:
        case Op::Or: {
            Value l = Eval(n.left);
            // Truth means a number of at least 1, so 0.5 is false. Or returns 1 when the left side
            // is true, and And returns 0 when it is false, both without evaluating the right side.
            const bool a = Num(l) >= 1;
            if (m_c.m_failed)
                return {};
            if (a == (n.op == Op::Or))
                return Bool(a);
            Value r = Eval(n.right);
            const bool b = Num(r) >= 1;
            return m_c.m_failed ? Value{} : Bool(b);
        }
        case Op::In:
            return EvalIn(n);
        case Op::Like:
        case Op::Wildcard: {
            // The pattern side is evaluated first. LIKE turns "%" into "*" and "_" into "?" in the
            // pattern before matching; the wildcard operator matches the pattern as written.
            Value r = Eval(n.right);
            Value l = Eval(n.left);
            if (m_c.m_failed)
                return {};
            Str(l);
            if (n.op == Op::Like) {
                for (char &c : Str(r)) {
                    if (c == '%')
                        c = '*';
                    else if (c == '_')
                        c = '?';
                }
            }
            return Bool(formula::MatchesMask(Str(l), Str(r)));
        }
        case Op::Seq: {
            // The statements of a sequence hang on a chain to the left: walk it in a loop, so
            // that a long script does not nest (a recursion per statement would).
            std::vector<std::int32_t> rights;
            // a;b;c forms Seq(Seq(a,b),c). The loop gathers c then b, evaluates a, then evaluates
            // the gathered statements in reverse, giving a, b, c in source order. The result is
            // the last statement's value.
            const Node *first = &n;
            for (;;) {
                rights.push_back(first->right);
                if (first->left < 0 ||
                    m_p.nodes[static_cast<std::size_t>(first->left)].op != Op::Seq)
                    break;
                first = &m_p.nodes[static_cast<std::size_t>(first->left)];
            }
            Eval(first->left);
            Value r;
            for (auto it = rights.rbegin(); it != rights.rend(); ++it)
                r = Eval(*it);
            // Type 0 keeps the formula's provisional type rather than the last statement's.
            r.type = 0;
            return m_c.m_failed ? Value{} : r;
        }
        case Op::Comma: {
            // The right side goes just below the identity and marker of the collecting call.
            Value r = Eval(n.right);
            if (m_c.m_failed)
                return {};
            // The right argument is evaluated before the left, and each insert goes two places
            // below the top, beneath the call's name and marker. The leftmost argument therefore
            // ends up nearest those two.
            auto &stack = m_c.m_params;
            stack.insert(stack.end() -
                             static_cast<std::ptrdiff_t>(std::min<std::size_t>(stack.size(), 2)),
                         std::move(Str(r)));
            Value l = Eval(n.left);
            l.type = 0;
            return m_c.m_failed ? Value{} : l;
        }
        default:
            m_c.Report("Internal error oper code " + std::to_string(static_cast<int>(n.op)));
            return {};
        }
    }

    // Numbers when both sides are numbers; otherwise the conversion error is withdrawn and
    // the sides are evaluated again and compared as texts. Texts compare byte by byte
    // (the C locale's strcmp order, which for UTF-8 is code point order), case-sensitive.
    Value EvalCompare(const Node &n)
    {
        Value l = Eval(n.left);
        Value r = Eval(n.right);
        if (!m_c.m_failed) {
            Number a = 0, b = 0;
            if (TryNumber(l, a) && TryNumber(r, b))
                return Bool(Compare(n.op, a < b ? -1 : (a > b ? 1 : 0)));
        }
        // Non-numeric operands fall back to text comparison: 10 < 9 is false as numbers, while 10
        // against the text "abc" compares texts. Sides not marked pure are evaluated a second
        // time, so any effects they have run twice.
        const bool sidesPure = m_p.nodes[static_cast<std::size_t>(n.left)].pure &&
                               m_p.nodes[static_cast<std::size_t>(n.right)].pure;
        if (sidesPure) {
            // Evaluating again would give the same texts and the same error.
            if (m_c.m_failed)
                return {};
        } else {
            // Clearing the error here lets the text comparison go ahead after a failed numeric
            // conversion on a side that is not pure.
            m_c.m_failed = false;
            m_c.m_errorText.clear();
            l = Eval(n.left);
            r = Eval(n.right);
            if (m_c.m_failed)
                return {};
        }
        // Byte order, so "B" sorts before "a" and "10" before "9".
        const int order = Str(l).compare(Str(r));
        return Bool(Compare(n.op, order < 0 ? -1 : (order > 0 ? 1 : 0)));
    }

    // Called only with the four ordering operators; anything other than Lt, Le and Gt is treated
    // as Ge.
    static bool Compare(Op op, int order)
    {
        switch (op) {
        case Op::Lt:
            return order < 0;
        case Op::Le:
            return order <= 0;
        case Op::Gt:
            return order > 0;
        default:
            return order >= 0;
        }
    }

    // Unlike ToNumber, this reports nothing, so a failed reading just selects text comparison.
    static bool TryNumber(const Value &v, Number &x)
    {
        if (v.hasNumber) {
            x = v.number;
            return true;
        }
        std::string_view t = Trim(v.text);
        if (t.find(',') == std::string_view::npos)
            return formula::ParseNumber(t, x);
        std::string copy(t);
        for (char &c : copy)
            if (c == ',')
                c = '.';
        return formula::ParseNumber(copy, x);
    }

    Value EvalIn(const Node &n)
    {
        Value l = Eval(n.left);
        Value r = Eval(n.right);
        if (m_c.m_failed)
            return {};
        std::string set(Trim(Str(r)));
        // The right side must be bracketed text such as [1,2,3]; anything else is an error.
        if (set.empty() || set.front() != '[' || set.back() != ']') {
            m_c.Report("Invalid parameter for operation in [..]");
            return {};
        }
        // Example: 2 in [1, 2.0, "x"]. Replacing the brackets gives ,1, 2.0, "x", and the
        // replacements below turn it into ,1,2,x,, where ,2, is found. The item's trailing ".0" or
        // ".00" is cut the same way, so 2.00 also matches.
        set.front() = ',';
        set.back() = ',';
        std::string item = std::move(Str(l));
        if (item.ends_with(".00"))
            item.resize(item.size() - 3);
        else if (item.ends_with(".0"))
            item.resize(item.size() - 2);
        for (const char *from : {" ,", ", ", ",\"", "\",", ".0,", ".00,"})
            formula::ReplaceAllInPlace(set, from, ",");
        return Bool(set.find("," + item + ",") != std::string::npos);
    }

    Value EvalFunction(const Node &n)
    {
        Value a = Eval(n.left);
        // The single argument is evaluated once. Functions that read it as text get its text here;
        // the numeric ones skip the formatting.
        if (m_c.m_failed)
            return {};
        if (ReadsText(n.fn))
            Str(a);
        auto num = [&](auto op) {
            const Number x = Num(a);
            return m_c.m_failed ? Value{} : MakeNumber(op(x));
        };
        switch (n.fn) {
        case Fn::Abs:
            return num([](Number x) { return std::fabs(x); });
        case Fn::Sign:
            // Below -1e-7 gives -1, values from there up to 1e-8 give 0, and larger ones give 1.
            return num([](Number x) -> Number { return x < -1e-7L ? -1 : (x <= 1e-8L ? 0 : 1); });
        case Fn::Sqrt:
            return num([](Number x) { return std::sqrt(x); });
        case Fn::Exp:
            return num([](Number x) { return std::exp(x); });
        case Fn::Ln:
            return num([](Number x) { return std::log(x); });
        case Fn::Sin:
            return num([](Number x) { return std::sin(x); });
        case Fn::Cos:
            return num([](Number x) { return std::cos(x); });
        case Fn::Tg:
            return num([](Number x) { return std::tan(x); });
        case Fn::Ctg:
            // At 0 the cotangent is infinite, and MakeNumber reports it.
            return num([](Number x) { return 1 / std::tan(x); });
        case Fn::Arcsin:
            return num([](Number x) { return std::asin(x); });
        case Fn::Arccos:
            return num([](Number x) { return std::acos(x); });
        case Fn::Arctg:
            return num([](Number x) { return std::atan(x); });
        case Fn::Arcctg:
            return num([](Number x) { return std::numbers::pi_v<Number> / 2 - std::atan(x); });
        case Fn::Sh:
            return num([](Number x) { return (std::exp(x) - std::exp(-x)) / 2; });
        case Fn::Ch:
            return num([](Number x) { return (std::exp(x) + std::exp(-x)) / 2; });
        case Fn::Th:
            return num([](Number x) {
                return (std::exp(x) - std::exp(-x)) / (std::exp(x) + std::exp(-x));
            });
        case Fn::Cth:
            return num([](Number x) {
                return (std::exp(x) + std::exp(-x)) / (std::exp(x) - std::exp(-x));
            });
        case Fn::Heaviside:
            // heaviside(0) is 1.
            return num([](Number x) -> Number { return x >= 0 ? 1 : 0; });
        case Fn::Trunc:
            return num([](Number x) { return std::trunc(x); });
        case Fn::Frac:
            return num([](Number x) { return x - std::trunc(x); });
        case Fn::Numeric: {
            // Spaces are removed and commas read as dots before conversion, so "1 234,5" gives
            // 1234.5.
            std::string t;
            for (char c : a.text)
                if (c != ' ')
                    t += c == ',' ? '.' : c;
            const Number x = ToNumber(t);
            return m_c.m_failed ? Value{} : MakeNumber(x);
        }
        case Fn::Logic: {
            // logic rounds through ToInt while not compares the raw number, so logic(0.99999999)
            // is 1 and not(0.99999999) is also 1.
            const std::int64_t i = Int(a);
            return m_c.m_failed ? Value{} : Bool(i >= 1);
        }
        case Fn::Not: {
            const Number x = Num(a);
            return m_c.m_failed ? Value{} : Bool(!(x >= 1));
        }
        case Fn::String:
            // Only the type changes: the text becomes a string value.
            return Text(std::move(a.text));
        case Fn::Eval: {
            std::string result;
            int type = 0;
            // The argument text, with one pair of brackets removed, is evaluated as a formula by
            // the child calculator; string results come back quoted.
            if (!m_c.EvaluateFresh(Unbracket(a.text), result, type))
                return {};
            return Text(std::move(result), static_cast<std::uint8_t>(type));
        }
        case Fn::ExistVar:
            // The argument is the variable's name as text, matched like any variable lookup.
            return Bool(m_c.FindVariable(a.text) >= 0);
        case Fn::FreeVar: {
            const int index = m_c.FindVariable(a.text);
            // Removes only the first matching line and returns whether one existed.
            if (index >= 0)
                m_c.m_variables.erase(m_c.m_variables.begin() + index);
            return Bool(index >= 0);
        }
        case Fn::Length:
            // Counts characters, not bytes.
            return MakeNumber(static_cast<Number>(formula::CharLength(a.text)));
        case Fn::Trim:
            return Text(std::string(Trim(a.text)));
        case Fn::TrimLeft:
            return Text(std::string(TrimLeft(a.text)));
        case Fn::TrimRight:
            return Text(std::string(TrimRight(a.text)));
        case Fn::Upper:
            return Text(engine::Utf8Upper(a.text));
        case Fn::Lower:
            return Text(engine::Utf8Lower(a.text));
        case Fn::Char: {
            // Only the low byte of the code counts, as with an 8-bit character type.
            const auto code = static_cast<unsigned char>(Int(a) & 0xFF);
            if (m_c.m_failed)
                return {};
            std::string out;
            engine::AppendUtf8(out, engine::CodePage::Get(m_c.m_codePage).CodePointOf(code));
            return Text(std::move(out));
        }
        case Fn::Ascii: {
            // An empty text gives an empty numeric value rather than 0.
            if (a.text.empty())
                return Text({}, 1);
            std::size_t pos = 0;
            // Only the first character is looked at.
            const int code =
                engine::CodePage::Get(m_c.m_codePage).ByteOf(engine::NextCodePoint(a.text, pos));
            // A character that the code page cannot hold counts as its replacement, "?".
            return MakeNumber(code < 0 ? '?' : code);
        }
        case Fn::LastDay: {
            const std::int64_t day = Int(a);
            if (m_c.m_failed)
                return {};
            // Days not after kFirstDay give 0 without decoding.
            if (day <= formula::kFirstDay)
                return MakeNumber(0);
            formula::DateParts parts;
            if (!formula::DecodeDateTime(static_cast<Number>(day), parts)) {
                m_c.Report({});
                return {};
            }
            return MakeNumber(formula::DaysInMonth(parts.year, parts.month));
        }
        case Fn::StrToStamp:
        case Fn::Year:
        case Fn::Month:
        case Fn::Day:
        case Fn::Hour:
        case Fn::Minute:
        case Fn::Sec:
        case Fn::WeekDay:
            return EvalDatePart(n.fn, a.text);
        case Fn::StampToDateStr:
        case Fn::StampToTimeStr:
        case Fn::StampToStr: {
            // The argument is converted to a number before decoding. ReadsText is false for these
            // functions, so no text is formatted first.
            const Number x = Num(a);
            formula::DateParts parts;
            if (m_c.m_failed)
                return {};
            if (!formula::DecodeDateTime(x, parts)) {
                m_c.Report({});
                return {};
            }
            if (n.fn == Fn::StampToDateStr)
                return Text(formula::DateText(parts));
            if (n.fn == Fn::StampToTimeStr)
                return Text(formula::TimeText(parts));
            return Text(formula::DateTimeText(parts));
        }
        default:
            m_c.Report("Internal error oper code " + std::to_string(static_cast<int>(n.fn)));
            return {};
        }
    }

    // False for the functions that use only the number of their argument.
    static bool ReadsText(Fn fn)
    {
        switch (fn) {
        case Fn::Abs:
        case Fn::Sign:
        case Fn::Sqrt:
        case Fn::Exp:
        case Fn::Ln:
        case Fn::Sin:
        case Fn::Cos:
        case Fn::Tg:
        case Fn::Ctg:
        case Fn::Arcsin:
        case Fn::Arccos:
        case Fn::Arctg:
        case Fn::Arcctg:
        case Fn::Sh:
        case Fn::Ch:
        case Fn::Th:
        case Fn::Cth:
        case Fn::Heaviside:
        case Fn::Trunc:
        case Fn::Frac:
        case Fn::Logic:
        case Fn::Not:
        case Fn::Char:
        case Fn::LastDay:
        case Fn::StampToDateStr:
        case Fn::StampToTimeStr:
        case Fn::StampToStr:
            return false;
        default:
            return true;
        }
    }

    Value EvalDatePart(Fn fn, std::string_view text)
    {
        // The text is read as a date-time. strtostamp returns that number without checking that it
        // decodes; the others need both steps and report either failure. weekday uses the
        // whole-day part of the stamp.
        Number x = 0;
        formula::DateParts parts;
        if (!formula::ReadDateTime(text, x) ||
            (fn != Fn::StrToStamp && !formula::DecodeDateTime(x, parts))) {
            m_c.Report({});
            return {};
        }
        switch (fn) {
        case Fn::StrToStamp:
            return MakeNumber(x);
        case Fn::Year:
            return MakeNumber(static_cast<Number>(parts.year));
        case Fn::Month:
            return MakeNumber(parts.month);
        case Fn::Day:
            return MakeNumber(parts.day);
        case Fn::Hour:
            return MakeNumber(parts.hour);
        case Fn::Minute:
            return MakeNumber(parts.minute);
        case Fn::Sec:
            return MakeNumber(parts.second);
        default:
            return MakeNumber(formula::WeekDay(static_cast<std::int64_t>(std::trunc(x))));
        }
    }

    // Calls that collect their arguments on the parameter stack: identity and marker first,
    // then each argument separator pushes its right side below them, and the value of the
    // whole argument expression, the first argument, comes last.
    Value EvalCollecting(const Node &n)
    {
        // When separators nest to the left, as Comma(Comma(a,b),c), the stack grows as name and
        // marker, then c and b are inserted beneath them, and a last, giving c, b, a, name,
        // marker. Popping the marker and name then leaves a, b, c to be popped in source order.
        auto &stack = m_c.m_params;
        stack.emplace_back(formula::FunctionName(n.fn));
        stack.emplace_back(kMarker);
        Value first = Eval(n.left);
        if (m_c.m_failed)
            return {};
        stack.insert(stack.end() -
                         static_cast<std::ptrdiff_t>(std::min<std::size_t>(stack.size(), 2)),
                     std::move(Str(first)));
        // The marker and the name must still be on top; a mismatch means nested calls left the
        // stack out of step.
        if (stack.size() < 2 || stack.back() != kMarker) {
            m_c.Report("Internal error, function with params");
            return {};
        }
        stack.pop_back();
        const std::string identity = std::move(stack.back());
        stack.pop_back();
        if (identity != formula::FunctionName(n.fn)) {
            m_c.Report("Internal error, function with params");
            return {};
        }
        const bool aggregate =
            n.fn == Fn::MaxVal || n.fn == Fn::MinVal || n.fn == Fn::SumVal || n.fn == Fn::AvgVal;
        std::vector<std::string> args;
        // Arguments are popped until the stack is empty or an enclosing call's marker appears;
        // non-aggregates take at most five, aggregates take all.
        while (!stack.empty() && stack.back() != kMarker && (aggregate || args.size() < 5)) {
            args.emplace_back(Trim(stack.back()));
            stack.pop_back();
        }
        // Aggregates need one argument; replace, iff and insert need three; the rest need two, so
        // args[1] always exists in ApplyCollecting.
        const std::size_t minimum = aggregate ? 1
                                    : (n.fn == Fn::Replace || n.fn == Fn::Iff || n.fn == Fn::Insert)
                                        ? 3
                                        : 2;
        if (args.size() < minimum) {
            m_c.Report("Not enough params");
            return {};
        }
        if (aggregate)
            return Aggregate(n.fn, args);
        return ApplyCollecting(n.fn, args);
    }

    Value Aggregate(Fn fn, const std::vector<std::string> &args)
    {
        // The first argument starts the result: avgval(1,2,6) sums to 9 and divides by 3, and
        // maxval(3,7,5) gives 7.
        Number result = 0;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const Number x = ToNumber(args[i]);
            if (m_c.m_failed)
                return {};
            if (i == 0 || fn == Fn::SumVal || fn == Fn::AvgVal)
                result = i == 0 ? x : result + x;
            else if (fn == Fn::MaxVal)
                result = std::max(result, x);
            else
                result = std::min(result, x);
        }
        if (fn == Fn::AvgVal)
            result /= static_cast<Number>(args.size());
        return MakeNumber(result);
    }

    Value ApplyCollecting(Fn fn, const std::vector<std::string> &args)
    {
        const std::string &a = args[0];
        const std::string &b = args[1];
        const std::int64_t length = static_cast<std::int64_t>(formula::CharLength(a));
        // Positions and counts far beyond any text are cut to a bound that keeps the
        // arithmetic below (to - from + 1) clear of overflow.
        constexpr std::int64_t kFar = std::int64_t{1} << 40;
        // A missing argument takes the fallback, and any value is clamped to plus or minus 2^40.
        auto intArg = [&](std::size_t i, std::int64_t fallback) {
            return std::clamp<std::int64_t>(i < args.size() ? Int(args[i]) : fallback, -kFar, kFar);
        };
        switch (fn) {
        case Fn::Copy:
        case Fn::CopyTo: {
            // copy(s,from,count) and copyto(s,from,to): copy("abcdef",2,3) and
            // copyto("abcdef",2,4) both give "bcd". A start below 1 begins at 1 with the count
            // unchanged, so copy("abc",0,2) is "ab"; a start past the end gives "". Without a
            // third argument, both run to the end.
            const std::int64_t from = intArg(1, 0);
            const std::int64_t to = intArg(2, length);
            if (m_c.m_failed)
                return {};
            const std::int64_t count = fn == Fn::Copy ? to : to - from + 1;
            if (length < from || count < 1 || (fn == Fn::CopyTo && to < from))
                return Text({});
            const std::int64_t start = std::max<std::int64_t>(from, 1);
            return Text(formula::CharSubstr(a, static_cast<std::size_t>(start - 1),
                                            static_cast<std::size_t>(count)));
        }
        case Fn::Pos:
            return MakeNumber(static_cast<Number>(formula::CharPos(a, b)));
        case Fn::Delete: {
            // delete("abcdef",2,3) gives "aef"; a start below 1 or past the end returns the text
            // unchanged.
            const std::int64_t from = intArg(1, 0);
            const std::int64_t count = intArg(2, length);
            if (m_c.m_failed)
                return {};
            if (length < from || count < 1 || from < 1)
                return Text(a);
            const std::size_t start = formula::ByteOffset(a, static_cast<std::size_t>(from - 1));
            const std::string_view rest = std::string_view(a).substr(start);
            const std::size_t cut = formula::ByteOffset(rest, static_cast<std::size_t>(count));
            return Text(a.substr(0, start) + std::string(rest.substr(cut)));
        }
        case Fn::Insert: {
            // insert(text,piece,at): insert("abc","X",2) gives "aXbc". Positions are clamped to
            // 1..length+1, so 99 appends and 0 prepends; an empty text returns the piece alone.
            std::int64_t at = intArg(2, 0);
            if (m_c.m_failed)
                return {};
            if (a.empty())
                return Text(b);
            at = std::clamp<std::int64_t>(at, 1, length + 1);
            std::string out = a;
            out.insert(formula::ByteOffset(a, static_cast<std::size_t>(at - 1)), b);
            return CheckedText(std::move(out));
        }
        case Fn::Replace: {
            // The fourth and fifth arguments default to 1, meaning replace all and ignore case;
            // any other value turns that option off.
            const bool all = intArg(3, 1) == 1;
            const bool ignoreCase = intArg(4, 1) == 1;
            if (m_c.m_failed)
                return {};
            const std::string &to = args[2];
            // A rough bound on the result, as if every stretch of the search text's length were a
            // match growing by the replacement's length; beyond 64 MiB it is an error.
            if (!b.empty() && to.size() > b.size() &&
                a.size() + a.size() / b.size() * to.size() > kMaxTextBytes) {
                m_c.Report(kTooLong);
                return {};
            }
            return Text(formula::ReplaceText(a, b, to, all, ignoreCase));
        }
        case Fn::Iff: {
            // Only exactly 1 selects the second argument; 0 or 2 select the third.
            const std::int64_t condition = Int(a);
            if (m_c.m_failed)
                return {};
            return Text(condition == 1 ? b : args[2]);
        }
        case Fn::NumBase: {
            const std::int64_t value = Int(a);
            // The base is clamped to 2..16: numbase(255,16) gives "FF", numbase(-5,2) gives "-101"
            // and numbase(0,2) gives "0".
            const std::int64_t base = std::clamp<std::int64_t>(Int(b), 2, 16);
            if (m_c.m_failed)
                return {};
            // A negative number is written with a leading "-"; at most 32 digits, the lowest.
            std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                                : static_cast<std::uint64_t>(value);
            std::string digits;
            do {
                digits.insert(digits.begin(), "0123456789ABCDEF"[magnitude % base]);
                magnitude /= static_cast<std::uint64_t>(base);
            } while (magnitude != 0 && digits.size() < 32);
            return Text(value < 0 ? "-" + digits : digits);
        }
        case Fn::BaseNum: {
            // basenum("ff",16) gives 255. Leading zeros are skipped and letters fold to upper
            // case; any character other than 0-9 or A-F gives the empty numeric text.
            const std::int64_t base = std::clamp<std::int64_t>(Int(b), 2, 16);
            if (m_c.m_failed)
                return {};
            std::size_t i = 0;
            while (i < a.size() && a[i] == '0')
                ++i;
            Number value = 0;
            for (; i < a.size(); ++i) {
                char c = a[i];
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                int digit;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    return Text({}, 1);
                value = value * static_cast<Number>(base) + digit;
            }
            // A zero result also gives the empty text, so basenum("000",2) is "" rather than 0.
            if (value == 0)
                return Text({}, 1);
            return MakeNumber(value);
        }
        default:
            m_c.Report("Internal error, function with params");
            return {};
        }
    }

    TCalcul &m_c;
    const ParsedFormula &m_p;
};

// A top-level calculator owns its cache and its budget.
TCalcul::TCalcul()
    : m_codePage(engine::kDefaultAnsiCodePage), m_cache(std::make_shared<formula::FormulaCache>()),
      m_ownBudget(std::make_unique<EvalBudget>()), m_budget(m_ownBudget.get())
{
}

// A child shares the parent's cache and budget and owns neither.
TCalcul::TCalcul(std::shared_ptr<formula::FormulaCache> cache, EvalBudget *budget, int codePage)
    : m_codePage(codePage), m_cache(std::move(cache)), m_budget(budget)
{
}

TCalcul::~TCalcul() = default;

void TCalcul::SetCodePage(int codePage)
{
    // The code page is validated before it is stored, so an unknown one leaves the old one in
    // place. The child is dropped so that the next fresh evaluation builds one with the new page.
    engine::CodePage::Get(codePage); // throws on an unknown code page
    m_codePage = codePage;
    m_child.reset();
}

void TCalcul::SetVariablesText(std::string_view text)
{
    m_variables.clear();
    std::size_t start = 0;
    // Lines end at CR, LF or CRLF: "a=1\r\nb=2\n" gives two lines, while "a=1\n\nb=2" keeps the
    // empty line between them.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            m_variables.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        m_variables.emplace_back(text.substr(start));
}

std::string TCalcul::GetVariablesText() const
{
    // Every line ends with CRLF, the last one included.
    std::string out;
    for (const std::string &line : m_variables) {
        out += line;
        out += "\r\n";
    }
    return out;
}

void TCalcul::Report(std::string message)
{
    // Only the first error is kept; an empty message becomes the generic text.
    if (m_failed)
        return;
    m_failed = true;
    m_errorText = message.empty() ? "Invalid formula (..)" : std::move(message);
}

int TCalcul::FindVariable(std::string_view name) const
{
    // Names free of "=" and non-ASCII bytes take the fast path; the others split each line at its
    // first "=" and compare with NameEquals. The first matching line wins, and -1 means none.
    bool plain = !name.empty();
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '=')
            plain = false;
    const std::size_t len = name.size();
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        const std::string &line = m_variables[i];
        if (plain) {
            // An ASCII name matches when the line starts with it, ignoring case, and "="
            // follows; the first "=" of the line is then right after the name. (Only
            // ASCII letters fold to ASCII letters, so no other line can match.)
            if (line.size() > len && line[len] == '=' &&
                engine::EqualsAsciiNoCase(std::string_view(line).substr(0, len), name))
                return static_cast<int>(i);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && NameEquals(std::string_view(line).substr(0, eq), name))
            return static_cast<int>(i);
    }
    return -1;
}

void TCalcul::WriteVariable(std::string_view name, std::string_view value)
{
    // Overwrites the first matching line or appends a new one, written with the caller's spelling
    // of the name.
    const int index = FindVariable(name);
    std::string &line =
        index >= 0 ? m_variables[static_cast<std::size_t>(index)] : m_variables.emplace_back();
    line.assign(name).append("=").append(value);
}

void TCalcul::WriteDateVariables()
{
    // Formatting is kept per millisecond: evaluations in a tight loop share the texts.
    thread_local formula::DateParts last;
    // The three texts carry quotes so that EvalName reads them as strings; thread_local keeps a
    // separate cache per thread.
    thread_local std::string dateValue, nowValue, timeValue;
    const formula::DateParts now = formula::LocalNow();
    if (dateValue.empty() || now.millisecond != last.millisecond || now.second != last.second ||
        now.minute != last.minute || now.hour != last.hour || now.day != last.day ||
        now.month != last.month || now.year != last.year) {
        last = now;
        dateValue = "\"" + formula::DateText(now) + "\"";
        nowValue = "\"" + formula::DateTimeText(now) + "\"";
        timeValue = "\"" + formula::TimeText(now) + "\"";
    }
    WriteVariable("date", dateValue);
    WriteVariable("now", nowValue);
    WriteVariable("time", timeValue);
}

bool TCalcul::EvaluateFresh(std::string_view text, std::string &result, int &type)
{
    // Each nested fresh evaluation raises nesting, and the 65th level is refused.
    if (m_budget->nesting >= kMaxFreshNesting) {
        Report(formula::kTooDeep);
        return false;
    }
    // A fresh evaluation costs far more than a node; it counts as many.
    m_budget->steps += kFreshEvaluationSteps;
    if (m_budget->steps > kMaxSteps) {
        Report(kTooComplex);
        return false;
    }
    // One child is created lazily and reused. It gets a copy of the variables, and changes it
    // makes are not copied back, so only the returned text reaches the caller.
    if (!m_child)
        m_child.reset(new TCalcul(m_cache, m_budget, m_codePage));
    TCalcul &child = *m_child;
    child.m_variables = m_variables;
    child.Formula.assign(text);
    ++m_budget->nesting;
    // Nesting rises only around the child's run; the child does not reset the shared budget.
    result = child.EvaluateParsed();
    --m_budget->nesting;
    if (child.m_failed) {
        // The child's error text becomes this calculator's error.
        Report(child.m_errorText);
        return false;
    }
    type = child.m_resultType;
    return true;
}

std::string TCalcul::Evaluate()
{
    *m_budget = EvalBudget{};
    return EvaluateParsed();
}

std::string TCalcul::EvaluateParsed()
{
    // Leftover arguments from an earlier run are dropped.
    m_params.clear();
    // The same formula again (a statement in a loop, a conversion row per record) skips even
    // the hashing of the cache.
    if (!m_lastParsed || Formula != m_lastFormula) {
        // The last formula text is compared first, so repeating a formula skips the cache lookup.
        m_lastParsed = m_cache->Get(Formula);
        m_lastFormula = Formula;
    }
    // Evaluation never re-enters this object (fresh evaluations use the child), so the tree
    // stays alive through m_lastParsed.
    const ParsedFormula *parsed = m_lastParsed.get();
    // The parser's provisional type stands unless the final value has a type of its own.
    m_resultType = parsed->provisionalType;
    m_failed = false;
    m_errorText.clear();
    // date, now and time are refreshed before every evaluation, fresh ones included.
    WriteDateVariables();
    // Each assignment adds its own line, so that a name assigned twice in one formula has two
    // pending lines, taken first to last.
    for (const formula::ScanAssignment &a : parsed->assignments)
        m_variables.emplace_back()
            .append("@@")
            .append(a.name)
            .append("=[")
            .append(a.expression)
            .append("]");
    // A parse error is reported after the pending lines are added, so those lines stay in the
    // variables even though evaluation then yields "" at once.
    if (!parsed->error.empty())
        Report(parsed->error);
    // Report keeps an earlier parse error if there is one; otherwise the generic message is set.
    if (parsed->root < 0) {
        Report({});
        return {};
    }
    FormulaEvaluator evaluator(*this, *parsed);
    Value v = evaluator.Eval(parsed->root);
    // On failure the result is "", and the error text is left in m_errorText.
    if (m_failed)
        return {};
    FormulaEvaluator::Str(v);
    if (v.type != 0)
        m_resultType = v.type;
    // String results are wrapped in quotes unless the trimmed text already starts and ends with
    // one: abc becomes "abc", and "abc" stays as it is.
    if (m_resultType == 2) {
        const std::string_view t = Trim(v.text);
        if (t.empty() || t.front() != '"' || t.back() != '"')
            return "\"" + v.text + "\"";
    }
    return std::move(v.text);
}

} // namespace vellum::core
