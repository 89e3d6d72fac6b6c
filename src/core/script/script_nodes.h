// The executable nodes. The binder builds them with every name already turned into a slot,
// a routine or a native member, so running never looks anything up by name.
#pragma once

#include "core/script/script_operators.h"
#include "core/script/script_runtime.h"

#include <cmath>
#include <limits>
#include <vector>

namespace vellum::core::script {

// ---- expressions ------------------------------------------------------------------------

class ConstExpr : public Expr {
public:
    explicit ConstExpr(Value v) : value(std::move(v)) {}
    const char *Kind() const override { return "Const"; }
    Value Eval(Runtime &) override { return value; }
    // Reads the stored integer directly when the constant already holds an Int, and converts
    // through ToInt for any other kind.
    std::int64_t EvalInt(Runtime &) override
    {
        return value.kind == ValueKind::Int ? value.i : ToInt(value);
    }
    bool IsConstant() const override { return true; }
    Value value;
};

// A variable: a global (hops < 0), a local of this routine (hops 0) or of an enclosing one.
// byRef slots hold a Ref (var parameters, with-bindings).
class VarExpr : public Expr {
public:
    // hops counts the frames to climb from the current one, so a local of the directly enclosing
    // routine has hops 1. A negative hops selects the global table and ignores the frame chain
    // entirely.
    VarExpr(int hops, int slot, bool byRef) : hops(hops), slot(slot), byRef(byRef) {}
    const char *Kind() const override { return byRef ? "VarRef" : (hops < 0 ? "Global" : "Local"); }
    // Walks the parent link once per hop: with hops 2 the slot comes from
    // rt.frame->parent->parent. For byRef slots the stored Value only points elsewhere, so the
    // result is the target of that pointer, not the slot.
    Value &Slot(Runtime &rt) const
    {
        Value *v;
        if (hops < 0) {
            v = &rt.globals[static_cast<std::size_t>(slot)];
        } else {
            Frame *f = rt.frame;
            for (int h = hops; h > 0; --h)
                f = f->parent;
            v = &f->slots[slot];
        }
        return byRef ? *v->ref : *v;
    }
    Value Eval(Runtime &rt) override { return Slot(rt); }
    // Each typed read checks the slot's kind first and reads the raw field when it matches,
    // falling back to the general conversion only for other kinds.
    std::int64_t EvalInt(Runtime &rt) override
    {
        const Value &v = Slot(rt);
        return v.kind == ValueKind::Int ? v.i : ToInt(v);
    }
    double EvalFloat(Runtime &rt) override
    {
        const Value &v = Slot(rt);
        return v.kind == ValueKind::Float ? v.d : ToFloat(v);
    }
    bool EvalBool(Runtime &rt) override
    {
        const Value &v = Slot(rt);
        return v.kind == ValueKind::Bool ? v.i != 0 : ToBool(v);
    }
    // With a byRef slot and a keep request, returns the pointer the slot stores and hands back the
    // slot's owner pointer as keep. The target then stays alive while the caller writes through
    // it. Without keep, it returns the dereferenced slot like Eval does.
    Value *Ref(Runtime &rt, std::shared_ptr<Compound> *keep) override
    {
        if (byRef && keep) {
            Value *v = hops < 0 ? &rt.globals[static_cast<std::size_t>(slot)] : nullptr;
            if (!v) {
                Frame *f = rt.frame;
                for (int h = hops; h > 0; --h)
                    f = f->parent;
                v = &f->slots[slot];
            }
            *keep = v->p;
            return v->ref;
        }
        return &Slot(rt);
    }
    int hops, slot;
    bool byRef;
};

class FieldExpr : public Expr {
public:
    FieldExpr(ExprPtr rec, int index) : rec(std::move(rec)), index(index) {}
    const char *Kind() const override { return "Field"; }
    Value Eval(Runtime &rt) override
    {
        // Copies the whole record value first, then picks the field by its index. Deref follows a
        // reference, so records reached through var parameters or with-bindings work the same way.
        const Value r = rec->Eval(rt);
        return r.Deref().Record()->fields[static_cast<std::size_t>(index)];
    }
    Value *Ref(Runtime &rt, std::shared_ptr<Compound> *keep) override
    {
        // Assignable only when the record expression itself is. A nullptr propagates, so callers
        // see a field of a temporary record as not assignable.
        Value *r = rec->Ref(rt, keep);
        if (!r)
            return nullptr;
        Value &v = r->Deref();
        // Replaces keep with the record's own container, because the returned pointer goes into
        // that record's field vector.
        if (keep)
            *keep = v.p;
        return &v.Record()->fields[static_cast<std::size_t>(index)];
    }
    ExprPtr rec;
    int index;
};

// Element of a static or dynamic array, bounds checked.
class IndexExpr : public Expr {
public:
    IndexExpr(ExprPtr array, ExprPtr index) : array(std::move(array)), index(std::move(index)) {}
    const char *Kind() const override { return "Index"; }
    // Indexes are shifted by the array's low bound. With low 1 and three items, i = 4 gives at =
    // 3, which fails with "Index out of bounds (4 not in 1..3)". An array with no data fails with
    // "Array is not assigned" instead.
    Value *Element(Runtime &rt, const Value &arr, std::int64_t i)
    {
        ArrayData *a = arr.Deref().Array();
        if (!a)
            rt.Fail(*this, "Array is not assigned", "ERangeError");
        const std::int64_t at = i - a->low;
        if (at < 0 || at >= static_cast<std::int64_t>(a->items.size()))
            rt.Fail(*this,
                    "Index out of bounds (" + std::to_string(i) + " not in " +
                        std::to_string(a->low) + ".." +
                        std::to_string(a->low + static_cast<std::int64_t>(a->items.size()) - 1) +
                        ")",
                    "ERangeError");
        return &a->items[static_cast<std::size_t>(at)];
    }
    Value Eval(Runtime &rt) override
    {
        // The index is evaluated before the array expression, and the element is returned as a
        // copy.
        const std::int64_t i = index->EvalInt(rt);
        const Value arr = array->Eval(rt);
        return *Element(rt, arr, i);
    }
    // Prefers the array's storage pointer, so the array value itself is not copied just to read
    // one integer. keep holds the container while the element is read. Expressions that are not
    // assignable fall back to evaluating a temporary array.
    std::int64_t EvalInt(Runtime &rt) override
    {
        const std::int64_t i = index->EvalInt(rt);
        std::shared_ptr<Compound> keep;
        if (Value *r = array->Ref(rt, &keep)) {
            const Value &v = *Element(rt, *r, i);
            return v.kind == ValueKind::Int ? v.i : ToInt(v);
        }
        return ToInt(*Element(rt, array->Eval(rt), i));
    }
    Value *Ref(Runtime &rt, std::shared_ptr<Compound> *keep) override
    {
        // The index is evaluated before the array reference is taken. keep is then pointed at the
        // array's container, because the returned pointer goes into its item buffer.
        const std::int64_t i = index->EvalInt(rt);
        Value *r = array->Ref(rt, keep);
        if (!r)
            return nullptr;
        if (keep)
            *keep = r->Deref().p;
        return Element(rt, *r, i);
    }
    ExprPtr array, index;
};

// s[i]: a character of a string, from 1.
class StrIndexExpr : public Expr {
public:
    StrIndexExpr(ExprPtr str, ExprPtr index) : str(std::move(str)), index(std::move(index)) {}
    const char *Kind() const override { return "StrIndex"; }
    Value Eval(Runtime &rt) override
    {
        // Positions start at 1. For "abc", i = 3 yields 'c' from text[2], while i = 0 or i = 4
        // fails with an ERangeError that reports the length.
        const Value s = str->Eval(rt);
        const std::int64_t i = index->EvalInt(rt);
        const std::string &text = s.Deref().s;
        if (i < 1 || i > static_cast<std::int64_t>(text.size()))
            rt.Fail(*this,
                    "String index out of range (" + std::to_string(i) + ", length " +
                        std::to_string(text.size()) + ")",
                    "ERangeError");
        return Value::Char(static_cast<unsigned char>(text[static_cast<std::size_t>(i - 1)]));
    }
    ExprPtr str, index;
};

class IntBinaryExpr : public Expr {
public:
    IntBinaryExpr(Op op, ExprPtr l, ExprPtr r) : op(op), left(std::move(l)), right(std::move(r)) {}
    const char *Kind() const override { return "IntOp"; }
    // Both operands are reinterpreted as unsigned 64-bit values, so Add, Sub and Mul wrap modulo
    // 2^64 instead of overflowing a signed type. Every op not listed explicitly falls to the
    // default branch, a right shift.
    std::int64_t EvalInt(Runtime &rt) override
    {
        const auto a = static_cast<std::uint64_t>(left->EvalInt(rt));
        const auto b = static_cast<std::uint64_t>(right->EvalInt(rt));
        switch (op) {
        case Op::Add:
            return static_cast<std::int64_t>(a + b);
        case Op::Sub:
            return static_cast<std::int64_t>(a - b);
        case Op::Mul:
            return static_cast<std::int64_t>(a * b);
        case Op::IDiv:
            if (b == 0)
                rt.Fail(*this, "Division by zero", "EDivByZero");
            return IntDiv(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b));
        case Op::Mod:
            if (b == 0)
                rt.Fail(*this, "Division by zero", "EDivByZero");
            return IntMod(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b));
        case Op::And:
            return static_cast<std::int64_t>(a & b);
        case Op::Or:
            return static_cast<std::int64_t>(a | b);
        case Op::Xor:
            return static_cast<std::int64_t>(a ^ b);
        case Op::Shl:
            // A shift count above 63 gives 0. A negative count also gives 0, because after the
            // unsigned cast it becomes a huge number.
            return b > 63 ? 0 : static_cast<std::int64_t>(a << b);
        default:
            // Shifts the unsigned value, so vacated high bits fill with zeros. For example, -8 shr
            // 1 gives a large positive number, not -4.
            return b > 63 ? 0 : static_cast<std::int64_t>(a >> b);
        }
    }
    // Eval and EvalFloat both go through EvalInt, so the wrapping and the zero-divisor checks
    // apply on every path.
    Value Eval(Runtime &rt) override { return Value::Int(EvalInt(rt)); }
    double EvalFloat(Runtime &rt) override { return static_cast<double>(EvalInt(rt)); }
    Op op;
    ExprPtr left, right;
};

