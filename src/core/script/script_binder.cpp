// The semantic pass of the script compiler.
#include "core/script/script_binder.h"

#include "core/script/script_lexer.h"
#include "core/script/script_library.h"
#include "core/script/script_nodes.h"

#include <map>

namespace vellum::core::script {

namespace {

// Inc(x[, n]) / Dec(x[, n]) on an ordinal variable, without the cost of a native call.
class IncExpr : public Expr {
public:
    const char *Kind() const override { return negative ? "Dec" : "Inc"; }
    // Adds in unsigned 64-bit arithmetic so overflow wraps instead of being undefined. For
    // example, Inc on the largest Int64 gives the smallest. When wrap is set, the sum is passed
    // through ConvertTo with targetType. A Char target gets its kind restored, because CallSpecial
    // gives chars the byte type as targetType. The empty Value fits use as a statement.
    Value Eval(Runtime &rt) override
    {
        const std::int64_t d = delta ? delta->EvalInt(rt) : 1;
        Value *t = target->Ref(rt, nullptr);
        const auto v = static_cast<std::uint64_t>(t->i);
        const auto n =
            negative ? v - static_cast<std::uint64_t>(d) : v + static_cast<std::uint64_t>(d);
        if (wrap) {
            const ValueKind kind = t->kind;
            *t = ConvertTo(Value::Int(static_cast<std::int64_t>(n)), targetType);
            if (kind == ValueKind::Char)
                t->kind = kind;
        } else {
            t->i = static_cast<std::int64_t>(n);
        }
        return Value();
    }
    bool negative = false, wrap = false;
    const TypeInfo *targetType = nullptr;
    ExprPtr target, delta;
};

// One entry per declared name. Variables use level, slot and byRef. Constants use value. Routines
// use proc, with type holding the function result (null for procedures). Types use type alone.
struct Symbol {
    enum class Kind { Var, Const, Type, Proc } kind = Kind::Var;
    const TypeInfo *type = nullptr;
    int level = 0;
    int slot = 0;
    bool byRef = false;
    Value value;
    ProcInfo *proc = nullptr;
};

// Level 0 holds the program's globals and host variables. Each routine body and each named On
// handler pushes a scope at the current nesting level, with proc set to the routine that owns the
// code.
struct Scope {
    std::map<std::string, Symbol> names;
    int level = 0;
    ProcInfo *proc = nullptr;
};

// A with-object in force: its value sits in a hidden slot at (level, slot), and isObject separates
// class instances from records.
struct WithEntry {
    int level;
    int slot;
    const TypeInfo *type;
    bool isObject;
};

// Uppercases ASCII letters only and leaves other bytes unchanged, so case-insensitive matching
// holds only for ASCII identifiers.
std::string Upper(const std::string &s)
{
    std::string r = s;
    for (char &c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return r;
}

// Walks the AST once, resolving names through m_scopes innermost first and checking types. Each
// node becomes an executable Expr or Stmt registered in the current routine's code listing.
// Subtrees with constant operands are evaluated immediately through Fold.
class Binder {
public:
    explicit Binder(std::vector<std::string> files)
        : m_lib(ScriptLibrary::Instance()), m_prog(std::make_unique<CompiledProgram>())
    {
        m_prog->files = std::move(files);
    }

    std::unique_ptr<CompiledProgram> Bind(const Ast &program);

private:
    // ---- helpers ----
    [[noreturn]] void Fail(SourcePos pos, const std::string &message) const
    {
        throw CompileError(message, pos);
    }
    // Every node is stamped with its source position and owning procedure and appended to that
    // procedure's listing, with codePos its index there. m_proc must therefore be set before any
    // node is made. The listing keeps a raw pointer, while the returned unique_ptr owns the node.
    template <class T, class... A> std::unique_ptr<T> Make(SourcePos pos, A &&...args)
    {
        auto n = std::make_unique<T>(std::forward<A>(args)...);
        n->pos = pos;
        n->proc = m_proc->index;
        n->codePos = static_cast<int>(m_proc->code->size());
        n->listing = m_proc->code;
        m_proc->code->push_back(n.get());
        return n;
    }
    Scope &Current() { return m_scopes.back(); }
    int Level() const { return m_scopes.back().level; }
    // Types live in the program's ownedTypes, so pointers handed out stay valid as long as the
    // compiled program.
    TypeInfo *NewType(TypeKind kind)
    {
        m_prog->ownedTypes.push_back(std::make_unique<TypeInfo>());
        TypeInfo *t = m_prog->ownedTypes.back().get();
        t->kind = kind;
        return t;
    }
    // At level 0 the slot is a global. Inside a routine it is a new local after slot 0 (Result)
    // and the parameters. Hidden slots for with-objects and On variables are allocated this way
    // too.
    int NewSlot(const TypeInfo *type, const std::string &name)
    {
        if (Level() == 0) {
            m_prog->globalTypes.push_back(type);
            m_prog->globalNames.push_back(name);
            return static_cast<int>(m_prog->globalTypes.size()) - 1;
        }
        m_proc->slotTypes.push_back(type);
        m_proc->slotNames.push_back(name);
        return static_cast<int>(m_proc->slotTypes.size()) - 1;
    }
    // Checks only the current scope for duplicates, so an inner declaration may shadow an outer
    // one.
    void Declare(SourcePos pos, const std::string &upper, Symbol sym)
    {
        if (Current().names.count(upper))
            Fail(pos, "Identifier redeclared: '" + upper + "'");
        Current().names[upper] = std::move(sym);
    }
    // Innermost scope first. Callers pass names already upper-cased.
    const Symbol *Lookup(const std::string &upper) const
    {
        for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
            auto f = it->names.find(upper);
            if (f != it->names.end())
                return &f->second;
        }
        return nullptr;
    }
    // Globals are addressed with -1. Locals carry the number of levels between the current scope
    // and the declaring one, for example 1 for a level-1 variable used inside a level-2 routine.
    std::unique_ptr<VarExpr> VarAccess(SourcePos pos, int level, int slot, bool byRef,
                                       const TypeInfo *type, const std::string &name)
    {
        auto v = Make<VarExpr>(pos, level == 0 ? -1 : Level() - level, slot, byRef);
        v->type = type;
        v->info = name;
        return v;
    }
    std::unique_ptr<ConstExpr> Const(SourcePos pos, Value v, const TypeInfo *type)
    {
        auto c = Make<ConstExpr>(pos, std::move(v));
        c->type = type;
        c->info = ToStrSafe(c->value);
        return c;
    }
    // Strings are quoted, chars shown as # plus their code, and anything that fails to convert
    // shows ?, so describing a constant for a listing never throws.
    static std::string ToStrSafe(const Value &v)
    {
        try {
            if (v.kind == ValueKind::String)
                return "'" + v.s + "'";
            if (v.kind == ValueKind::Char)
                return "#" + std::to_string(v.i);
            return ToStr(v);
        } catch (...) {
            return "?";
        }
    }
    static bool IsConst(const ExprPtr &e) { return dynamic_cast<const ConstExpr *>(e.get()); }
    ExprPtr Fold(ExprPtr e);
    Value ConstValue(const Ast &ast, const TypeInfo **type);
    std::int64_t ConstInt(const Ast &ast);

    bool Compatible(const TypeInfo *dst, const TypeInfo *src) const;
    ExprPtr Coerce(ExprPtr e, const TypeInfo *target, SourcePos pos);
    // Rejects a call to a procedure, whose type is Void, and a bare class name, whose type is
    // ClassRef, wherever a value is needed.
    void RequireType(const ExprPtr &e, SourcePos pos) const
    {
        if (!e->type || e->type->kind == TypeKind::Void)
            Fail(pos, "Expression expected (a procedure has no value)");
        if (e->type->kind == TypeKind::ClassRef)
            Fail(pos, "Class name used as a value");
    }
    static bool Assignable(const Expr *e);

    // ---- declarations ----
    const TypeInfo *ResolveType(const Ast &ast);
    void BindDecls(const Ast &block, std::vector<StmtPtr> &inits);
    void BindRoutine(const Ast &ast);
    void DeclareHost();

    // ---- statements ----
    StmtPtr BindStmt(const Ast &ast);
    StmtPtr BindAssign(const Ast &ast);
    StmtPtr BindFor(const Ast &ast);
    StmtPtr BindCase(const Ast &ast);
    StmtPtr BindTry(const Ast &ast);
    StmtPtr BindWith(const Ast &ast);
    StmtPtr BindBlockStmt(const Ast &ast);

    // ---- expressions ----
    ExprPtr BindExpr(const Ast &ast);
    ExprPtr BindValue(const Ast &ast)
    {
        ExprPtr e = BindExpr(ast);
        RequireType(e, ast.pos);
        return e;
    }
    ExprPtr BindName(const Ast &ast, bool allowProc);
    ExprPtr BindMember(const Ast &ast, bool allowProc);
    ExprPtr BindIndex(const Ast &ast);
    ExprPtr BindCall(const Ast &ast);
    ExprPtr BindBinary(const Ast &ast);
    ExprPtr BindUnary(const Ast &ast);
    ExprPtr BindSetCtor(const Ast &ast, bool asArray);
    ExprPtr CallUser(SourcePos pos, ProcInfo *proc, const std::vector<const Ast *> &args);
    ExprPtr CallNative(SourcePos pos, const std::string &name, const std::vector<ParamSpec> &params,
                       int minArgs, const TypeInfo *result, NativeFn fn, ExprPtr self,
                       const std::vector<const Ast *> &args);
    ExprPtr CallSpecial(SourcePos pos, const std::string &name,
                        const std::vector<const Ast *> &args, bool &handled);
    ExprPtr Typecast(SourcePos pos, const TypeInfo *type, const std::vector<const Ast *> &args);
    ExprPtr MemberOf(SourcePos pos, ExprPtr object, const std::string &member,
                     const std::vector<const Ast *> *args, bool allowProc);
    ExprPtr WithMember(SourcePos pos, const std::string &upper,
                       const std::vector<const Ast *> *args, bool allowProc, bool &found);
    ExprPtr ResultVar(SourcePos pos, const std::string &upper);
    const PropertyInfo *FindIndexedProperty(const Ast &indexAst, ExprPtr &object);

    // m_withs lists active with-objects, innermost last. m_loopDepth counts loops enclosing the
    // current point within the current routine, for the Break and Continue check. m_foldRuntime
    // exists only for Fold.
    const ScriptLibrary &m_lib;
    std::unique_ptr<CompiledProgram> m_prog;
    std::vector<Scope> m_scopes;
    std::vector<WithEntry> m_withs;
    ProcInfo *m_proc = nullptr;
    int m_loopDepth = 0;
    std::unique_ptr<Runtime> m_foldRuntime;
};

// ---- constants and types --------------------------------------------------------------

ExprPtr Binder::Fold(ExprPtr e)
{
    // Evaluates an expression whose operands are all constants now. A failure (division by
    // zero) is left for run time, where it is reported with the position.
    if (!m_foldRuntime)
        m_foldRuntime = std::make_unique<Runtime>(*m_prog, RunHooks{});
    // Results of kind Object or Array are not turned into constants; the expression is kept, so
    // each run evaluates it afresh. Other results become a ConstExpr with the same static type.
    try {
        const Value v = e->Eval(*m_foldRuntime);
        if (v.kind == ValueKind::Object || v.kind == ValueKind::Array)
            return e;
        return Const(e->pos, v, e->type);
    } catch (const std::exception &) {
        return e;
    }
}

// A bracketed list is bound as a set. If folding still leaves something other than a ConstExpr, as
// with a variable or a function call, binding fails. The type is reported through *type when
// asked.
Value Binder::ConstValue(const Ast &ast, const TypeInfo **type)
{
    ExprPtr e = ast.kind == AstKind::SetCtor ? BindSetCtor(ast, false) : BindValue(ast);
    if (!IsConst(e))
        e = Fold(std::move(e));
    auto *c = dynamic_cast<ConstExpr *>(e.get());
    if (!c)
        Fail(ast.pos, "Constant expression expected");
    if (type)
        *type = c->type;
    return c->value;
}

// Returns the raw integer payload, so a Char constant yields its code and an enumeration its
// position.
std::int64_t Binder::ConstInt(const Ast &ast)
{
    const TypeInfo *t = nullptr;
    const Value v = ConstValue(ast, &t);
    if (!t->IsOrdinal())
        Fail(ast.pos, "Ordinal constant expected");
    return v.i;
}

// Named types are resolved from script symbols, then library types, then library classes. A script
// symbol that is not a type fails at once instead of falling through to the library.
const TypeInfo *Binder::ResolveType(const Ast &ast)
{
    switch (ast.kind) {
    case AstKind::TypeName: {
        if (const Symbol *s = Lookup(ast.text)) {
            if (s->kind != Symbol::Kind::Type)
                Fail(ast.pos, "Type expected: '" + ast.text2 + "'");
            return s->type;
        }
        if (const TypeInfo *t = m_lib.FindType(ast.text))
            return t;
        if (const ClassInfo *c = m_lib.FindClass(ast.text))
            return c->type;
        std::string why;
        if (ScriptLibrary::IsUnavailable(ast.text, why))
            Fail(ast.pos, why);
        Fail(ast.pos, "Unknown type '" + ast.text2 + "'");
    }
    // Each VarDecl kid may name several fields that share one resolved type. Field names are
    // stored upper-cased, so duplicates are caught regardless of case.
    case AstKind::TypeRecord: {
        TypeInfo *t = NewType(TypeKind::Record);
        for (const AstPtr &field : ast.kids) {
            const TypeInfo *ft = ResolveType(*field->kids[0]);
            for (const std::string &n : field->names) {
                if (t->FieldIndex(Upper(n)) >= 0)
                    Fail(field->pos, "Duplicate field '" + n + "'");
                t->names.push_back(Upper(n));
                t->members.push_back(ft);
            }
        }
        return t;
    }
    case AstKind::TypeArray: {
        const TypeInfo *element = ResolveType(*ast.kids[0]);
        if (ast.kids.size() == 1) {
            TypeInfo *t = NewType(TypeKind::DynArray);
            t->element = element;
            return t;
        }
        // array[a, b] of T is array[a] of array[b] of T.
        for (std::size_t i = ast.kids.size() - 1; i >= 1; --i) {
            const Ast &ix = *ast.kids[i];
            TypeInfo *t = NewType(TypeKind::StaticArray);
            t->element = element;
            if (ix.kind == AstKind::TypeRange) {
                t->low = ConstInt(*ix.kids[0]);
                t->high = ConstInt(*ix.kids[1]);
            } else {
                const TypeInfo *it = ResolveType(ix);
                // A named index type must be ordinal and span at most 65,536 values, for example
                // Byte or Char but not Integer.
                if (!it->IsOrdinal() || it->high - it->low > 65535)
                    Fail(ix.pos, "Array index type too large");
                t->low = it->low;
                t->high = it->high;
                t->indexType = it;
            }
            if (t->high < t->low)
                Fail(ix.pos, "Upper bound below lower bound");
            // inner is the product of the already built inner dimensions, so the limit is on total
            // elements. For example, array[1..2000, 1..1000] gives inner 1000, and 2000 * 1000 =
            // 2,000,000 fails. The first test bounds a single dimension before multiplying.
            std::int64_t inner = 1;
            for (const TypeInfo *e = element; e->kind == TypeKind::StaticArray; e = e->element)
                inner *= e->high - e->low + 1;
            if (t->high - t->low >= 1000000 || (t->high - t->low + 1) * inner > 1000000)
                Fail(ix.pos, "Static array too large (at most 1,000,000 elements)");
            element = t;
        }
        return element;
    }
    case AstKind::TypeOpenArray: {
        TypeInfo *t = NewType(TypeKind::OpenArray);
        // With no element type (array of const) the elements are Variants.
        t->element = ast.kids.empty() ? m_lib.variantType : ResolveType(*ast.kids[0]);
        return t;
    }
    case AstKind::TypeSet: {
        const TypeInfo *element = ResolveType(*ast.kids[0]);
        // The element type's ordinals must lie within 0..255, matching the 256-bit set storage
        // used by Include and Exclude.
        if (!element->IsOrdinal() || element->low < 0 || element->high > 255)
            Fail(ast.pos, "Sets may have at most 256 elements (ordinals 0..255)");
        TypeInfo *t = NewType(TypeKind::Set);
        t->element = element;
        return t;
    }
    // Each enumerator becomes a constant in the current scope whose value is its position, so
    // (Red, Green) gives Red = 0 and Green = 1. A name already declared in the same scope fails.
    case AstKind::TypeEnum: {
        TypeInfo *t = NewType(TypeKind::Enum);
        t->low = 0;
        t->high = static_cast<std::int64_t>(ast.names.size()) - 1;
        for (std::size_t i = 0; i < ast.names.size(); ++i) {
            t->names.push_back(ast.names[i]);
            Symbol s;
            s.kind = Symbol::Kind::Const;
            s.type = t;
            s.value = Value::Int(static_cast<std::int64_t>(i));
            Declare(ast.pos, Upper(ast.names[i]), std::move(s));
        }
        return t;
    }
    // Char and enumeration sub-ranges return their base type. An integer sub-range gets a new
    // Integer type whose bounds stay at the full 64-bit range, with lo..hi kept only in its name,
    // for example 1..10.
    case AstKind::TypeRange: {
        const TypeInfo *lt = nullptr;
        const Value lo = ConstValue(*ast.kids[0], &lt);
        const std::int64_t hi = ConstInt(*ast.kids[1]);
        if (!lt->IsOrdinal())
            Fail(ast.pos, "Ordinal constant expected");
        if (hi < lo.i)
            Fail(ast.pos, "Upper bound below lower bound");
        if (lt->kind != TypeKind::Integer)
            return lt; // a sub-range of chars or an enumeration behaves as its base type
        TypeInfo *t = NewType(TypeKind::Integer);
        t->low = std::numeric_limits<std::int64_t>::min();
        t->high = std::numeric_limits<std::int64_t>::max();
        t->name = std::to_string(lo.i) + ".." + std::to_string(hi);
        return t;
    }
    default:
        Fail(ast.pos, "Type expected");
    }
}

// Decides whether a src value may be stored into dst. The same type pointer always matches.
// Variant accepts and yields most kinds. Integer widens to Float and Char to String, but not the
// reverse. Classes match by inheritance or nil.
bool Binder::Compatible(const TypeInfo *dst, const TypeInfo *src) const
{
    if (dst == src)
        return true;
    if (dst->kind == TypeKind::Variant)
        return src->kind != TypeKind::Record && src->kind != TypeKind::StaticArray &&
               src->kind != TypeKind::Void && src->kind != TypeKind::ClassRef;
    if (src->kind == TypeKind::Variant)
        return dst->kind != TypeKind::Record && dst->kind != TypeKind::StaticArray &&
               dst->kind != TypeKind::Set;
    switch (dst->kind) {
    case TypeKind::Integer:
        return src->kind == TypeKind::Integer;
    case TypeKind::Float:
        return src->kind == TypeKind::Integer || src->kind == TypeKind::Float;
    case TypeKind::String:
        return src->kind == TypeKind::String || src->kind == TypeKind::Char;
    case TypeKind::Char:
    case TypeKind::Boolean:
        return src->kind == dst->kind;
    // Distinct enumeration types never mix; the same enum was already accepted by the pointer
    // test.
    case TypeKind::Enum:
        return false;
    case TypeKind::Set:
        // A null element belongs to an empty set literal and matches any set.
        return src->kind == TypeKind::Set &&
               (!src->element || !dst->element || src->element == dst->element ||
                src->element->kind == dst->element->kind);
    case TypeKind::DynArray:
    case TypeKind::OpenArray:
        if (src->kind == TypeKind::Nil && dst->kind == TypeKind::DynArray)
            return true;
        // Elements match by pointer, by a Variant target element, or by equal kind. Equal kind is
        // not enough for records and enums, whose kind alone does not identify the type.
        return (src->kind == TypeKind::DynArray || src->kind == TypeKind::OpenArray ||
                (dst->kind == TypeKind::OpenArray && src->kind == TypeKind::StaticArray)) &&
               (dst->element == src->element || dst->element->kind == TypeKind::Variant ||
                (dst->element->kind == src->element->kind &&
                 dst->element->kind != TypeKind::Record && dst->element->kind != TypeKind::Enum));
    case TypeKind::Class:
        return src->kind == TypeKind::Nil ||
               (src->kind == TypeKind::Class && src->cls->InheritsFrom(dst->cls));
    default:
        return false;
    }
}

// Returns e converted to target or fails. A constant string of exactly one character is narrowed
// to a Char constant before the compatibility test, which would reject String into Char.
ExprPtr Binder::Coerce(ExprPtr e, const TypeInfo *target, SourcePos pos)
{
    RequireType(e, pos);
    const TypeInfo *src = e->type;
    if (target->kind == TypeKind::Char && src->kind == TypeKind::String && IsConst(e) &&
        static_cast<ConstExpr *>(e.get())->value.s.size() == 1)
        return Const(
            pos,
            Value::Char(static_cast<unsigned char>(static_cast<ConstExpr *>(e.get())->value.s[0])),
            target);
    // Any set is retyped to any other set before Compatible runs, so element kinds are not checked
    // on this path.
    if (target->kind == TypeKind::Set && src->kind == TypeKind::Set) {
        e->type = target;
        return e;
    }
    if (!Compatible(target, src))
        Fail(pos, "Incompatible types: '" + TypeName(target) + "' and '" + TypeName(src) + "'");
    // These targets need no conversion node; the value passes as it is.
    if (src == target || target->kind == TypeKind::OpenArray || target->kind == TypeKind::Class ||
        target->kind == TypeKind::DynArray)
        return e;
    // Integer to Float, Char to String and any Variant source get a ConvertExpr, which is folded
    // at once when its operand is constant.
    if ((target->kind == TypeKind::Float && src->kind == TypeKind::Integer) ||
        (target->kind == TypeKind::String && src->kind == TypeKind::Char) ||
        src->kind == TypeKind::Variant) {
        auto c = Make<ConvertExpr>(pos, std::move(e));
        c->type = target;
        c->info = TypeName(target);
        if (IsConst(c->operand))
            return Fold(std::move(c));
        return c;
    }
    // Other compatible pairs, such as one Integer type into another or any value into a Variant,
    // pass unchanged.
    return e;
}

// A variable, a field of an assignable record, or an element of an assignable array can be
// assigned to. Elements of dynamic and open arrays count even when the array expression itself is
// not assignable, for example the result of a call.
bool Binder::Assignable(const Expr *e)
{
    if (dynamic_cast<const VarExpr *>(e))
        return true;
    if (auto f = dynamic_cast<const FieldExpr *>(e))
        return Assignable(f->rec.get());
    if (auto i = dynamic_cast<const IndexExpr *>(e))
        return i->array->type->kind == TypeKind::DynArray ||
               i->array->type->kind == TypeKind::OpenArray || Assignable(i->array.get());
    return false;
}

// ---- declarations ----------------------------------------------------------------------

void Binder::DeclareHost()
{
    // Self, Application, SourceDB and TargetDB become global slots before any script declaration,
    // and their slot numbers are recorded in the program. Because they sit in the global scope, a
    // script global of the same name fails as redeclared.
    auto add = [&](const char *name, const TypeInfo *type, int &slot) {
        slot = NewSlot(type, name);
        Symbol s;
        s.kind = Symbol::Kind::Var;
        s.type = type;
        s.level = 0;
        s.slot = slot;
        Current().names[Upper(name)] = s;
    };
    add("Self", m_lib.formClass->type, m_prog->selfSlot);
    add("Application", m_lib.applicationClass->type, m_prog->applicationSlot);
    add("SourceDB", m_lib.datasetClass->type, m_prog->sourceSlot);
    add("TargetDB", m_lib.datasetClass->type, m_prog->targetSlot);
}

// The last kid of a block is its body, so only the kids before it are declarations. They are
// handled in order, so a name must be declared before use. Variable initial values become
// assignments collected in inits.
void Binder::BindDecls(const Ast &block, std::vector<StmtPtr> &inits)
{
    for (std::size_t k = 0; k + 1 < block.kids.size(); ++k) {
        const Ast &d = *block.kids[k];
        switch (d.kind) {
        case AstKind::ConstDecl: {
            const TypeInfo *t = nullptr;
            Value v = ConstValue(*d.kids[0], &t);
            // A typed constant is coerced and then converted to the declared type. A Variant
            // declared type keeps the value as given.
            if (d.kids.size() > 1) {
                const TypeInfo *declared = ResolveType(*d.kids[1]);
                auto e = Coerce(Const(d.pos, v, t), declared, d.pos);
                if (!IsConst(e))
                    Fail(d.pos, "Constant expression expected");
                v = static_cast<ConstExpr *>(e.get())->value;
                if (declared->kind != TypeKind::Variant)
                    v = ConvertTo(v, declared);
                t = declared;
            }
            Symbol s;
            s.kind = Symbol::Kind::Const;
            s.type = t;
            s.value = v;
            Declare(d.pos, d.text, std::move(s));
            break;
        }
        case AstKind::TypeDecl: {
            const TypeInfo *t = ResolveType(*d.kids[0]);
            // An unnamed type takes the declared name for messages. Class types keep their library
            // names.
            if (t->name.empty() && t->kind != TypeKind::Class)
                const_cast<TypeInfo *>(t)->name = d.text2;
            m_prog->declaredTypes.emplace_back(d.text2, t);
            Symbol s;
            s.kind = Symbol::Kind::Type;
            s.type = t;
            Declare(d.pos, d.text, std::move(s));
            break;
        }
        case AstKind::VarDecl: {
            const TypeInfo *t = ResolveType(*d.kids[0]);
            if (t->kind == TypeKind::OpenArray)
                Fail(d.pos, "Open arrays are allowed only for parameters");
            for (const std::string &n : d.names) {
                Symbol s;
                s.kind = Symbol::Kind::Var;
                s.type = t;
                s.level = Level();
                s.slot = NewSlot(t, n);
                // In var a, b: T = v each name gets its own slot and its own initializer, so v is
                // bound and evaluated once per name.
                Declare(d.pos, Upper(n), s);
                if (d.kids.size() > 1) {
                    auto a = Make<AssignStmt>(d.pos);
                    a->targetType = t;
                    a->target = VarAccess(d.pos, s.level, s.slot, false, t, n);
                    a->value = Coerce(BindValue(*d.kids[1]), t, d.kids[1]->pos);
                    inits.push_back(std::move(a));
                }
            }
            break;
        }
        case AstKind::Routine:
            BindRoutine(d);
            break;
        default:
            Fail(d.pos, "Declaration expected");
        }
    }
}

// The first header creates the ProcInfo with its parameters. A later defining header after a
// forward reuses that ProcInfo without reading its own parameter list again.
void Binder::BindRoutine(const Ast &ast)
{
    ProcInfo *proc = nullptr;
    auto existing = Current().names.find(ast.text);
    if (existing != Current().names.end()) {
        // Fails when the name is not a routine, when its body was already bound, or when this is a
        // second forward header.
        if (existing->second.kind != Symbol::Kind::Proc || existing->second.proc->defined ||
            ast.flag)
            Fail(ast.pos, "Identifier redeclared: '" + ast.text2 + "'");
        proc = existing->second.proc;
    } else {
        m_prog->procs.push_back(std::make_unique<ProcInfo>());
        proc = m_prog->procs.back().get();
        proc->index = static_cast<int>(m_prog->procs.size()) - 1;
        proc->name = ast.text2;
        // A routine sits one level below its declaring scope, so top-level routines are level 1
        // under the level-0 program.
        proc->level = Level() + 1;
        proc->pos = ast.pos;
        proc->isFunction = ast.op == 1;
        // Slot 0 is reserved for Result even in procedures, so parameter i always lives in slot i
        // + 1.
        proc->slotTypes.push_back(nullptr); // slot 0: the result
        proc->slotNames.push_back("Result");
        if (proc->isFunction) {
            proc->result = ResolveType(*ast.resultType);
            proc->slotTypes[0] = proc->result;
        }
        for (const AstPtr &p : ast.kids) {
            const TypeInfo *t = ResolveType(*p->kids[0]);
            for (const std::string &n : p->names) {
                ProcParam param;
                param.name = n;
                param.type = t;
                param.mode = static_cast<ParamMode>(p->op);
                proc->params.push_back(param);
                proc->slotTypes.push_back(t);
                proc->slotNames.push_back(n);
            }
        }
        Symbol s;
        s.kind = Symbol::Kind::Proc;
        s.proc = proc;
        s.type = proc->result;
        // Registered before the body is bound, so recursive calls resolve.
        Current().names[ast.text] = s;
    }
    if (ast.flag)
        return;
    proc->defined = true;

    // Saves and resets per-body state: with-objects of the enclosing body do not apply inside this
    // routine, and a Break here cannot count an enclosing routine's loop.
    ProcInfo *savedProc = m_proc;
    std::vector<WithEntry> savedWiths;
    savedWiths.swap(m_withs);
    const int savedLoops = m_loopDepth;
    m_loopDepth = 0;
    m_proc = proc;
    Scope scope;
    scope.level = proc->level;
    scope.proc = proc;
    m_scopes.push_back(std::move(scope));
    for (std::size_t i = 0; i < proc->params.size(); ++i) {
        const ProcParam &p = proc->params[i];
        Symbol s;
        s.kind = Symbol::Kind::Var;
        s.type = p.type;
        s.level = proc->level;
        s.slot = static_cast<int>(i) + 1;
        s.byRef = p.mode == ParamMode::Var || p.mode == ParamMode::Out;
        Declare(ast.pos, Upper(p.name), s);
    }
    if (proc->isFunction) {
        Symbol r;
        r.kind = Symbol::Kind::Var;
        r.type = proc->result;
        r.level = proc->level;
        r.slot = 0;
        // Set without Declare, so Result names slot 0 in every function.
        Current().names["RESULT"] = r;
    }
    std::vector<StmtPtr> inits;
    BindDecls(*ast.block, inits);
    auto body = BindBlockStmt(*ast.block->kids.back());
    // Initializers of local variables run before the body on every call.
    if (!inits.empty()) {
        auto all = Make<BlockStmt>(ast.pos);
        for (auto &s : inits)
            all->body.push_back(std::move(s));
        all->body.push_back(std::move(body));
        body = std::move(all);
    }
    proc->body = std::move(body);
    m_scopes.pop_back();
    m_proc = savedProc;
    m_withs.swap(savedWiths);
    m_loopDepth = savedLoops;
}

std::unique_ptr<CompiledProgram> Binder::Bind(const Ast &program)
{
    // procs[0] is the main program at level 0. Its body is bound last, after every declaration.
    m_prog->procs.push_back(std::make_unique<ProcInfo>());
    m_proc = m_prog->procs[0].get();
    m_proc->name = program.text.empty() ? "main" : program.text;
    m_proc->pos = program.pos;
    m_scopes.emplace_back();
    Current().proc = m_proc;
    DeclareHost();
    std::vector<StmtPtr> inits;
    BindDecls(*program.block, inits);
    // Set back to the main program before binding the main body and the nodes wrapping it.
    m_proc = m_prog->procs[0].get();
    // A routine declared forward and never defined fails here. Index 0 is skipped because the main
    // program is marked defined only below.
    for (auto &p : m_prog->procs)
        if (!p->defined && p->index != 0)
            Fail(p->pos, "Unsatisfied forward declaration: '" + p->name + "'");
    auto body = BindBlockStmt(*program.block->kids.back());
    auto all = Make<BlockStmt>(program.pos);
    for (auto &s : inits)
        all->body.push_back(std::move(s));
    all->body.push_back(std::move(body));
    m_proc->body = std::move(all);
    m_proc->defined = true;
    // The fold runtime was built over *m_prog and is released before the program is handed out.
    m_foldRuntime.reset();
    return std::move(m_prog);
}

// ---- statements ------------------------------------------------------------------------

StmtPtr Binder::BindBlockStmt(const Ast &ast)
{
    auto b = Make<BlockStmt>(ast.pos);
    for (const AstPtr &k : ast.kids)
        b->body.push_back(BindStmt(*k));
    return b;
}

StmtPtr Binder::BindStmt(const Ast &ast)
{
    switch (ast.kind) {
    case AstKind::Compound:
        return BindBlockStmt(ast);
    case AstKind::Empty:
        return Make<EmptyStmt>(ast.pos);
    case AstKind::Assign:
        return BindAssign(ast);
    // Only calls to script routines, native calls and Inc or Dec can stand as statements. Names
    // and members are bound with allowProc, so procedures without a value are accepted, and a
    // function's result is discarded.
    case AstKind::ExprStmt: {
        const Ast &e = *ast.kids[0];
        ExprPtr x;
        if (e.kind == AstKind::Name)
            x = BindName(e, true);
        else if (e.kind == AstKind::Member)
            x = BindMember(e, true);
        else if (e.kind == AstKind::Call)
            x = BindCall(e);
        else
            Fail(ast.pos, "Statement expected but expression found");
        if (!dynamic_cast<CallExpr *>(x.get()) && !dynamic_cast<NativeCallExpr *>(x.get()) &&
            !dynamic_cast<IncExpr *>(x.get()))
            Fail(ast.pos, "Statement expected but expression found");
        auto s = Make<ExprStmt>(ast.pos);
        s->expr = std::move(x);
        return s;
    }
    case AstKind::If: {
        auto s = Make<IfStmt>(ast.pos);
        // Conditions must be Boolean; Compatible refuses integers here.
        s->cond = Coerce(BindValue(*ast.kids[0]), m_lib.booleanType, ast.kids[0]->pos);
        s->thenStmt = BindStmt(*ast.kids[1]);
        if (ast.kids.size() > 2)
            s->elseStmt = BindStmt(*ast.kids[2]);
        return s;
    }
    case AstKind::While: {
        auto s = Make<WhileStmt>(ast.pos);
        s->cond = Coerce(BindValue(*ast.kids[0]), m_lib.booleanType, ast.kids[0]->pos);
        ++m_loopDepth;
        s->body = BindStmt(*ast.kids[1]);
        --m_loopDepth;
        return s;
    }
    case AstKind::Repeat: {
        auto s = Make<RepeatStmt>(ast.pos);
        ++m_loopDepth;
        // kids[1] is the body and kids[0] the until condition. The condition is bound outside the
        // loop depth.
        s->body = BindBlockStmt(*ast.kids[1]);
        --m_loopDepth;
        s->cond = Coerce(BindValue(*ast.kids[0]), m_lib.booleanType, ast.kids[0]->pos);
        return s;
    }
    case AstKind::For:
        return BindFor(ast);
    case AstKind::Case:
        return BindCase(ast);
    case AstKind::Break:
    case AstKind::Continue:
        // Counts only loops within the current routine, since BindRoutine resets the depth.
        if (m_loopDepth == 0)
            Fail(ast.pos, std::string(ast.kind == AstKind::Break ? "BREAK" : "CONTINUE") +
                              " outside a loop");
        return Make<FlowStmt>(ast.pos, ast.kind == AstKind::Break ? Flow::Break : Flow::Continue);
    case AstKind::Exit: {
        if (ast.kids.empty())
            return Make<FlowStmt>(ast.pos, Flow::Exit);
        if (!m_proc->isFunction)
            Fail(ast.pos, "Exit with a value is allowed only in functions");
        // Exit(x) becomes a block of Result := x followed by Exit. The assignment is marked
        // untraced and the block traced.
        auto b = Make<BlockStmt>(ast.pos);
        auto a = Make<AssignStmt>(ast.pos);
        a->targetType = m_proc->result;
        a->target = VarAccess(ast.pos, m_proc->level, 0, false, m_proc->result, "Result");
        a->value = Coerce(BindValue(*ast.kids[0]), m_proc->result, ast.kids[0]->pos);
        a->traced = false;
        b->body.push_back(std::move(a));
        b->body.push_back(Make<FlowStmt>(ast.pos, Flow::Exit));
        b->traced = true;
        return b;
    }
    case AstKind::TryExcept:
    case AstKind::TryFinally:
        return BindTry(ast);
    case AstKind::Raise: {
        auto s = Make<RaiseStmt>(ast.pos);
        if (!ast.kids.empty()) {
            // Without an operand the statement is kept as a bare raise. With one, it must be an
            // object of an exception class.
            s->object = BindValue(*ast.kids[0]);
            if (s->object->type->kind != TypeKind::Class ||
                !s->object->type->cls->InheritsFrom(m_lib.exceptionClass))
                Fail(ast.kids[0]->pos, "Exception object expected");
        }
        return s;
    }
    case AstKind::With:
        return BindWith(ast);
    default:
        Fail(ast.pos, "Statement expected");
    }
}

// Recognizes obj.Prop[...] and, inside with, Prop[...] when Prop is an indexed property, and hands
// back the property and its object. For a member base the object is bound here and dropped when no
// indexed property is found, so the caller binds it again.
const PropertyInfo *Binder::FindIndexedProperty(const Ast &ix, ExprPtr &object)
{
    const Ast &base = *ix.kids[0];
    if (base.kind == AstKind::Member) {
        ExprPtr obj = BindExpr(*base.kids[0]);
        if (obj->type && obj->type->kind == TypeKind::Class) {
            const PropertyInfo *p = obj->type->cls->FindProperty(base.text);
            if (p && !p->indexTypes.empty()) {
                object = std::move(obj);
                return p;
            }
        }
        return nullptr;
    }
    if (base.kind == AstKind::Name) {
        // A property of a with-object: Strings[i] inside "with List do".
        for (auto it = m_withs.rbegin(); it != m_withs.rend(); ++it) {
            // Record with-entries are skipped, since only classes have properties.
            if (!it->isObject)
                continue;
            const PropertyInfo *p = it->type->cls->FindProperty(base.text);
            if (p && !p->indexTypes.empty()) {
                object = VarAccess(base.pos, it->level, it->slot, false, it->type, "with");
                return p;
            }
        }
    }
    return nullptr;
}

// Attempts run in this order: indexed property, default property of a class, a character of a
// string, a named property, a property of a with-object, then an ordinary assignable target.
StmtPtr Binder::BindAssign(const Ast &ast)
{
    const Ast &lhs = *ast.kids[0];
    const Ast &rhs = *ast.kids[1];
    // Properties: obj.Prop := v, obj.Prop[i] := v, obj[i] := v (default property).
    auto propAssign = [&](ExprPtr object, const PropertyInfo *p,
                          const std::vector<const Ast *> &args) -> StmtPtr {
        // Needs a setter and exactly as many indexes as the property declares. Indexes and value
        // are coerced to the property's types.
        if (!p->setter)
            Fail(lhs.pos, "Cannot assign to a read-only property: '" + p->name + "'");
        if (args.size() != p->indexTypes.size())
            Fail(lhs.pos, "Wrong number of indexes for property '" + p->name + "'");
        auto s = Make<PropAssignStmt>(ast.pos);
        s->setter = p->setter;
        s->propType = p->type;
        s->memberName = p->name;
        s->self = std::move(object);
        for (std::size_t i = 0; i < args.size(); ++i)
            s->args.push_back(Coerce(BindValue(*args[i]), p->indexTypes[i], args[i]->pos));
        s->value = Coerce(BindValue(rhs), p->type, rhs.pos);
        return s;
    };
    if (lhs.kind == AstKind::Index) {
        ExprPtr object;
        if (const PropertyInfo *p = FindIndexedProperty(lhs, object)) {
            std::vector<const Ast *> args;
            for (std::size_t i = 1; i < lhs.kids.size(); ++i)
                args.push_back(lhs.kids[i].get());
            return propAssign(std::move(object), p, args);
        }
        ExprPtr base = BindValue(*lhs.kids[0]);
        if (base->type->kind == TypeKind::Class) {
            const PropertyInfo *p = base->type->cls->DefaultProperty();
            if (!p)
                Fail(lhs.pos, "Class has no default property");
            std::vector<const Ast *> args;
            for (std::size_t i = 1; i < lhs.kids.size(); ++i)
                args.push_back(lhs.kids[i].get());
            return propAssign(std::move(base), p, args);
        }
        // s[i] := c on an assignable string becomes a character store, with the index as Int64 and
        // the value as Char.
        if (base->type->IsStringLike() && lhs.kids.size() == 2) {
            if (!Assignable(base.get()))
                Fail(lhs.pos, "Left side cannot be assigned to");
            auto s = Make<StrCharAssignStmt>(ast.pos);
            s->charType = m_lib.charType;
            s->str = std::move(base);
            s->index = Coerce(BindValue(*lhs.kids[1]), m_lib.int64Type, lhs.kids[1]->pos);
            s->value = Coerce(BindValue(rhs), m_lib.charType, rhs.pos);
            return s;
        }
    }
    if (lhs.kind == AstKind::Member) {
        ExprPtr obj = BindExpr(*lhs.kids[0]);
        // Any member assignment on a class goes through a property. A name that is not a property
        // fails even if it is a method.
        if (obj->type && obj->type->kind == TypeKind::Class) {
            const PropertyInfo *p = obj->type->cls->FindProperty(lhs.text);
            if (!p)
                Fail(lhs.pos, "Unknown property '" + lhs.text2 + "' of " + obj->type->cls->name);
            return propAssign(std::move(obj), p, {});
        }
    }
    // Innermost with first. A record with a field of that name stops the search, so the ordinary
    // path below binds it as that field through WithMember.
    if (lhs.kind == AstKind::Name) {
        for (auto it = m_withs.rbegin(); it != m_withs.rend(); ++it) {
            if (it->isObject) {
                if (const PropertyInfo *p = it->type->cls->FindProperty(lhs.text))
                    return propAssign(
                        VarAccess(lhs.pos, it->level, it->slot, false, it->type, "with"), p, {});
            } else if (it->type->FieldIndex(lhs.text) >= 0) {
                break;
            }
        }
    }
    ExprPtr target;
    if (lhs.kind == AstKind::Name)
        target = ResultVar(lhs.pos, lhs.text);
    if (!target)
        target = BindExpr(lhs);
    if (!Assignable(target.get()))
        Fail(lhs.pos, "Left side cannot be assigned to");
    auto s = Make<AssignStmt>(ast.pos);
    const TypeInfo *t = target->type;
    s->targetType = t;
    s->value = Coerce(BindValue(rhs), t, rhs.pos);
    // The assignment mode follows the target type: full-range Integer types, including the
    // sub-ranges made by ResolveType, use Int64; other Integer types use Int; non-currency floats
    // use Float; everything else keeps the default mode.
    if (t->kind == TypeKind::Integer && t->low == std::numeric_limits<std::int64_t>::min() &&
        t->high == std::numeric_limits<std::int64_t>::max())
        s->mode = AssignStmt::Mode::Int64;
    else if (t->kind == TypeKind::Integer)
        s->mode = AssignStmt::Mode::Int;
    else if (t->kind == TypeKind::Float && !t->isCurrency)
        s->mode = AssignStmt::Mode::Float;
    s->target = std::move(target);
    return s;
}

ExprPtr Binder::ResultVar(SourcePos pos, const std::string &upper)
{
    // Inside a function, its own name on the left of := (or as a value without arguments)
    // means its result.
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
        // A name declared in a nearer scope, such as a parameter or local, shadows the function
        // name.
        if (it->names.count(upper))
            return nullptr;
        if (it->proc && it->proc->isFunction && Upper(it->proc->name) == upper && it->level > 0)
            return VarAccess(pos, it->proc->level, 0, false, it->proc->result, "Result");
        // Stops at the innermost routine scope, so inside a nested procedure the enclosing
        // function's name means a call, not its Result.
        if (it->proc && it->level > 0)
            break;
    }
    return nullptr;
}

StmtPtr Binder::BindFor(const Ast &ast)
{
    auto s = Make<ForStmt>(ast.pos);
    const Symbol *sym = Lookup(ast.text);
    // Looked up among declared symbols only, so a with-field or property cannot be the counter,
    // and neither can a var or out parameter.
    if (!sym || sym->kind != Symbol::Kind::Var || sym->byRef)
        Fail(ast.pos, "For loop control variable must be a simple local or global variable");
    if (!sym->type->IsOrdinal())
        Fail(ast.pos, "For loop control variable must have an ordinal type");
    s->counterType = sym->type;
    s->counter = VarAccess(ast.pos, sym->level, sym->slot, false, sym->type, ast.text2);
    s->downto = ast.flag;
    // Both bounds are coerced to the counter's type, so for an enum counter they must be that
    // enum.
    s->start = Coerce(BindValue(*ast.kids[0]), sym->type, ast.kids[0]->pos);
    s->stop = Coerce(BindValue(*ast.kids[1]), sym->type, ast.kids[1]->pos);
    ++m_loopDepth;
    s->body = BindStmt(*ast.kids[2]);
    --m_loopDepth;
    return s;
}

StmtPtr Binder::BindCase(const Ast &ast)
{
    auto s = Make<CaseStmt>(ast.pos);
    s->selector = BindValue(*ast.kids[0]);
    const TypeInfo *st = s->selector->type;
    // String selectors compare labels as strings. Variant selectors keep isString false, so their
    // labels must be ordinal constants.
    s->isString = st->kind == TypeKind::String;
    if (!st->IsOrdinal() && !s->isString && st->kind != TypeKind::Variant)
        Fail(ast.kids[0]->pos, "Ordinal type required");
    for (std::size_t i = 1; i < ast.kids.size(); ++i) {
        const Ast &b = *ast.kids[i];
        // The else part arrives as a Compound kid among the branches.
        if (b.kind == AstKind::Compound) {
            s->otherwise = BindBlockStmt(b);
            continue;
        }
        CaseStmt::Branch branch;
        for (const AstPtr &label : b.kids[0]->kids) {
            // A range label is stored as (lo, hi) and a single label as (v, v). Both ends must be
            // constants.
            const Ast &lo = label->kind == AstKind::Range ? *label->kids[0] : *label;
            const Ast &hi = label->kind == AstKind::Range ? *label->kids[1] : *label;
            const TypeInfo *lt = nullptr;
            const TypeInfo *ht = nullptr;
            const Value lv = ConstValue(lo, &lt);
            const Value hv = ConstValue(hi, &ht);
            if (s->isString) {
                branch.strLabels.emplace_back(ToStr(lv), ToStr(hv));
            } else {
                if (!lt->IsOrdinal() || !ht->IsOrdinal())
                    Fail(lo.pos, "Ordinal constant expected");
                branch.labels.emplace_back(lv.i, hv.i);
            }
        }
        branch.body = BindStmt(*b.kids[1]);
        s->branches.push_back(std::move(branch));
    }
    return s;
}

StmtPtr Binder::BindTry(const Ast &ast)
{
    if (ast.kind == AstKind::TryFinally) {
        auto s = Make<TryFinallyStmt>(ast.pos);
        s->body = BindBlockStmt(*ast.kids[0]);
        s->finallyBody = BindBlockStmt(*ast.kids[1]);
        return s;
    }
    auto s = Make<TryExceptStmt>(ast.pos);
    s->body = BindBlockStmt(*ast.kids[0]);
    for (std::size_t i = 1; i < ast.kids.size(); ++i) {
        const Ast &h = *ast.kids[i];
        TryExceptStmt::Handler handler;
        if (h.kind == AstKind::On) {
            const ClassInfo *cls = nullptr;
            // The handler class is searched among script types first, then library classes, and
            // must inherit from the library's exception class.
            if (const Symbol *sym = Lookup(h.text2);
                sym && sym->kind == Symbol::Kind::Type && sym->type->kind == TypeKind::Class)
                cls = sym->type->cls;
            if (!cls)
                cls = m_lib.FindClass(h.text2);
            if (!cls || !cls->InheritsFrom(m_lib.exceptionClass))
                Fail(h.pos, "Exception class expected: '" + h.text2 + "'");
            handler.cls = cls;
            // A named handler variable lives in its own scope for the handler body only, backed by
            // a fresh slot.
            if (!h.text.empty()) {
                Scope scope;
                scope.level = Level();
                scope.proc = Current().proc;
                m_scopes.push_back(std::move(scope));
                Symbol v;
                v.kind = Symbol::Kind::Var;
                v.type = cls->type;
                v.level = Level();
                v.slot = NewSlot(cls->type, h.text);
                Current().names[h.text] = v;
                handler.var = VarAccess(h.pos, v.level, v.slot, false, cls->type, h.text);
                handler.body = BindStmt(*h.kids[0]);
                m_scopes.pop_back();
            } else {
                handler.body = BindStmt(*h.kids[0]);
            }
        } else {
            // A handler that is not On is the else part, bound as a plain block.
            handler.body = BindBlockStmt(h);
        }
        s->handlers.push_back(std::move(handler));
    }
    return s;
}

// Each object is evaluated once into a hidden slot and pushed on m_withs, so later objects are
// searched first: in with a, b do, names resolve against b before a. The entries are removed after
// the body.
StmtPtr Binder::BindWith(const Ast &ast)
{
    auto s = Make<WithStmt>(ast.pos);
    const std::size_t before = m_withs.size();
    for (std::size_t i = 0; i + 1 < ast.kids.size(); ++i) {
        ExprPtr obj = BindValue(*ast.kids[i]);
        const TypeInfo *t = obj->type;
        if (t->kind != TypeKind::Record && t->kind != TypeKind::Class)
            Fail(ast.kids[i]->pos, "Record or object type required");
        WithStmt::Binding b;
        b.isObject = t->kind == TypeKind::Class;
        // The slot is registered with the void type, while its access node carries the object's
        // real type.
        const int slot = NewSlot(m_lib.voidType, "with");
        b.slot = VarAccess(ast.pos, Level(), slot, false, t, "with");
        b.object = std::move(obj);
        s->bindings.push_back(std::move(b));
        m_withs.push_back(WithEntry{Level(), slot, t, t->kind == TypeKind::Class});
    }
    s->body = BindStmt(*ast.kids.back());
    m_withs.resize(before);
    return s;
}

// ---- expressions -----------------------------------------------------------------------

ExprPtr Binder::BindExpr(const Ast &ast)
{
    switch (ast.kind) {
    case AstKind::IntLit: {
        // Literals above 2147483647 are typed Int64 and others Integer, so 3000000000 is Int64 and
        // Integer arithmetic on it widens.
        const bool big = ast.intValue > 2147483647;
        return Const(ast.pos, Value::Int(ast.intValue), big ? m_lib.int64Type : m_lib.integerType);
    }
    case AstKind::FloatLit:
        return Const(ast.pos, Value::Float(ast.floatValue), m_lib.doubleType);
    case AstKind::StrLit:
        // A one-character literal is a Char. Compatible and Coerce let it flow into String
        // wherever one is needed.
        if (ast.text.size() == 1)
            return Const(ast.pos, Value::Char(static_cast<unsigned char>(ast.text[0])),
                         m_lib.charType);
        return Const(ast.pos, Value::Str(ast.text), m_lib.stringType);
    case AstKind::NilLit:
        return Const(ast.pos, Value::Obj(nullptr), m_lib.nilType);
    case AstKind::Name:
        return BindName(ast, false);
    case AstKind::Member:
        return BindMember(ast, false);
    case AstKind::Index:
        return BindIndex(ast);
    case AstKind::Call:
        return BindCall(ast);
    case AstKind::Binary:
        return BindBinary(ast);
    case AstKind::Unary:
        return BindUnary(ast);
    case AstKind::SetCtor:
        return BindSetCtor(ast, false);
    default:
        Fail(ast.pos, "Expression expected");
    }
}

// Searches with-entries innermost first. Objects match a property or method, records a field.
// Record fields are reached through the hidden slot with byRef set, unlike object entries.
ExprPtr Binder::WithMember(SourcePos pos, const std::string &upper,
                           const std::vector<const Ast *> *args, bool allowProc, bool &found)
{
    found = false;
    for (auto it = m_withs.rbegin(); it != m_withs.rend(); ++it) {
        if (it->isObject) {
            const ClassInfo *cls = it->type->cls;
            if (cls->FindProperty(upper) || cls->FindMethod(upper)) {
                found = true;
                return MemberOf(pos, VarAccess(pos, it->level, it->slot, false, it->type, "with"),
                                upper, args, allowProc);
            }
        } else {
            const int idx = it->type->FieldIndex(upper);
            if (idx >= 0) {
                found = true;
                auto f = Make<FieldExpr>(
                    pos, VarAccess(pos, it->level, it->slot, true, it->type, "with"), idx);
                f->type = it->type->members[static_cast<std::size_t>(idx)];
                f->info = upper;
                return f;
            }
        }
    }
    return nullptr;
}

// Resolution order: with-members, the function's own result, script symbols, library classes,
// library constants, special routines, library routines, then error messages.
ExprPtr Binder::BindName(const Ast &ast, bool allowProc)
{
    bool found = false;
    if (ExprPtr w = WithMember(ast.pos, ast.text, nullptr, allowProc, found); found)
        return w;
    if (ExprPtr r = ResultVar(ast.pos, ast.text))
        return r;
    if (const Symbol *s = Lookup(ast.text)) {
        switch (s->kind) {
        case Symbol::Kind::Var:
            return VarAccess(ast.pos, s->level, s->slot, s->byRef, s->type, ast.text2);
        case Symbol::Kind::Const:
            return Const(ast.pos, s->value, s->type);
        case Symbol::Kind::Proc: {
            // A routine named alone is a call without arguments. In an expression only functions
            // qualify.
            auto call = CallUser(ast.pos, s->proc, {});
            if (!allowProc && !s->proc->isFunction)
                Fail(ast.pos, "Expression expected (a procedure has no value)");
            return call;
        }
        case Symbol::Kind::Type:
            // A class name used as a value is a ClassRef constant, which MemberOf accepts only for
            // Create.
            if (s->type->kind == TypeKind::Class)
                return Const(ast.pos, Value(), s->type->cls->refType);
            Fail(ast.pos, "Type used as a value: '" + ast.text2 + "'");
        }
    }
    if (const ClassInfo *c = m_lib.FindClass(ast.text))
        return Const(ast.pos, Value(), c->refType);
    const TypeInfo *ct = nullptr;
    if (const Value *v = m_lib.FindConstant(ast.text, &ct))
        return Const(ast.pos, *v, ct);
    bool handled = false;
    if (ExprPtr e = CallSpecial(ast.pos, ast.text, {}, handled); handled)
        return e;
    if (const NativeRoutine *r = m_lib.FindRoutine(ast.text)) {
        if (!allowProc && !r->result)
            Fail(ast.pos, "Expression expected (a procedure has no value)");
        return CallNative(ast.pos, r->name, r->params, r->minArgs, r->result, r->fn, nullptr, {});
    }
    if (m_lib.FindType(ast.text))
        Fail(ast.pos, "Type used as a value: '" + ast.text2 + "'");
    std::string why;
    if (ScriptLibrary::IsUnavailable(ast.text, why))
        Fail(ast.pos, why);
    Fail(ast.pos, "Unknown identifier '" + ast.text2 + "'");
}

// A class reference allows only Create, and only when the class has a constructor function. A
// record gives field access. A class tries methods before properties, so a method hides a property
// of the same name.
ExprPtr Binder::MemberOf(SourcePos pos, ExprPtr object, const std::string &member,
                         const std::vector<const Ast *> *args, bool allowProc)
{
    const TypeInfo *t = object->type;
    if (t->kind == TypeKind::ClassRef) {
        if (member != "CREATE" || !t->cls->constructor.fn)
            Fail(pos, "Class " + t->cls->name + " cannot be created by scripts");
        const MethodInfo &c = t->cls->constructor;
        static const std::vector<const Ast *> none;
        return CallNative(pos, t->cls->name + ".Create", c.params, c.minArgs, t->cls->type, c.fn,
                          nullptr, args ? *args : none);
    }
    if (t->kind == TypeKind::Record) {
        if (args)
            Fail(pos, "Record fields cannot be called");
        const int idx = t->FieldIndex(member);
        if (idx < 0)
            Fail(pos, "Unknown record field '" + member + "'");
        auto f = Make<FieldExpr>(pos, std::move(object), idx);
        f->type = t->members[static_cast<std::size_t>(idx)];
        f->info = member;
        return f;
    }
    if (t->kind != TypeKind::Class)
        Fail(pos, "Record or object type required before '." + member + "'");
    const ClassInfo *cls = t->cls;
    if (const MethodInfo *m = cls->FindMethod(member)) {
        static const std::vector<const Ast *> none;
        if (!allowProc && !m->result)
            Fail(pos, "Expression expected (a procedure has no value)");
        return CallNative(pos, m->name, m->params, m->minArgs, m->result, m->fn, std::move(object),
                          args ? *args : none);
    }
    if (const PropertyInfo *p = cls->FindProperty(member)) {
        static const std::vector<const Ast *> none;
        const std::vector<const Ast *> &a = args ? *args : none;
        // Properties are read like calls. A plain property takes no arguments, an indexed one
        // exactly its index count.
        if (a.size() != p->indexTypes.size())
            Fail(pos, "Wrong number of indexes for property '" + member + "'");
        std::vector<ParamSpec> params;
        for (const TypeInfo *it : p->indexTypes)
            params.push_back(ParamSpec{it, false});
        return CallNative(pos, p->name, params, static_cast<int>(params.size()), p->type, p->getter,
                          std::move(object), a);
    }
    std::string why;
    Fail(pos, "Unknown member '" + member + "' of " + cls->name);
}

ExprPtr Binder::BindMember(const Ast &ast, bool allowProc)
{
    ExprPtr base = BindExpr(*ast.kids[0]);
    if (!base->type || base->type->kind == TypeKind::Void)
        Fail(ast.pos, "Record or object type required");
    return MemberOf(ast.pos, std::move(base), ast.text, nullptr, allowProc);
}

// Applies the index kids one by one, so a[i, j] means a[i][j]. A class with a default property
// consumes every remaining index and returns at once.
ExprPtr Binder::BindIndex(const Ast &ast)
{
    ExprPtr object;
    if (const PropertyInfo *p = FindIndexedProperty(ast, object)) {
        std::vector<const Ast *> args;
        for (std::size_t i = 1; i < ast.kids.size(); ++i)
            args.push_back(ast.kids[i].get());
        std::vector<ParamSpec> params;
        for (const TypeInfo *it : p->indexTypes)
            params.push_back(ParamSpec{it, false});
        if (args.size() != params.size())
            Fail(ast.pos, "Wrong number of indexes for property '" + p->name + "'");
        return CallNative(ast.pos, p->name, params, static_cast<int>(params.size()), p->type,
                          p->getter, std::move(object), args);
    }
    ExprPtr base = BindValue(*ast.kids[0]);
    for (std::size_t i = 1; i < ast.kids.size(); ++i) {
        const TypeInfo *t = base->type;
        const Ast &ix = *ast.kids[i];
        if (t->kind == TypeKind::StaticArray || t->kind == TypeKind::DynArray ||
            t->kind == TypeKind::OpenArray) {
            ExprPtr index = BindValue(ix);
            // Indexes must be ordinal or Variant. Bounds are not checked at compile time.
            if (!index->type->IsOrdinal() && index->type->kind != TypeKind::Variant)
                Fail(ix.pos, "Ordinal index expected");
            auto e = Make<IndexExpr>(ix.pos, std::move(base), std::move(index));
            e->type = t->element;
            base = std::move(e);
        } else if (t->IsStringLike() || t->kind == TypeKind::Variant) {
            ExprPtr index = Coerce(BindValue(ix), m_lib.int64Type, ix.pos);
            auto e = Make<StrIndexExpr>(ix.pos, std::move(base), std::move(index));
            e->type = m_lib.charType;
            base = std::move(e);
        } else if (t->kind == TypeKind::Class) {
            const PropertyInfo *p = t->cls->DefaultProperty();
            if (!p)
                Fail(ix.pos, "Class " + t->cls->name + " has no default property");
            std::vector<const Ast *> args;
            for (std::size_t k = i; k < ast.kids.size(); ++k)
                args.push_back(ast.kids[k].get());
            std::vector<ParamSpec> params;
            for (const TypeInfo *it : p->indexTypes)
                params.push_back(ParamSpec{it, false});
            if (args.size() != params.size())
                Fail(ix.pos, "Wrong number of indexes for property '" + p->name + "'");
            return CallNative(ix.pos, p->name, params, static_cast<int>(params.size()), p->type,
                              p->getter, std::move(base), args);
        } else {
            Fail(ix.pos, "Array type required");
        }
    }
    return base;
}

// Arity must match exactly. hops counts levels from the caller to the routine's declaring scope: a
// top-level routine called from the main program gives 0, and a recursive call from its own body
// gives 1.
ExprPtr Binder::CallUser(SourcePos pos, ProcInfo *proc, const std::vector<const Ast *> &args)
{
    if (args.size() != proc->params.size())
        Fail(pos, "Wrong number of arguments for '" + proc->name + "' (" +
                      std::to_string(proc->params.size()) + " expected)");
    auto c = Make<CallExpr>(pos);
    c->target = proc;
    c->hops = Level() - proc->level + 1;
    c->type = proc->isFunction ? proc->result : m_lib.voidType;
    c->info = proc->name;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const ProcParam &p = proc->params[i];
        if (p.mode == ParamMode::Var || p.mode == ParamMode::Out) {
            ExprPtr a = BindValue(*args[i]);
            if (!Assignable(a.get()))
                Fail(args[i]->pos, "Variable required for var parameter '" + p.name + "'");
            // A var or out argument must be assignable and of the same type, or of the same kind
            // for kinds other than records, enums and static arrays.
            if (a->type != p.type &&
                !(a->type->kind == p.type->kind && a->type->kind != TypeKind::Record &&
                  a->type->kind != TypeKind::Enum && a->type->kind != TypeKind::StaticArray))
                Fail(args[i]->pos, "Types of actual and formal var parameters must be identical");
            c->args.push_back(std::move(a));
        } else if (p.type->kind == TypeKind::OpenArray && args[i]->kind == AstKind::SetCtor) {
            auto a = BindSetCtor(*args[i], true);
            c->args.push_back(std::move(a));
        } else {
            c->args.push_back(Coerce(BindValue(*args[i]), p.type, args[i]->pos));
        }
    }
    return c;
}

