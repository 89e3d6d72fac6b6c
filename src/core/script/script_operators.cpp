// Operators on run-time values.
#include "core/script/script_operators.h"

#include "core/script/script_error.h"

#include <cmath>
#include <limits>

namespace vellum::core::script {

// Indexes kNames by the enumerator's value, so the table must list the symbols in the same order
// as Op; In, the last enumerator, maps to the eighteenth entry "in".
const char *OpName(Op op)
{
    static const char *const kNames[] = {"+",   "-",   "*", "/",  "div", "mod", "and", "or", "xor",
                                         "shl", "shr", "=", "<>", "<",   ">",   "<=",  ">=", "in"};
    return kNames[static_cast<int>(op)];
}

bool IsComparison(Op op)
{
    // Relies on Eq, Ne, Lt, Gt, Le and Ge being declared one after another; In follows Ge and so
    // is not counted as a comparison.
    return op >= Op::Eq && op <= Op::Ge;
}

std::int64_t IntDiv(std::int64_t a, std::int64_t b)
{
    if (b == 0)
        throw RuntimeFailure("Division by zero", "EDivByZero");
    // Negating through uint64_t keeps INT64_MIN / -1 from being evaluated, which is undefined in
    // C++; that case wraps back to INT64_MIN, and every other a simply gets -a.
    if (b == -1)
        return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(a));
    return a / b;
}

std::int64_t IntMod(std::int64_t a, std::int64_t b)
{
    if (b == 0)
        throw RuntimeFailure("Division by zero", "EDivByZero");
    // Any value modulo -1 is 0, and returning it early keeps INT64_MIN % -1, also undefined in
    // C++, from being evaluated.
    if (b == -1)
        return 0;
    return a % b;
}

int CompareStrings(const std::string &a, const std::string &b)
{
    const int c = a.compare(b);
    // Narrows std::string::compare's result, which may be any negative or positive int, to exactly
    // -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

static bool IsStringKind(const Value &v)
{
    return v.kind == ValueKind::String || v.kind == ValueKind::Char;
}

static bool CompareResult(Op op, int c)
{
    switch (op) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Gt:
        return c > 0;
    case Op::Le:
        return c <= 0;
    // Callers pass only comparison operators, so this branch stands for Ge.
    default:
        return c >= 0;
    }
}

static Value SetBinary(Op op, const SetData &a, const SetData &b)
{
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul: {
        Value r;
        r.kind = ValueKind::Set;
        auto set = std::make_shared<SetData>();
        // Add is union, Sub keeps the members of a that are not in b, and Mul is intersection;
        // e.g. [1,2,3] - [2] gives [1,3].
        set->bits = op == Op::Add ? (a.bits | b.bits)
                                  : (op == Op::Sub ? (a.bits & ~b.bits) : (a.bits & b.bits));
        r.p = std::move(set);
        return r;
    }
    case Op::Eq:
        return Value::Bool(a.bits == b.bits);
    case Op::Ne:
        return Value::Bool(a.bits != b.bits);
    case Op::Le:
        // Subset test: a <= b holds when a has no member outside b, so [1,2] <= [1,2,3] is true;
        // Ge is the same test with the roles swapped.
        return Value::Bool((a.bits & ~b.bits).none());
    case Op::Ge:
        return Value::Bool((b.bits & ~a.bits).none());
    default:
        throw RuntimeFailure(std::string("Operator '") + OpName(op) + "' not applicable to sets");
    }
}