class FloatBinaryExpr : public Expr {
public:
    FloatBinaryExpr(Op op, ExprPtr l, ExprPtr r) : op(op), left(std::move(l)), right(std::move(r))
    {
    }
    const char *Kind() const override { return "FloatOp"; }
    double EvalFloat(Runtime &rt) override
    {
        // Both operands are always evaluated, left first. Any op other than Add, Sub and Mul is
        // treated as division.
        const double a = left->EvalFloat(rt), b = right->EvalFloat(rt);
        switch (op) {
        case Op::Add:
            return a + b;
        case Op::Sub:
            return a - b;
        case Op::Mul:
            return a * b;
        default:
            // Zero divisors split into two cases: 0/0 is reported as EInvalidOp and x/0 with
            // nonzero x as EZeroDivide.
            if (b == 0) {
                if (a == 0)
                    rt.Fail(*this, "Invalid floating point operation", "EInvalidOp");
                rt.Fail(*this, "Floating point division by zero", "EZeroDivide");
            }
            return a / b;
        }
    }
    Value Eval(Runtime &rt) override { return Value::Float(EvalFloat(rt)); }
    Op op;
    ExprPtr left, right;
};

// Comparison of two integers or two floats (numeric), or two strings.
class CompareExpr : public Expr {
public:
    enum class Mode { Int, Float, String, Dynamic };
    CompareExpr(Op op, Mode mode, ExprPtr l, ExprPtr r)
        : op(op), mode(mode), left(std::move(l)), right(std::move(r))
    {
    }
    const char *Kind() const override { return "Compare"; }
    // Maps a three-way result (negative, zero, positive) onto the operator. Every op not matched
    // earlier, Ge included, lands in the default branch and tests c >= 0.
    static bool Result(Op op, int c)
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
        default:
            return c >= 0;
        }
    }
    bool EvalBool(Runtime &rt) override
    {
        switch (mode) {
        // Each typed mode reduces the operands to -1, 0 or 1 and then applies Result. String mode
        // converts both sides with ToStr before calling CompareStrings.
        case Mode::Int: {
            const std::int64_t a = left->EvalInt(rt), b = right->EvalInt(rt);
            return Result(op, a < b ? -1 : (a > b ? 1 : 0));
        }
        case Mode::Float: {
            const double a = left->EvalFloat(rt), b = right->EvalFloat(rt);
            return Result(op, a < b ? -1 : (a > b ? 1 : 0));
        }
        case Mode::String: {
            const Value a = left->Eval(rt), b = right->Eval(rt);
            return Result(op, CompareStrings(ToStr(a), ToStr(b)));
        }
        default:
            // Dynamic mode leaves the comparison to DynBinary and reads the Boolean from the i
            // field of its result.
            return DynBinary(op, left->Eval(rt), right->Eval(rt)).i != 0;
        }
    }
    Value Eval(Runtime &rt) override { return Value::Bool(EvalBool(rt)); }
    Op op;
    Mode mode;
    ExprPtr left, right;
};