// Argument count must lie between minArgs and the parameter count. By-reference parameters need
// assignable arguments of the same kind. A parameter with no type takes any value uncoerced.
ExprPtr Binder::CallNative(SourcePos pos, const std::string &name,
                           const std::vector<ParamSpec> &params, int minArgs,
                           const TypeInfo *result, NativeFn fn, ExprPtr self,
                           const std::vector<const Ast *> &args)
{
    if (static_cast<int>(args.size()) < minArgs || args.size() > params.size())
        Fail(pos, "Wrong number of arguments for '" + name + "'");
    auto c = Make<NativeCallExpr>(pos);
    c->fn = std::move(fn);
    c->params = params;
    c->self = std::move(self);
    c->type = result ? result : m_lib.voidType;
    c->info = name;
    c->memberName = name;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const ParamSpec &p = params[i];
        if (p.byRef) {
            ExprPtr a = BindValue(*args[i]);
            if (!Assignable(a.get()))
                Fail(args[i]->pos, "Variable required");
            if (p.type && a->type != p.type && a->type->kind != p.type->kind)
                Fail(args[i]->pos, "Types of actual and formal var parameters must be identical");
            c->args.push_back(std::move(a));
        } else if (p.type && p.type->kind == TypeKind::OpenArray &&
                   args[i]->kind == AstKind::SetCtor) {
            c->args.push_back(BindSetCtor(*args[i], true));
        } else if (p.type) {
            c->args.push_back(Coerce(BindValue(*args[i]), p.type, args[i]->pos));
        } else {
            c->args.push_back(BindValue(*args[i]));
        }
    }
    return c;
}

