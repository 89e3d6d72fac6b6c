// The syntax tree the parser builds: declarations, statements, expressions and type
// expressions, with names still unresolved.
#pragma once

#include "core/script/script_error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vellum::core::script {

enum class AstKind : std::uint8_t {
    // expressions
    IntLit,
    FloatLit,
    StrLit,
    NilLit,
    Name,    // text
    Member,  // kids[0].text
    Index,   // kids[0][kids[1..]]
    Call,    // kids[0](kids[1..])
    Unary,   // op kids[0]
    Binary,  // kids[0] op kids[1]
    SetCtor, // [kids...]; a Range kid is lo..hi
    Range,   // kids[0]..kids[1]
    // statements
    Compound,   // kids
    Assign,     // kids[0] := kids[1]
    ExprStmt,   // kids[0]
    If,         // kids[0] cond, kids[1] then, kids[2] else (optional)
    Case,       // kids[0] selector, CaseBranch kids, optional Else (kind Compound, flag)
    CaseBranch, // kids[0] = SetCtor of labels, kids[1] statement
    For,        // text var, kids[0] from, kids[1] to, kids[2] body, flag downto
    While,      // kids[0] cond, kids[1] body
    Repeat,     // kids[0] cond, kids[1..] body
    Break,
    Continue,
    Exit,       // optional kids[0]
    TryExcept,  // kids[0] body (Compound), handlers (On), flag: else part as last Compound
    On,         // text var (may be empty), text2 class, kids[0] statement
    TryFinally, // kids[0] body, kids[1] finally
    Raise,      // optional kids[0]
    With,       // kids[0..n-2] objects, last body
    Empty,
    // types
    TypeName,      // text
    TypeRecord,    // kids: VarDecl fields
    TypeArray,     // kids[0] element, kids[1..] Range or TypeName index types; none = dynamic
    TypeSet,       // kids[0] element
    TypeEnum,      // names
    TypeRange,     // kids[0]..kids[1] constant expressions
    TypeOpenArray, // kids[0] element (array of T / array of const when empty)
    // declarations
    ConstDecl, // text name, kids[0] value, optional kids[1] type
    TypeDecl,  // text name, kids[0] type
    VarDecl,   // names, kids[0] type, optional kids[1] initial value
    Param,     // names, op 0 value, 1 var, 2 const, 3 out; kids[0] type (optional), kids[1] default
    Routine,   // text name, kids[0..] Param, type in resultType; block; flag forward
    Block,     // decls (ConstDecl, TypeDecl, VarDecl, Routine) then body
    Program
};

struct Ast;
using AstPtr = std::unique_ptr<Ast>;

struct Ast {
    AstKind kind;
    SourcePos pos;
    std::string text;  // upper-cased name, or string literal, or operator
    std::string text2; // On: class name; Routine: name as written
    std::int64_t intValue = 0;
    double floatValue = 0;
    bool flag = false;
    int op = 0;
    std::vector<std::string> names;
    std::vector<AstPtr> kids;
    AstPtr resultType; // Routine
    AstPtr block;      // Routine, Program

    Ast(AstKind kind, SourcePos pos) : kind(kind), pos(pos) {}
    Ast *Add(AstPtr kid)
    {
        kids.push_back(std::move(kid));
        return kids.back().get();
    }
};

inline AstPtr MakeAst(AstKind kind, SourcePos pos)
{
    return std::make_unique<Ast>(kind, pos);
}

} // namespace vellum::core::script