// and / or of Booleans, evaluated short-circuit.
class LogicExpr : public Expr {
public:
    LogicExpr(bool isAnd, ExprPtr l, ExprPtr r)
        : isAnd(isAnd), left(std::move(l)), right(std::move(r))
    {
    }
    const char *Kind() const override { return isAnd ? "AndThen" : "OrElse"; }
    // The right operand is evaluated only when the left one does not already decide the result.
    bool EvalBool(Runtime &rt) override
    {
        if (isAnd)
            return left->EvalBool(rt) && right->EvalBool(rt);
        return left->EvalBool(rt) || right->EvalBool(rt);
    }
    Value Eval(Runtime &rt) override { return Value::Bool(EvalBool(rt)); }
    bool isAnd;
    ExprPtr left, right;
};

class ConcatExpr : public Expr {
public:
    ConcatExpr(ExprPtr l, ExprPtr r) : left(std::move(l)), right(std::move(r)) {}
    const char *Kind() const override { return "Concat"; }
    Value Eval(Runtime &rt) override
    {
        // The left string is moved out of its temporary instead of copied. A right operand that is
        // already a string is used in place, and bs stays empty; any other kind is converted into
        // bs.
        Value a = left->Eval(rt);
        const Value b = right->Eval(rt);
        std::string s = a.kind == ValueKind::String ? std::move(a.s) : ToStr(a);
        const std::string bs = b.kind == ValueKind::String ? std::string() : ToStr(b);
        const std::string &tail = b.kind == ValueKind::String ? b.s : bs;
        // The combined length is checked before appending, so the string-size limit is enforced on
        // the result of the concatenation.
        rt.CheckStringSize(*this, s.size() + tail.size());
        s += tail;
        return Value::Str(std::move(s));
    }
    ExprPtr left, right;
};