// Ordinal to ordinal casts go through OrdExpr and are folded when the operand is constant. Casts
// to Float, String or Variant become a ConvertExpr.
ExprPtr Binder::Typecast(SourcePos pos, const TypeInfo *type, const std::vector<const Ast *> &args)
{
    if (args.size() != 1)
        Fail(pos, "Typecast needs one argument");
    ExprPtr e = BindValue(*args[0]);
    const TypeInfo *src = e->type;
    if (type->IsOrdinal() && (src->IsOrdinal() || src->kind == TypeKind::Variant)) {
        auto o = Make<OrdExpr>(pos, std::move(e));
        o->type = type;
        o->info = TypeName(type);
        if (IsConst(o->operand))
            return Fold(std::move(o));
        return o;
    }
    if ((type->kind == TypeKind::Float && (src->IsNumeric() || src->kind == TypeKind::Variant)) ||
        (type->kind == TypeKind::String &&
         (src->IsStringLike() || src->kind == TypeKind::Variant)) ||
        type->kind == TypeKind::Variant) {
        auto c = Make<ConvertExpr>(pos, std::move(e));
        c->type = type;
        c->info = TypeName(type);
        return c;
    }
    if (type->kind == TypeKind::Class && src->kind == TypeKind::Class &&
        src->cls->InheritsFrom(type->cls)) {
        e->type = type; // a cast to a base class; other casts could reach foreign objects
        return e;
    }
    Fail(pos, "Invalid typecast from '" + TypeName(src) + "' to '" + TypeName(type) + "'");
}