Value DynBinary(Op op, const Value &ra, const Value &rb)
{
    // References are resolved first so every check below sees the kind of the referenced value.
    const Value &a = ra.Deref();
    const Value &b = rb.Deref();
    if (op == Op::In) {
        if (b.kind != ValueKind::Set)
            throw RuntimeFailure("'in' needs a set");
        const std::int64_t e = ToInt(a);
        // Elements outside 0..255 give false instead of being looked up, so -1 in S is simply
        // false.
        return Value::Bool(e >= 0 && e < 256 && b.Set()->bits.test(static_cast<std::size_t>(e)));
    }
    if (a.kind == ValueKind::Set && b.kind == ValueKind::Set)
        return SetBinary(op, *a.Set(), *b.Set());
    // Objects support only = and <> against another object, comparing the identity of the held
    // pointer, not the contents; any other operator, or an object paired with another kind,
    // throws.
    if (a.kind == ValueKind::Object || b.kind == ValueKind::Object) {
        if ((op == Op::Eq || op == Op::Ne) && a.kind == b.kind) {
            const bool same = a.p == b.p;
            return Value::Bool(op == Op::Eq ? same : !same);
        }
        throw RuntimeFailure(std::string("Operator '") + OpName(op) +
                             "' not applicable to objects");
    }
    // Null propagates: = is true only when both sides are null, <> only when one is, other
    // comparisons are false, and arithmetic yields null.
    if (a.kind == ValueKind::Null || b.kind == ValueKind::Null) {
        if (op == Op::Eq)
            return Value::Bool(a.kind == b.kind);
        if (op == Op::Ne)
            return Value::Bool(a.kind != b.kind);
        if (IsComparison(op))
            return Value::Bool(false);
        return Value::Null();
    }
    // Two strings or characters concatenate with + and compare byte-wise; any other operator on
    // them falls through to the numeric paths below, converting through ToFloat or ToInt.
    if (IsStringKind(a) && IsStringKind(b)) {
        if (op == Op::Add)
            return Value::Str(ToStr(a) + ToStr(b));
        if (IsComparison(op))
            return Value::Bool(CompareResult(op, CompareStrings(ToStr(a), ToStr(b))));
    }
    // Two Booleans use logical and, or and xor, and compare with false below true; arithmetic on
    // them falls through to the integer path.
    if (a.kind == ValueKind::Bool && b.kind == ValueKind::Bool) {
        switch (op) {
        case Op::And:
            return Value::Bool(a.i && b.i);
        case Op::Or:
            return Value::Bool(a.i || b.i);
        case Op::Xor:
            return Value::Bool((a.i != 0) != (b.i != 0));
        default:
            if (IsComparison(op))
                return Value::Bool(CompareResult(op, a.i < b.i ? -1 : (a.i > b.i ? 1 : 0)));
        }
    }
    // An unassigned value compared with a string or character is compared as text through ToStr
    // rather than numerically.
    if (IsComparison(op) && (IsStringKind(a) || IsStringKind(b)) &&
        (a.kind == ValueKind::Unassigned || b.kind == ValueKind::Unassigned))
        return Value::Bool(CompareResult(op, CompareStrings(ToStr(a), ToStr(b))));
    // A string operand switches to floating point when its text contains '.', 'e' or 'E', so '1.5'
    // + 2 gives 3.5 while '12' + 3 stays on the integer path through ToInt.
    const bool useFloat =
        op == Op::FDiv || a.kind == ValueKind::Float || b.kind == ValueKind::Float ||
        (a.kind == ValueKind::String && a.s.find_first_of(".eE") != std::string::npos) ||
        (b.kind == ValueKind::String && b.s.find_first_of(".eE") != std::string::npos);
    // div, mod and the logical and shift operators always take the integer path, even with float
    // operands, working on the ToInt conversions of both sides.
    if (useFloat && op != Op::IDiv && op != Op::Mod && op != Op::And && op != Op::Or &&
        op != Op::Xor && op != Op::Shl && op != Op::Shr) {
        const double x = ToFloat(a), y = ToFloat(b);
        switch (op) {
        case Op::Add:
            return Value::Float(x + y);
        case Op::Sub:
            return Value::Float(x - y);
        case Op::Mul:
            return Value::Float(x * y);
        case Op::FDiv:
            // Division by zero tells 0/0, reported as EInvalidOp, apart from x/0 with x nonzero,
            // reported as EZeroDivide.
            if (y == 0)
                throw RuntimeFailure(x == 0 ? "Invalid floating point operation"
                                            : "Floating point division by zero",
                                     x == 0 ? "EInvalidOp" : "EZeroDivide");
            return Value::Float(x / y);
        default:
            return Value::Bool(CompareResult(op, x < y ? -1 : (x > y ? 1 : 0)));
        }
    }
    const std::int64_t x = ToInt(a), y = ToInt(b);
    // +, - and * are done on uint64_t so that overflow wraps modulo 2^64 instead of being
    // undefined signed overflow; e.g. INT64_MAX + 1 gives INT64_MIN.
    const auto ux = static_cast<std::uint64_t>(x), uy = static_cast<std::uint64_t>(y);
    switch (op) {
    case Op::Add:
        return Value::Int(static_cast<std::int64_t>(ux + uy));
    case Op::Sub:
        return Value::Int(static_cast<std::int64_t>(ux - uy));
    case Op::Mul:
        return Value::Int(static_cast<std::int64_t>(ux * uy));
    case Op::IDiv:
        return Value::Int(IntDiv(x, y));
    case Op::Mod:
        return Value::Int(IntMod(x, y));
    case Op::And:
        return Value::Int(x & y);
    case Op::Or:
        return Value::Int(x | y);
    case Op::Xor:
        return Value::Int(x ^ y);
    case Op::Shl:
        // Shift counts outside 0..63 yield 0 instead of an undefined shift; shr works on the
        // unsigned bits, so -1 shr 60 gives 15, not -1.
        return Value::Int(y < 0 || y > 63 ? 0 : static_cast<std::int64_t>(ux << y));
    case Op::Shr:
        return Value::Int(y < 0 || y > 63 ? 0 : static_cast<std::int64_t>(ux >> y));
    default:
        // Only comparisons reach here: In returned earlier, and FDiv always takes the float path.
        return Value::Bool(CompareResult(op, x < y ? -1 : (x > y ? 1 : 0)));
    }
}

Value DynNegate(const Value &ra)
{
    const Value &a = ra.Deref();
    // Floats negate directly and null stays null; every other kind is converted with ToInt and
    // negated through uint64_t, so INT64_MIN wraps to itself instead of overflowing.
    if (a.kind == ValueKind::Float)
        return Value::Float(-a.d);
    if (a.kind == ValueKind::Null)
        return a;
    return Value::Int(static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(ToInt(a))));
}

Value DynNot(const Value &ra)
{
    const Value &a = ra.Deref();
    // Booleans get logical not and null stays null; anything else becomes the bitwise complement
    // of its integer value, so not 5 gives -6.
    if (a.kind == ValueKind::Bool)
        return Value::Bool(!a.i);
    if (a.kind == ValueKind::Null)
        return a;
    return Value::Int(~ToInt(a));
}

} // namespace vellum::core::script