class DynBinaryExpr : public Expr {
public:
    DynBinaryExpr(Op op, ExprPtr l, ExprPtr r) : op(op), left(std::move(l)), right(std::move(r)) {}
    const char *Kind() const override { return "Op"; }
    Value Eval(Runtime &rt) override
    {
        Value a = left->Eval(rt);
        Value b = right->Eval(rt);
        // Only string + string is size-checked here. Every other combination goes to DynBinary
        // without this check.
        if (op == Op::Add && a.kind == ValueKind::String && b.kind == ValueKind::String)
            rt.CheckStringSize(*this, a.s.size() + b.s.size());
        return DynBinary(op, a, b);
    }
    Op op;
    ExprPtr left, right;
};

class UnaryExpr : public Expr {
public:
    enum class Mode { NegInt, NegFloat, NotBool, NotInt, Dynamic };
    UnaryExpr(Mode mode, bool isNot, ExprPtr operand)
        : mode(mode), isNot(isNot), operand(std::move(operand))
    {
    }
    const char *Kind() const override { return isNot ? "Not" : "Negate"; }
    std::int64_t EvalInt(Runtime &rt) override
    {
        // Negation goes through unsigned arithmetic, so negating the smallest Int64 wraps to
        // itself instead of overflowing. NotInt is a bitwise complement. Other modes convert the
        // result of Eval.
        if (mode == Mode::NegInt)
            return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(operand->EvalInt(rt)));
        if (mode == Mode::NotInt)
            return ~operand->EvalInt(rt);
        return ToInt(Eval(rt));
    }
    Value Eval(Runtime &rt) override
    {
        switch (mode) {
        case Mode::NegInt:
        case Mode::NotInt:
            return Value::Int(EvalInt(rt));
        case Mode::NegFloat:
            return Value::Float(-operand->EvalFloat(rt));
        case Mode::NotBool:
            return Value::Bool(!operand->EvalBool(rt));
        default:
            return isNot ? DynNot(operand->Eval(rt)) : DynNegate(operand->Eval(rt));
        }
    }
    Mode mode;
    bool isNot;
    ExprPtr operand;
};