ExprPtr Binder::BindCall(const Ast &ast)
{
    const Ast &callee = *ast.kids[0];
    std::vector<const Ast *> args;
    for (std::size_t i = 1; i < ast.kids.size(); ++i)
        args.push_back(ast.kids[i].get());
    // For a plain name, the order is: with-members, script routines or script types used as casts,
    // special routines, library routines, then library types and classes as casts.
    if (callee.kind == AstKind::Name) {
        bool found = false;
        if (ExprPtr w = WithMember(callee.pos, callee.text, &args, true, found); found)
            return w;
        if (const Symbol *s = Lookup(callee.text)) {
            if (s->kind == Symbol::Kind::Proc)
                return CallUser(callee.pos, s->proc, args);
            if (s->kind == Symbol::Kind::Type)
                return Typecast(callee.pos, s->type, args);
            Fail(callee.pos, "'" + callee.text2 + "' is not a routine");
        }
        bool handled = false;
        if (ExprPtr e = CallSpecial(callee.pos, callee.text, args, handled); handled)
            return e;
        if (const NativeRoutine *r = m_lib.FindRoutine(callee.text))
            return CallNative(callee.pos, r->name, r->params, r->minArgs, r->result, r->fn, nullptr,
                              args);
        if (const TypeInfo *t = m_lib.FindType(callee.text))
            return Typecast(callee.pos, t, args);
        if (const ClassInfo *c = m_lib.FindClass(callee.text))
            return Typecast(callee.pos, c->type, args);
        std::string why;
        if (ScriptLibrary::IsUnavailable(callee.text, why))
            Fail(callee.pos, why);
        Fail(callee.pos, "Unknown identifier '" + callee.text2 + "'");
    }
    if (callee.kind == AstKind::Member) {
        // A member callee passes its arguments on to MemberOf.
        ExprPtr object = BindExpr(*callee.kids[0]);
        if (!object->type || object->type->kind == TypeKind::Void)
            Fail(callee.pos, "Record or object type required");
        return MemberOf(callee.pos, std::move(object), callee.text, &args, true);
    }
    Fail(ast.pos, "Routine name expected");
}

// With asArray, items may be any type and no ranges are allowed. As a set, every item must be
// ordinal and the element type comes from the last item's low end. An empty [] has a null element,
// which Compatible matches with any set. An all-constant set is folded.
ExprPtr Binder::BindSetCtor(const Ast &ast, bool asArray)
{
    auto s = Make<SetCtorExpr>(ast.pos);
    s->asArray = asArray;
    const TypeInfo *element = nullptr;
    for (const AstPtr &item : ast.kids) {
        if (asArray) {
            if (item->kind == AstKind::Range)
                Fail(item->pos, "Ranges are not allowed in an array constructor");
            ExprPtr e = BindValue(*item);
            s->items.emplace_back(std::move(e), nullptr);
            continue;
        }
        const Ast &lo = item->kind == AstKind::Range ? *item->kids[0] : *item;
        ExprPtr l = BindValue(lo);
        if (!l->type->IsOrdinal())
            Fail(lo.pos, "Ordinal type required in a set");
        element = l->type;
        ExprPtr h;
        if (item->kind == AstKind::Range) {
            h = BindValue(*item->kids[1]);
            if (!h->type->IsOrdinal())
                Fail(item->kids[1]->pos, "Ordinal type required in a set");
        }
        s->items.emplace_back(std::move(l), std::move(h));
    }
    if (asArray) {
        s->type = m_lib.openArrayType;
        return s;
    }
    TypeInfo *t = NewType(TypeKind::Set);
    t->element = element;
    s->type = t;
    bool allConst = true;
    for (auto &i : s->items)
        allConst = allConst && IsConst(i.first) && (!i.second || IsConst(i.second));
    return allConst ? Fold(std::move(s)) : std::move(s);
}