// An implicit or explicit conversion to a type (Integer to Double, Char to string, casts).
class ConvertExpr : public Expr {
public:
    explicit ConvertExpr(ExprPtr operand) : operand(std::move(operand)) {}
    const char *Kind() const override { return "Convert"; }
    Value Eval(Runtime &rt) override
    {
        // A plain Float target (not Currency) uses the operand's EvalFloat path without building a
        // Value. Every other target type goes through ConvertTo with this node's type.
        if (type->kind == TypeKind::Float && !type->isCurrency)
            return Value::Float(operand->EvalFloat(rt));
        return ConvertTo(operand->Eval(rt), type);
    }
    double EvalFloat(Runtime &rt) override
    {
        if (type->kind == TypeKind::Float && !type->isCurrency)
            return operand->EvalFloat(rt);
        return ToFloat(Eval(rt));
    }
    ExprPtr operand;
};

// [a, b, c..d] as a set, or as an open array of values (Format arguments).
class SetCtorExpr : public Expr {
public:
    const char *Kind() const override { return asArray ? "ArrayOf" : "SetOf"; }
    Value Eval(Runtime &rt) override
    {
        Value r;
        // As an open array, each item is evaluated once and copied with CopyValue, and the second
        // member of the pair is ignored.
        if (asArray) {
            auto arr = std::make_shared<ArrayData>();
            for (auto &e : items)
                arr->items.push_back(CopyValue(e.first->Eval(rt)));
            r.kind = ValueKind::Array;
            r.p = std::move(arr);
            return r;
        }
        auto set = std::make_shared<SetData>();
        // Set items are inclusive ranges, and a single item is treated as lo..lo; [3..5] sets bits
        // 3, 4 and 5. A range with lo > hi adds nothing, and any bound outside 0..255 fails with
        // an ERangeError.
        for (auto &e : items) {
            const std::int64_t lo = e.first->EvalInt(rt);
            const std::int64_t hi = e.second ? e.second->EvalInt(rt) : lo;
            if (lo < 0 || hi > 255)
                rt.Fail(*this, "Set element out of range (0..255)", "ERangeError");
            for (std::int64_t v = lo; v <= hi; ++v)
                set->bits.set(static_cast<std::size_t>(v));
        }
        r.kind = ValueKind::Set;
        r.p = std::move(set);
        return r;
    }
    bool asArray = false;
    std::vector<std::pair<ExprPtr, ExprPtr>> items;
};

// A call of a routine of the script.
class CallExpr : public Expr {
public:
    const char *Kind() const override { return "Call"; }
    Value Eval(Runtime &rt) override;
    const ProcInfo *target = nullptr;
    // Starting from the caller's frame, this many parent links are followed to reach the frame the
    // callee's own frame will hang from.
    int hops = 0; // frames to walk from the caller's frame to the callee's parent frame
    std::vector<ExprPtr> args;
};

// A call of a native routine, method, constructor or property getter.
class NativeCallExpr : public Expr {
public:
    const char *Kind() const override { return self ? "CallMethod" : "CallNative"; }
    Value Eval(Runtime &rt) override;
    NativeFn fn;
    std::vector<ParamSpec> params;
    ExprPtr self; // the object, for methods and properties
    std::vector<ExprPtr> args;
    // Only the error text for a nil object uses this name; the call itself goes through fn.
    std::string memberName; // for the nil-object message
};