static Op BinaryOp(const std::string &text)
{
    static const std::map<std::string, Op> kOps = {
        {"+", Op::Add},   {"-", Op::Sub},   {"*", Op::Mul}, {"/", Op::FDiv},  {"DIV", Op::IDiv},
        {"MOD", Op::Mod}, {"AND", Op::And}, {"OR", Op::Or}, {"XOR", Op::Xor}, {"SHL", Op::Shl},
        {"SHR", Op::Shr}, {"=", Op::Eq},    {"<>", Op::Ne}, {"<", Op::Lt},    {">", Op::Gt},
        {"<=", Op::Le},   {">=", Op::Ge},   {"IN", Op::In}};
    return kOps.at(text);
}

ExprPtr Binder::BindBinary(const Ast &ast)
{
    const Op op = BinaryOp(ast.text);
    ExprPtr l = BindValue(*ast.kids[0]);
    // A bracketed right side is bound as a set when the left is ordinal, so x in [1, 3..5] works.
    ExprPtr r = ast.kids[1]->kind == AstKind::SetCtor && l->type->IsOrdinal()
                    ? BindSetCtor(*ast.kids[1], false)
                    : BindValue(*ast.kids[1]);
    const TypeInfo *L = l->type, *R = r->type;
    const bool variant = L->kind == TypeKind::Variant || R->kind == TypeKind::Variant;
    const bool ints = L->kind == TypeKind::Integer && R->kind == TypeKind::Integer;
    const bool nums = L->IsNumeric() && R->IsNumeric();
    const bool strs = L->IsStringLike() && R->IsStringLike();
    const bool bools = L->kind == TypeKind::Boolean && R->kind == TypeKind::Boolean;
    const bool sets = L->kind == TypeKind::Set && R->kind == TypeKind::Set;
    // Int64 when either side is exactly Int64, so Integer + Int64 gives Int64. Otherwise Integer.
    auto intType = [&] {
        return (L == m_lib.int64Type || R == m_lib.int64Type) ? m_lib.int64Type : m_lib.integerType;
    };
    auto notApplicable = [&]() {
        Fail(ast.pos, "Operator '" + std::string(OpName(op)) + "' not applicable to '" +
                          TypeName(L) + "' and '" + TypeName(R) + "'");
    };
    const bool allConst = IsConst(l) && IsConst(r);
    ExprPtr result;
    auto dyn = [&](const TypeInfo *type) {
        auto e = Make<DynBinaryExpr>(ast.pos, op, std::move(l), std::move(r));
        e->type = type;
        e->info = OpName(op);
        return e;
    };
    if (op == Op::In) {
        // in needs a set on the right and an ordinal on the left, unless a Variant is involved.
        if (R->kind != TypeKind::Set && !variant)
            notApplicable();
        if (!L->IsOrdinal() && L->kind != TypeKind::Variant)
            notApplicable();
        result = dyn(m_lib.booleanType);
    } else if (IsComparison(op)) {
        CompareExpr::Mode mode;
        // Same-kind ordinals or two Integers compare as integers, other numerics as floats, and
        // strings and chars as strings. Variants, sets, objects or nil, and a dynamic array
        // against nil compare dynamically.
        if ((L->IsOrdinal() && R->IsOrdinal() && L->kind == R->kind) || ints)
            mode = CompareExpr::Mode::Int;
        else if (nums)
            mode = CompareExpr::Mode::Float;
        else if (strs)
            mode = CompareExpr::Mode::String;
        else if (variant || sets ||
                 ((L->kind == TypeKind::Class || L->kind == TypeKind::Nil) &&
                  (R->kind == TypeKind::Class || R->kind == TypeKind::Nil)) ||
                 (L->kind == TypeKind::DynArray && R->kind == TypeKind::Nil))
            mode = CompareExpr::Mode::Dynamic;
        else
            notApplicable();
        // Two different enumeration types are refused even though a mode was found.
        if (L->kind == TypeKind::Enum && R->kind == TypeKind::Enum && L != R)
            notApplicable();
        auto e = Make<CompareExpr>(ast.pos, op, mode, std::move(l), std::move(r));
        e->type = m_lib.booleanType;
        e->info = OpName(op);
        result = std::move(e);
    } else if (variant) {
        // Any Variant operand makes arithmetic dynamic, typed Variant except for /, which gives
        // Double.
        result = dyn(op == Op::FDiv ? m_lib.doubleType : m_lib.variantType);
    } else if ((op == Op::And || op == Op::Or) && bools) {
        auto e = Make<LogicExpr>(ast.pos, op == Op::And, std::move(l), std::move(r));
        e->type = m_lib.booleanType;
        result = std::move(e);
    } else if (op == Op::Xor && bools) {
        result = dyn(m_lib.booleanType);
    } else if (sets && (op == Op::Add || op == Op::Sub || op == Op::Mul)) {
        // Set union, difference and intersection take the type of the side with a known element,
        // so [] + s has the type of s.
        result = dyn(L->element ? L : R);
    } else if (op == Op::Add && strs) {
        auto e = Make<ConcatExpr>(ast.pos, std::move(l), std::move(r));
        e->type = m_lib.stringType;
        result = std::move(e);
    } else if (ints && op != Op::FDiv) {
        auto e = Make<IntBinaryExpr>(ast.pos, op, std::move(l), std::move(r));
        e->type = intType();
        e->info = OpName(op);
        result = std::move(e);
    } else if (nums && (op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::FDiv)) {
        auto e = Make<FloatBinaryExpr>(ast.pos, op, std::move(l), std::move(r));
        // Currency if either side is currency, except division. DateTime overrides both, so a
        // DateTime plus 1 stays a DateTime.
        e->type = (L->isCurrency || R->isCurrency) && op != Op::FDiv ? m_lib.currencyType
                                                                     : m_lib.doubleType;
        if (L == m_lib.dateTimeType || R == m_lib.dateTimeType)
            e->type = m_lib.dateTimeType;
        e->info = OpName(op);
        result = std::move(e);
    } else {
        notApplicable();
    }
    // Folded when both operands were constants. A failing fold, such as a division by zero, leaves
    // the expression for run time.
    return allConst ? Fold(std::move(result)) : std::move(result);
}

ExprPtr Binder::BindUnary(const Ast &ast)
{
    ExprPtr e = BindValue(*ast.kids[0]);
    const TypeInfo *t = e->type;
    // Unary plus adds no node, only a type check.
    if (ast.text == "+") {
        if (!t->IsNumeric() && t->kind != TypeKind::Variant)
            Fail(ast.pos, "Operator '+' not applicable to '" + TypeName(t) + "'");
        return e;
    }
    const bool isNot = ast.text == "NOT";
    UnaryExpr::Mode mode;
    // not applies to Boolean and Integer, minus to Integer and Float, and a Variant operand is
    // handled dynamically. The result keeps the operand's type.
    if (t->kind == TypeKind::Variant)
        mode = UnaryExpr::Mode::Dynamic;
    else if (isNot && t->kind == TypeKind::Boolean)
        mode = UnaryExpr::Mode::NotBool;
    else if (isNot && t->kind == TypeKind::Integer)
        mode = UnaryExpr::Mode::NotInt;
    else if (!isNot && t->kind == TypeKind::Integer)
        mode = UnaryExpr::Mode::NegInt;
    else if (!isNot && t->kind == TypeKind::Float)
        mode = UnaryExpr::Mode::NegFloat;
    else
        Fail(ast.pos, "Operator '" + std::string(isNot ? "not" : "-") + "' not applicable to '" +
                          TypeName(t) + "'");
    const bool constant = IsConst(e);
    auto u = Make<UnaryExpr>(ast.pos, mode, isNot, std::move(e));
    u->type = t;
    return constant ? Fold(std::move(u)) : std::move(u);
}