// Typed casts and reads of a value the binder has checked (Ord, Chr, enum casts).
class OrdExpr : public Expr {
public:
    explicit OrdExpr(ExprPtr operand) : operand(std::move(operand)) {}
    const char *Kind() const override { return "Ord"; }
    std::int64_t EvalInt(Runtime &rt) override { return operand->EvalInt(rt); }
    // Rebuilds the value's kind from the static type: Char, Boolean (any nonzero ordinal is true)
    // or Int. EvalInt passes the operand's ordinal straight through.
    Value Eval(Runtime &rt) override
    {
        if (type->kind == TypeKind::Char)
            return Value::Char(static_cast<unsigned char>(operand->EvalInt(rt)));
        if (type->kind == TypeKind::Boolean)
            return Value::Bool(operand->EvalInt(rt) != 0);
        return Value::Int(operand->EvalInt(rt));
    }
    ExprPtr operand;
};

// ---- statements -------------------------------------------------------------------------

class BlockStmt : public Stmt {
public:
    // Blocks are not traced, so only the statements inside them are reported as lines.
    BlockStmt() { traced = false; }
    const char *Kind() const override { return "Block"; }
    Flow Exec(Runtime &rt) override
    {
        // Statements run in order. The first flow other than Normal stops the block and is
        // returned, so Break, Continue and Exit reach the enclosing loop or routine.
        for (auto &s : body) {
            const Flow f = s->Run(rt);
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    }
    std::vector<StmtPtr> body;
};

class EmptyStmt : public Stmt {
public:
    const char *Kind() const override { return "Nop"; }
    Flow Exec(Runtime &) override { return Flow::Normal; }
};

class AssignStmt : public Stmt {
public:
    // The binder picks the mode. Int64 writes only the i field and leaves the slot's kind as it
    // was. Int converts through targetType. Float sets both kind and value. Generic handles
    // everything else.
    enum class Mode { Int, Int64, Float, Generic };
    const char *Kind() const override { return "Assign"; }
    Flow Exec(Runtime &rt) override
    {
        switch (mode) {
        case Mode::Int64: {
            const std::int64_t v = value->EvalInt(rt);
            target->Ref(rt, nullptr)->i = v;
            break;
        }
        case Mode::Int: {
            Value v = Value::Int(value->EvalInt(rt));
            *target->Ref(rt, nullptr) = ConvertTo(v, targetType);
            break;
        }
        case Mode::Float: {
            const double v = value->EvalFloat(rt);
            Value *t = target->Ref(rt, nullptr);
            t->kind = ValueKind::Float;
            t->d = v;
            break;
        }
        default: {
            // The value is computed and converted before the target pointer is taken. keep then
            // holds the target's container alive for the write.
            Value v = ConvertTo(value->Eval(rt), targetType);
            std::shared_ptr<Compound> keep;
            Value *t = target->Ref(rt, &keep);
            *t = std::move(v);
        }
        }
        return Flow::Normal;
    }
    Mode mode = Mode::Generic;
    const TypeInfo *targetType = nullptr;
    ExprPtr target, value;
};

// s[i] := c
class StrCharAssignStmt : public Stmt {
public:
    const char *Kind() const override { return "AssignChar"; }
    Flow Exec(Runtime &rt) override
    {
        // The character value and the index are evaluated before the string's storage is taken.
        // The write then changes one byte in place, with the same 1-based bounds check as
        // StrIndexExpr.
        const Value c = ConvertTo(value->Eval(rt), charType);
        const std::int64_t i = index->EvalInt(rt);
        std::shared_ptr<Compound> keep;
        Value *s = str->Ref(rt, &keep);
        std::string &text = s->Deref().s;
        if (i < 1 || i > static_cast<std::int64_t>(text.size()))
            rt.Fail(*this,
                    "String index out of range (" + std::to_string(i) + ", length " +
                        std::to_string(text.size()) + ")",
                    "ERangeError");
        text[static_cast<std::size_t>(i - 1)] = static_cast<char>(c.i);
        return Flow::Normal;
    }
    const TypeInfo *charType = nullptr;
    ExprPtr str, index, value;
};

// obj.Prop := v, obj.Prop[i] := v
class PropAssignStmt : public Stmt {
public:
    const char *Kind() const override { return "SetProp"; }
    Flow Exec(Runtime &rt) override;
    NativeSetter setter;
    const TypeInfo *propType = nullptr;
    ExprPtr self;
    std::vector<ExprPtr> args;
    ExprPtr value;
    std::string memberName;
};

class ExprStmt : public Stmt {
public:
    const char *Kind() const override { return "Eval"; }
    Flow Exec(Runtime &rt) override
    {
        // Evaluates the expression only for its effects and discards the result.
        expr->Eval(rt);
        return Flow::Normal;
    }
    ExprPtr expr;
};

class IfStmt : public Stmt {
public:
    const char *Kind() const override { return "If"; }
    Flow Exec(Runtime &rt) override
    {
        // Both branches run through Run, so their statements are reported like any other, and
        // their flow is passed on unchanged.
        if (cond->EvalBool(rt))
            return thenStmt->Run(rt);
        if (elseStmt)
            return elseStmt->Run(rt);
        return Flow::Normal;
    }
    ExprPtr cond;
    StmtPtr thenStmt, elseStmt;
};

// Each iteration: stop when asked, and let the debugger see the body's lines again.
inline void CheckLoop(Runtime &rt)
{
    // A single relaxed load is the common path. Only when attention is raised is the stop flag
    // checked and the remembered row cleared.
    if (rt.attention.load(std::memory_order_relaxed)) {
        if (rt.stopRequested.load(std::memory_order_relaxed))
            throw ScriptHalt();
        rt.lastPos.row = 0;
    }
}

class WhileStmt : public Stmt {
public:
    const char *Kind() const override { return "While"; }
    Flow Exec(Runtime &rt) override
    {
        // The condition is checked before every round. A Continue from the body simply falls
        // through to the next test, Break leaves the loop, and Exit is passed on to the caller.
        while (cond->EvalBool(rt)) {
            CheckLoop(rt);
            const Flow f = body->Run(rt);
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
        }
        return Flow::Normal;
    }
    ExprPtr cond;
    StmtPtr body;
};

class RepeatStmt : public Stmt {
public:
    const char *Kind() const override { return "Repeat"; }
    Flow Exec(Runtime &rt) override
    {
        // The body runs at least once, and the loop ends when the condition becomes true.
        do {
            CheckLoop(rt);
            const Flow f = body->Run(rt);
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
        } while (!cond->EvalBool(rt));
        return Flow::Normal;
    }
    ExprPtr cond;
    StmtPtr body;
};

class ForStmt : public Stmt {
public:
    const char *Kind() const override { return downto ? "ForDownto" : "For"; }
    Flow Exec(Runtime &rt) override
    {
        // Both bounds are evaluated once before the loop. An empty range returns without writing
        // the counter at all.
        const std::int64_t from = start->EvalInt(rt);
        const std::int64_t to = stop->EvalInt(rt);
        if (downto ? from < to : from > to)
            return Flow::Normal;
        std::int64_t v = from;
        for (;;) {
            // The counter is rewritten from v on every round, so a body that changes the counter
            // does not change the number of rounds. Char and Boolean counters also get their kind
            // set, while any other kind keeps its existing kind.
            Value *c = counter->Ref(rt, nullptr);
            c->i = v;
            if (counterType->kind == TypeKind::Char)
                c->kind = ValueKind::Char;
            else if (counterType->kind == TypeKind::Boolean)
                c->kind = ValueKind::Bool;
            CheckLoop(rt);
            const Flow f = body->Run(rt);
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
            // Comparing with the end bound before stepping means v never steps past the end, even
            // when to is the largest Int64. For 1 to 3, the body sees 1, 2, 3 and the counter is
            // left at 3.
            if (v == to)
                break;
            v += downto ? -1 : 1;
        }
        return Flow::Normal;
    }
    bool downto = false;
    const TypeInfo *counterType = nullptr;
    ExprPtr counter, start, stop;
    StmtPtr body;
};

class CaseStmt : public Stmt {
public:
    const char *Kind() const override { return "Case"; }
    Flow Exec(Runtime &rt) override
    {
        // The selector is evaluated once. Branches and their labels are tried in order, and the
        // first inclusive range that contains the value wins, so an earlier duplicate label hides
        // a later one.
        const Value v = selector->Eval(rt);
        if (isString) {
            const std::string s = ToStr(v);
            for (auto &b : branches)
                for (auto &r : b.strLabels)
                    if (s >= r.first && s <= r.second)
                        return b.body->Run(rt);
        } else {
            const std::int64_t x = ToInt(v);
            for (auto &b : branches)
                for (auto &r : b.labels)
                    if (x >= r.first && x <= r.second)
                        return b.body->Run(rt);
        }
        // If no label matches and there is no else part, the statement does nothing.
        return otherwise ? otherwise->Run(rt) : Flow::Normal;
    }
    struct Branch {
        std::vector<std::pair<std::int64_t, std::int64_t>> labels;
        std::vector<std::pair<std::string, std::string>> strLabels;
        StmtPtr body;
    };
    bool isString = false;
    ExprPtr selector;
    std::vector<Branch> branches;
    StmtPtr otherwise;
};

class FlowStmt : public Stmt {
public:
    explicit FlowStmt(Flow flow) : flow(flow) {}
    const char *Kind() const override
    {
        return flow == Flow::Break ? "Break" : (flow == Flow::Continue ? "Continue" : "Exit");
    }
    // Only returns the flow; the enclosing loop, block or routine decides what it means.
    Flow Exec(Runtime &) override { return flow; }
    Flow flow;
};

class TryExceptStmt : public Stmt {
public:
    const char *Kind() const override { return "TryExcept"; }
    Flow Exec(Runtime &rt) override;
    struct Handler {
        const ClassInfo *cls = nullptr; // nullptr: catches everything (bare except, else)
        ExprPtr var;                    // the "E" of "on E: Exception do", or nullptr
        StmtPtr body;
    };
    StmtPtr body;
    std::vector<Handler> handlers;
};

class TryFinallyStmt : public Stmt {
public:
    const char *Kind() const override { return "TryFinally"; }
    Flow Exec(Runtime &rt) override
    {
        // A ScriptHalt is rethrown without running the finally part, so stopping the script skips
        // it. Any other exception runs the finally part first and is then rethrown.
        Flow f;
        try {
            f = body->Run(rt);
        } catch (const ScriptHalt &) {
            throw;
        } catch (...) {
            finallyBody->Run(rt);
            throw;
        }
        const Flow g = finallyBody->Run(rt);
        // After a normal exit from the body, a non-Normal flow from the finally part replaces the
        // body's flow. For example, an Exit in the body followed by a Break in finally yields
        // Break.
        return g != Flow::Normal ? g : f;
    }
    StmtPtr body, finallyBody;
};

class RaiseStmt : public Stmt {
public:
    const char *Kind() const override { return "Raise"; }
    Flow Exec(Runtime &rt) override;
    ExprPtr object; // nullptr: raise the exception being handled again
};

// with r do ...: the binder made the names inside refer to the hidden slot this fills.
class WithStmt : public Stmt {
public:
    const char *Kind() const override { return "With"; }
    Flow Exec(Runtime &rt) override
    {
        // Every binding's hidden slot is filled, in order, before the body runs.
        for (auto &b : bindings) {
            Value &slot = b.slot->Slot(rt);
            if (b.isObject) {
                // An object binding stores the evaluated object value itself.
                slot = b.object->Eval(rt);
            } else {
                std::shared_ptr<Compound> keep;
                Value *target = b.object->Ref(rt, &keep);
                if (target) {
                    // An assignable record binding stores a reference to the record's storage
                    // together with its container. Field writes inside the body therefore change
                    // the original record, and the container stays alive while the body runs.
                    slot = Value::MakeRef(&target->Deref(), target->Deref().p);
                } else {
                    // A record value that is no variable (a function result): keep a copy.
                    slot = Value::MakeRef(nullptr, nullptr);
                    // The copy lives in a one-field holder owned by the slot, so writes inside the
                    // body change only that copy.
                    auto holder = std::make_shared<RecordData>();
                    holder->fields.push_back(b.object->Eval(rt));
                    slot.ref = &holder->fields[0];
                    slot.p = holder;
                }
            }
        }
        return body->Run(rt);
    }
    struct Binding {
        bool isObject = false;
        ExprPtr object;
        // A VarExpr that is not byRef, so Slot returns the hidden slot itself rather than
        // following the reference stored in it.
        std::unique_ptr<VarExpr> slot; // raw slot (not dereferenced)
    };
    std::vector<Binding> bindings;
    StmtPtr body;
};

} // namespace vellum::core::script