// Routines whose parameters or result depend on the argument types.
ExprPtr Binder::CallSpecial(SourcePos pos, const std::string &name,
                            const std::vector<const Ast *> &args, bool &handled)
{
    // handled stays true for every recognized name and is cleared only at the end. Each branch
    // binds its own arguments.
    handled = true;
    auto need = [&](std::size_t lo, std::size_t hi) {
        if (args.size() < lo || args.size() > hi)
            Fail(pos, "Wrong number of arguments for '" + name + "'");
    };
    // minArgs is the number of arguments given, so each branch checks the count with need first.
    auto native = [&](const TypeInfo *result, std::vector<ParamSpec> params, NativeFn fn) {
        return CallNative(pos, name, params, static_cast<int>(args.size()), result, std::move(fn),
                          nullptr, args);
    };
    if (name == "LENGTH") {
        need(1, 1);
        ExprPtr a = BindValue(*args[0]);
        const TypeInfo *t = a->type;
        // The length of a static array is a constant taken from its bounds. A constant string
        // folds to its size in bytes, so 'abc' gives 3.
        if (t->kind == TypeKind::StaticArray)
            return Const(pos, Value::Int(t->high - t->low + 1), m_lib.integerType);
        if (!t->IsStringLike() && t->kind != TypeKind::DynArray && t->kind != TypeKind::OpenArray &&
            t->kind != TypeKind::Variant)
            Fail(args[0]->pos, "String or array expected");
        if (IsConst(a) && t->IsStringLike())
            return Const(pos,
                         Value::Int(static_cast<std::int64_t>(
                             ToStr(static_cast<ConstExpr *>(a.get())->value).size())),
                         m_lib.integerType);
        return native(
            m_lib.integerType, {ParamSpec{}}, [](Runtime &, Object *, std::vector<Value> &v) {
                // At run time an array counts its items, an unassigned array counts 0, a Char
                // counts 1, and anything else counts the bytes of its string form.
                const Value &x = v[0].Deref();
                if (x.kind == ValueKind::Array)
                    return Value::Int(x.p ? static_cast<std::int64_t>(x.Array()->items.size()) : 0);
                if (x.kind == ValueKind::Char)
                    return Value::Int(1);
                return Value::Int(static_cast<std::int64_t>(ToStr(x).size()));
            });
    }
    if (name == "HIGH" || name == "LOW") {
        need(1, 1);
        const bool high = name == "HIGH";
        const TypeInfo *t = nullptr;
        ExprPtr a;
        // A name that is a script variable is not taken as a type. An undeclared name is tried as
        // a library type.
        if (args[0]->kind == AstKind::Name) {
            const Symbol *s = Lookup(args[0]->text);
            if (s && s->kind == Symbol::Kind::Type)
                t = s->type;
            else if (!s)
                t = m_lib.FindType(args[0]->text);
        }
        if (!t) {
            a = BindValue(*args[0]);
            t = a->type;
        }
        // An enumeration keeps its own type, Char gives #0 or #255, Boolean gives False or True,
        // and other ordinals and static arrays give Int64 bounds.
        if (t->IsOrdinal() || t->kind == TypeKind::StaticArray) {
            std::int64_t v = high ? t->high : t->low;
            if (t->kind == TypeKind::Char)
                return Const(pos, Value::Char(high ? 255 : 0), t);
            if (t->kind == TypeKind::Boolean)
                return Const(pos, Value::Bool(high), t);
            return Const(pos, Value::Int(v), t->kind == TypeKind::Enum ? t : m_lib.int64Type);
        }
        if (t->kind == TypeKind::DynArray || t->kind == TypeKind::OpenArray || t->IsStringLike()) {
            if (!a)
                Fail(args[0]->pos, "Variable expected");
            // Low is constant: 0 for arrays, 1 for strings. High needs the value at run time: item
            // count minus 1 (-1 for an unassigned array), or the string's byte length.
            if (!high)
                return Const(pos, Value::Int(t->IsStringLike() ? 1 : 0), m_lib.integerType);
            return native(
                m_lib.integerType, {ParamSpec{}}, [](Runtime &, Object *, std::vector<Value> &v) {
                    const Value &x = v[0].Deref();
                    if (x.kind == ValueKind::Array)
                        return Value::Int(
                            x.p ? static_cast<std::int64_t>(x.Array()->items.size()) - 1 : -1);
                    return Value::Int(static_cast<std::int64_t>(ToStr(x).size()));
                });
        }
        Fail(args[0]->pos, "Ordinal type or array expected");
    }
    if (name == "SETLENGTH") {
        need(2, 2);
        ExprPtr target = BindValue(*args[0]);
        const TypeInfo *t = target->type;
        if (!Assignable(target.get()))
            Fail(args[0]->pos, "Variable required");
        // A string is padded with spaces or truncated, up to 100,000,000 bytes.
        if (t->kind == TypeKind::String) {
            return native(nullptr, {ParamSpec{nullptr, true}, ParamSpec{m_lib.int64Type, false}},
                          [](Runtime &, Object *, std::vector<Value> &v) {
                              const std::int64_t n = ToInt(v[1]);
                              if (n < 0 || n > 100000000)
                                  throw RuntimeFailure("Invalid string length", "ERangeError");
                              v[0].Deref().s.resize(static_cast<std::size_t>(n), ' ');
                              return Value();
                          });
        }
        if (t->kind != TypeKind::DynArray)
            Fail(args[0]->pos, "String or dynamic array variable expected");
        const TypeInfo *element = t->element;
        // Existing items are copied and new ones get the element type's default. For example,
        // growing from 2 to 4 keeps items 0 and 1 and adds 2 defaults.
        return native(nullptr, {ParamSpec{nullptr, true}, ParamSpec{m_lib.int64Type, false}},
                      [element](Runtime &, Object *, std::vector<Value> &v) {
                          const std::int64_t n = ToInt(v[1]);
                          if (n < 0 || n > 50000000)
                              throw RuntimeFailure("Invalid array length", "ERangeError");
                          Value &arr = v[0].Deref();
                          // A new buffer each time: references into the old one stay valid.
                          auto data = std::make_shared<ArrayData>();
                          const ArrayData *old = arr.Array();
                          data->items.reserve(static_cast<std::size_t>(n));
                          for (std::int64_t i = 0; i < n; ++i)
                              data->items.push_back(
                                  old && i < static_cast<std::int64_t>(old->items.size())
                                      ? CopyValue(old->items[static_cast<std::size_t>(i)])
                                      : DefaultValue(element));
                          arr.kind = ValueKind::Array;
                          arr.p = std::move(data);
                          return Value();
                      });
    }
    if (name == "INC" || name == "DEC") {
        need(1, 2);
        auto e = Make<IncExpr>(pos);
        e->negative = name == "DEC";
        e->target = BindValue(*args[0]);
        if (!Assignable(e->target.get()))
            Fail(args[0]->pos, "Variable required");
        const TypeInfo *t = e->target->type;
        // Boolean is refused even though it is ordinal.
        if (!t->IsOrdinal() || t->kind == TypeKind::Boolean)
            Fail(args[0]->pos, "Ordinal variable expected");
        e->targetType = t;
        // wrap is off only for full-range Integer types, where the raw unsigned add in IncExpr
        // suffices. Enumerations convert through Int64 and chars through the byte type.
        e->wrap =
            !(t->kind == TypeKind::Integer && t->low == std::numeric_limits<std::int64_t>::min() &&
              t->high == std::numeric_limits<std::int64_t>::max());
        if (t->kind == TypeKind::Enum || t->kind == TypeKind::Char)
            e->targetType = t->kind == TypeKind::Char ? m_lib.byteType : m_lib.int64Type;
        if (args.size() > 1)
            e->delta = Coerce(BindValue(*args[1]), m_lib.int64Type, args[1]->pos);
        e->type = m_lib.voidType;
        return e;
    }
    if (name == "ORD" || name == "CHR" || name == "SUCC" || name == "PRED") {
        need(1, 1);
        ExprPtr a = BindValue(*args[0]);
        if (name == "CHR") {
            // Chr coerces its argument to Int64. The others need an ordinal or a Variant.
            a = Coerce(std::move(a), m_lib.int64Type, args[0]->pos);
        } else if (!a->type->IsOrdinal() && a->type->kind != TypeKind::Variant) {
            Fail(args[0]->pos, "Ordinal type required");
        }
        const TypeInfo *resultType = name == "ORD"   ? m_lib.int64Type
                                     : name == "CHR" ? m_lib.charType
                                                     : a->type;
        // Succ and Pred add or subtract 1 in Int64 first, and the OrdExpr then carries the
        // argument's type.
        if (name == "SUCC" || name == "PRED") {
            auto one = Const(pos, Value::Int(1), m_lib.integerType);
            auto b = Make<IntBinaryExpr>(pos, name == "SUCC" ? Op::Add : Op::Sub, std::move(a),
                                         std::move(one));
            b->type = m_lib.int64Type;
            a = std::move(b);
        }
        auto o = Make<OrdExpr>(pos, std::move(a));
        o->type = resultType;
        o->info = name;
        if (IsConst(o->operand))
            return Fold(std::move(o));
        // Folding applies when the operand is constant, or, for Succ and Pred, when the value they
        // step is constant. For example, Succ(3) folds to 4.
        if (auto *b = dynamic_cast<IntBinaryExpr *>(o->operand.get()); b && IsConst(b->left))
            return Fold(std::move(o));
        return o;
    }
    if (name == "ASSIGNED") {
        need(1, 1);
        ExprPtr a = BindValue(*args[0]);
        if (a->type->kind != TypeKind::Class && a->type->kind != TypeKind::DynArray &&
            a->type->kind != TypeKind::Variant)
            Fail(args[0]->pos, "Object or array expected");
        return native(m_lib.booleanType, {ParamSpec{}},
                      [](Runtime &, Object *, std::vector<Value> &v) {
                          const Value &x = v[0].Deref();
                          // An array counts as assigned only when it has items. An object counts
                          // when its pointer is set. Other kinds are never assigned.
                          if (x.kind == ValueKind::Array)
                              return Value::Bool(x.p && !x.Array()->items.empty());
                          return Value::Bool(x.kind == ValueKind::Object && x.p);
                      });
    }
    if (name == "FREEANDNIL") {
        need(1, 1);
        // The untyped by-reference parameter accepts any assignable variable and stores nil in it.
        return native(nullptr, {ParamSpec{nullptr, true}},
                      [](Runtime &, Object *, std::vector<Value> &v) {
                          v[0].Deref() = Value::Obj(nullptr);
                          return Value();
                      });
    }
    if (name == "ABS" || name == "SQR") {
        need(1, 1);
        ExprPtr a = BindValue(*args[0]);
        const bool isInt = a->type->kind == TypeKind::Integer;
        if (!a->type->IsNumeric() && a->type->kind != TypeKind::Variant)
            Fail(args[0]->pos, "Numeric argument expected");
        const bool abs = name == "ABS";
        auto e =
            native(isInt ? m_lib.int64Type : m_lib.doubleType, {ParamSpec{}},
                   [isInt, abs](Runtime &, Object *, std::vector<Value> &v) {
                       if (isInt) {
                           const std::int64_t x = ToInt(v[0]);
                           const auto ux = static_cast<std::uint64_t>(x);
                           // Integer Abs and Sqr work in unsigned arithmetic, so they wrap instead
                           // of overflowing. Abs of the smallest Int64 stays negative, and
                           // Sqr(4294967296) gives 0.
                           return Value::Int(abs ? (x < 0 ? static_cast<std::int64_t>(0 - ux) : x)
                                                 : static_cast<std::int64_t>(ux * ux));
                       }
                       const double x = ToFloat(v[0]);
                       return Value::Float(abs ? std::fabs(x) : x * x);
                   });
        // Folded when the argument is constant.
        return IsConst(static_cast<NativeCallExpr *>(e.get())->args[0]) ? Fold(std::move(e))
                                                                        : std::move(e);
    }
    if (name == "MIN" || name == "MAX") {
        need(2, 2);
        ExprPtr a = BindValue(*args[0]);
        ExprPtr b = BindValue(*args[1]);
        if (!a->type->IsNumeric() || !b->type->IsNumeric())
            Fail(pos, "Numeric arguments expected");
        // The integer path applies only when both arguments are Integer kinds. Otherwise both are
        // compared as doubles.
        const bool isInt = a->type->kind == TypeKind::Integer && b->type->kind == TypeKind::Integer;
        const bool isMin = name == "MIN";
        return native(isInt ? m_lib.int64Type : m_lib.doubleType, {ParamSpec{}, ParamSpec{}},
                      [isInt, isMin](Runtime &, Object *, std::vector<Value> &v) {
                          if (isInt) {
                              const std::int64_t x = ToInt(v[0]), y = ToInt(v[1]);
                              return Value::Int(isMin ? std::min(x, y) : std::max(x, y));
                          }
                          const double x = ToFloat(v[0]), y = ToFloat(v[1]);
                          return Value::Float(isMin ? std::min(x, y) : std::max(x, y));
                      });
    }
    if (name == "INCLUDE" || name == "EXCLUDE") {
        need(2, 2);
        const bool add = name == "INCLUDE";
        return native(nullptr, {ParamSpec{nullptr, true}, ParamSpec{}},
                      [add](Runtime &, Object *, std::vector<Value> &v) {
                          Value &s = v[0].Deref();
                          if (s.kind != ValueKind::Set)
                              throw RuntimeFailure("Set variable expected");
                          const std::int64_t e = ToInt(v[1]);
                          if (e < 0 || e > 255)
                              throw RuntimeFailure("Set element out of range (0..255)",
                                                   "ERangeError");
                          // Copies the set before changing a bit, so other values holding the old
                          // set data keep their contents.
                          auto copy = std::make_shared<SetData>(*s.Set());
                          copy->bits.set(static_cast<std::size_t>(e), add);
                          s.p = std::move(copy);
                          return Value();
                      });
    }
    if (name == "COPY" && !args.empty()) {
        ExprPtr a = BindValue(*args[0]);
        // Only dynamic arrays are handled here. Other Copy calls set handled false and go on to
        // the library routine.
        if (a->type->kind == TypeKind::DynArray) {
            need(1, 3);
            const TypeInfo *t = a->type;
            return native(
                t,
                {ParamSpec{}, ParamSpec{m_lib.int64Type, false}, ParamSpec{m_lib.int64Type, false}},
                [](Runtime &, Object *, std::vector<Value> &v) {
                    const Value &x = v[0].Deref();
                    auto data = std::make_shared<ArrayData>();
                    const auto &items = x.Array()->items;
                    const auto size = static_cast<std::int64_t>(items.size());
                    std::int64_t from = v.size() > 1 ? ToInt(v[1]) : 0;
                    std::int64_t count = v.size() > 2 ? ToInt(v[2]) : size;
                    // from is zero-based and both arguments are clamped. For example, with 5
                    // items, Copy(a, 3, 10) gives from 3 and count 2.
                    from = std::clamp<std::int64_t>(from, 0, size);
                    count = std::clamp<std::int64_t>(count, 0, size - from);
                    for (std::int64_t i = from; i < from + count; ++i)
                        data->items.push_back(CopyValue(items[static_cast<std::size_t>(i)]));
                    Value r;
                    r.kind = ValueKind::Array;
                    r.p = std::move(data);
                    return r;
                });
        }
    }
    handled = false;
    return nullptr;
}

} // namespace

// A fresh Binder per program, holding the source file list in the result.
std::unique_ptr<CompiledProgram> BindProgram(const Ast &program, std::vector<std::string> files)
{
    Binder binder(std::move(files));
    return binder.Bind(program);
}

} // namespace vellum::core::script
