// Recursive-descent parser of the script language. Builds the syntax tree only; names,
// types and slots are resolved by the binder.
#include "core/script/script_parser.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vellum::core::script {

namespace {
// Cap on m_depth, which counts nested parse calls and chained operators; going past it fails
// compilation with "Program nested too deeply" instead of exhausting the stack.
constexpr int kMaxNesting = 1000;
// Reserved words in upper case, compared against the normalized token text; VAR, WHILE, WITH and
// XOR are tested separately in IsReservedWord. Words such as FORWARD, ON, EXIT, BREAK and STRING
// are absent and are recognized only by context.
constexpr std::array<std::string_view, 44> kReserved = {
    "AND",      "ARRAY",  "AS",     "BEGIN", "CASE",      "CLASS",  "CONST",     "DIV",
    "DO",       "DOWNTO", "ELSE",   "END",   "EXCEPT",    "FILE",   "FINALLY",   "FOR",
    "FUNCTION", "GOTO",   "IF",     "IN",    "INHERITED", "IS",     "LABEL",     "MOD",
    "NIL",      "NOT",    "OBJECT", "OF",    "OR",        "PACKED", "PROCEDURE", "PROGRAM",
    "RAISE",    "RECORD", "REPEAT", "SET",   "SHL",       "SHR",    "THEN",      "TO",
    "TRY",      "TYPE",   "UNTIL",  "USES"};
} // namespace

// Expects the upper-case spelling, as held in Token::text; a mixed-case word would not match.
bool IsReservedWord(const std::string &upper)
{
    return std::find(kReserved.begin(), kReserved.end(), upper) != kReserved.end() ||
           upper == "VAR" || upper == "WHILE" || upper == "WITH" || upper == "XOR";
}

// Each operator of a chain makes the tree one level deeper; count it like nesting so that the
// binder and the tree's destruction stay within the stack.
void ScriptParser::Deepen(int &added)
{
    // Counted in added so that the caller can undo all of its chain's levels with one subtraction
    // from m_depth when the chain ends.
    ++added;
    if (++m_depth > kMaxNesting)
        Fail("Program nested too deeply");
}

ScriptParser::DepthGuard::DepthGuard(ScriptParser &p) : m_p(p)
{
    // Raises the shared depth on construction, so each guarded parse function counts one level
    // while it runs.
    if (++m_p.m_depth > kMaxNesting)
        m_p.Fail("Program nested too deeply");
}

const Token &ScriptParser::Peek(int ahead) const
{
    // Reads past the end are clamped to the last token, so lookahead near the end returns it
    // again; e.g. Peek(1) on the final token returns that same token.
    const std::size_t i = std::min(m_pos + static_cast<std::size_t>(ahead), m_tokens.size() - 1);
    return m_tokens[i];
}

const Token &ScriptParser::Next()
{
    const Token &t = m_tokens[m_pos];
    // The position never moves past the last token; loops that call Next repeatedly must test for
    // TokenKind::End themselves in order to stop.
    if (m_pos + 1 < m_tokens.size())
        ++m_pos;
    return t;
}

bool ScriptParser::IsSym(const char *s, int ahead) const
{
    const Token &t = Peek(ahead);
    return t.kind == TokenKind::Symbol && t.text == s;
}
bool ScriptParser::IsWord(const char *w, int ahead) const
{
    const Token &t = Peek(ahead);
    return t.kind == TokenKind::Identifier && t.text == w;
}
bool ScriptParser::AcceptSym(const char *s)
{
    if (!IsSym(s))
        return false;
    Next();
    return true;
}
bool ScriptParser::AcceptWord(const char *w)
{
    if (!IsWord(w))
        return false;
    Next();
    return true;
}

void ScriptParser::Fail(const std::string &message) const
{
    // The error is placed at the current token, the one not yet consumed.
    throw CompileError(message, Peek().pos);
}

void ScriptParser::Expected(const std::string &what) const
{
    const Token &t = Peek();
    std::string found;
    switch (t.kind) {
    case TokenKind::End:
        found = "end of file";
        break;
    case TokenKind::Identifier:
        // Identifiers are shown in their raw spelling as written in the source; symbols show their
        // text.
        found = "'" + t.raw + "'";
        break;
    case TokenKind::String:
        found = "string constant";
        break;
    case TokenKind::Integer:
    case TokenKind::Float:
        found = "number";
        break;
    default:
        found = "'" + t.text + "'";
    }
    Fail(what + " expected but " + found + " found");
}

void ScriptParser::ExpectSym(const char *s)
{
    if (!AcceptSym(s))
        Expected(std::string("'") + s + "'");
}
void ScriptParser::ExpectWord(const char *w)
{
    if (!AcceptWord(w))
        Expected(std::string("'") + w + "'");
}

std::string ScriptParser::ExpectIdent(std::string *raw)
{
    const Token &t = Peek();
    // Reserved words are rejected, so 'begin' cannot name a variable, while context words such as
    // Exit or Break can.
    if (t.kind != TokenKind::Identifier || IsReservedWord(t.text))
        Expected("Identifier");
    if (raw)
        *raw = t.raw;
    // Returns the normalized text used for name lookup; the raw spelling goes out through raw when
    // it is asked for.
    return Next().text;
}

AstPtr ScriptParser::ParseProgram()
{
    auto prog = MakeAst(AstKind::Program, Peek().pos);
    if (AcceptWord("PROGRAM")) {
        prog->text = ExpectIdent();
        // The program's parameter list is skipped token by token up to ')' and not stored.
        if (AcceptSym("(")) { // program Name(Input, Output);
            while (!IsSym(")") && Peek().kind != TokenKind::End)
                Next();
            ExpectSym(")");
        }
        ExpectSym(";");
    } else if (IsWord("UNIT") || IsWord("LIBRARY")) {
        Fail("Units and libraries are not supported; write a program");
    }
    // Units named in uses, including dotted names and an 'in' file string, are checked for syntax
    // and then discarded.
    if (AcceptWord("USES")) {
        do {
            ExpectIdent();
            while (AcceptSym("."))
                ExpectIdent();
            if (AcceptWord("IN"))
                if (Next().kind != TokenKind::String)
                    Expected("String");
        } while (AcceptSym(","));
        ExpectSym(";");
    }
    prog->block = ParseBlock(true);
    // The closing '.' may be left out when nothing follows the main block.
    if (!AcceptSym(".") && Peek().kind != TokenKind::End)
        Expected("'.'");
    return prog;
}

AstPtr ScriptParser::ParseBlock(bool main)
{
    auto block = MakeAst(AstKind::Block, Peek().pos);
    // Declaration sections may come in any order and repeat; the loop ends at the first word that
    // starts none of them.
    for (;;) {
        if (AcceptWord("CONST"))
            ParseConsts(*block);
        else if (AcceptWord("TYPE"))
            ParseTypes(*block);
        else if (AcceptWord("VAR"))
            ParseVars(*block, true);
        else if (IsWord("PROCEDURE") || IsWord("FUNCTION"))
            block->Add(ParseRoutine());
        else if (IsWord("LABEL"))
            Fail("Labels and goto are not supported");
        else
            break;
    }
    // A block must end in a begin...end compound, which becomes the block's last child after its
    // declarations.
    if (!IsWord("BEGIN")) {
        if (main && Peek().kind == TokenKind::End)
            Expected("'BEGIN'");
        Expected("'BEGIN'");
    }
    block->Add(ParseCompound());
    return block;
}

void ScriptParser::ParseConsts(Ast &block)
{
    // Another constant follows only when a non-reserved identifier is followed by '=' or ':';
    // otherwise the section ends and ParseBlock looks for the next keyword.
    do {
        auto c = MakeAst(AstKind::ConstDecl, Peek().pos);
        // text keeps the normalized name for lookup and text2 the raw spelling.
        c->text = ExpectIdent(&c->text2);
        AstPtr type;
        if (AcceptSym(":"))
            type = ParseType();
        ExpectSym("=");
        // The value is child 0 and the optional type follows as child 1, even though the type is
        // written first.
        c->Add(ParseExpression());
        if (type)
            c->Add(std::move(type));
        ExpectSym(";");
        block.Add(std::move(c));
    } while (Peek().kind == TokenKind::Identifier && !IsReservedWord(Peek().text) &&
             (IsSym("=", 1) || IsSym(":", 1)));
}

void ScriptParser::ParseTypes(Ast &block)
{
    do {
        auto t = MakeAst(AstKind::TypeDecl, Peek().pos);
        t->text = ExpectIdent(&t->text2);
        ExpectSym("=");
        // CLASS, OBJECT or INTERFACE after '=' fails here with its own message before ParseType is
        // reached.
        if (IsWord("CLASS") || IsWord("OBJECT") || IsWord("INTERFACE"))
            Fail("Class declarations are not supported in scripts");
        t->Add(ParseType());
        ExpectSym(";");
        block.Add(std::move(t));
    } while (Peek().kind == TokenKind::Identifier && !IsReservedWord(Peek().text) && IsSym("=", 1));
}

void ScriptParser::ParseVars(Ast &block, bool allowInit)
{
    // Another declaration follows while a non-reserved identifier is followed by ',' or ':'.
    do {
        auto v = MakeAst(AstKind::VarDecl, Peek().pos);
        do {
            std::string raw;
            ExpectIdent(&raw);
            // Variable names are kept in their raw spelling, unlike constant and type names.
            v->names.push_back(raw);
        } while (AcceptSym(","));
        ExpectSym(":");
        v->Add(ParseType());
        // An initializer such as 'x: Integer = 5' becomes child 1 after the type; a list such as
        // 'a, b: Integer = 0' fails below.
        if (allowInit && AcceptSym("=")) {
            if (v->names.size() != 1)
                Fail("Only one variable can be initialized");
            v->Add(ParseExpression());
        }
        ExpectSym(";");
        block.Add(std::move(v));
    } while (Peek().kind == TokenKind::Identifier && !IsReservedWord(Peek().text) &&
             (IsSym(",", 1) || IsSym(":", 1)));
}

AstPtr ScriptParser::ParseRoutine()
{
    DepthGuard guard(*this);
    auto r = MakeAst(AstKind::Routine, Peek().pos);
    // flag marks a forward declaration, which has no body; op is 1 for a function and 0 for a
    // procedure.
    r->flag = false;
    const bool isFunction = Next().text == "FUNCTION";
    r->op = isFunction ? 1 : 0;
    r->text = ExpectIdent(&r->text2);
    if (IsSym("."))
        Fail("Methods of classes are not supported in scripts");
    if (AcceptSym("(")) {
        if (!IsSym(")")) {
            do {
                auto p = MakeAst(AstKind::Param, Peek().pos);
                // Param op records the passing mode: 0 by value, 1 var, 2 const, 3 out; one Param
                // node covers every name of a group such as 'a, b: Integer'.
                if (AcceptWord("VAR"))
                    p->op = 1;
                else if (AcceptWord("CONST"))
                    p->op = 2;
                else if (AcceptWord("OUT"))
                    p->op = 3;
                do {
                    std::string raw;
                    ExpectIdent(&raw);
                    p->names.push_back(raw);
                } while (AcceptSym(","));
                if (AcceptSym(":")) {
                    // 'array of T' becomes a TypeOpenArray with T as its child; 'array of const'
                    // leaves it without a child.
                    if (IsWord("ARRAY") && IsWord("OF", 1)) {
                        auto open = MakeAst(AstKind::TypeOpenArray, Peek().pos);
                        Next();
                        Next();
                        if (!AcceptWord("CONST"))
                            open->Add(ParseType());
                        p->Add(std::move(open));
                    } else {
                        p->Add(ParseType());
                    }
                    // A default value becomes the parameter's child after its type.
                    if (AcceptSym("="))
                        p->Add(ParseExpression());
                } else {
                    Fail("Untyped parameters are not supported");
                }
                r->Add(std::move(p));
            } while (AcceptSym(";"));
        }
        ExpectSym(")");
    }
    if (isFunction) {
        ExpectSym(":");
        r->resultType = ParseType();
    }
    ExpectSym(";");
    // Directives after the header repeat until none matches; forward sets flag, while register,
    // pascal and inline are consumed along with their ';' and otherwise ignored.
    for (;;) {
        if (AcceptWord("FORWARD")) {
            r->flag = true;
            ExpectSym(";");
        } else if (IsWord("EXTERNAL") || IsWord("STDCALL") || IsWord("CDECL") ||
                   IsWord("SAFECALL")) {
            Fail("Calls of functions in DLLs are not available to scripts");
        } else if (IsWord("OVERLOAD")) {
            Fail("Overloaded routines are not supported in scripts");
        } else if (IsWord("REGISTER") || IsWord("PASCAL") || IsWord("INLINE")) {
            Next();
            ExpectSym(";");
        } else {
            break;
        }
    }
    // Only a routine without forward gets a body, which is a full block with its own declarations
    // and must end in ';'.
    if (!r->flag) {
        r->block = ParseBlock(false);
        ExpectSym(";");
    }
    return r;
}

AstPtr ScriptParser::ParseType()
{
    DepthGuard guard(*this);
    const SourcePos pos = Peek().pos;
    // packed is accepted and ignored.
    AcceptWord("PACKED");
    if (AcceptWord("ARRAY")) {
        auto a = MakeAst(AstKind::TypeArray, pos);
        std::vector<AstPtr> indexes;
        if (AcceptSym("[")) {
            do {
                const SourcePos ipos = Peek().pos;
                // An identifier not followed by '..' or '(' names an index type, as in
                // array[Boolean]; anything else is parsed as a range, as in array[1..10] or
                // array[Low(x)..High(x)].
                if (Peek().kind == TokenKind::Identifier && !IsSym("..", 1) && !IsSym("(", 1)) {
                    auto name = MakeAst(AstKind::TypeName, ipos);
                    name->text = ExpectIdent();
                    indexes.push_back(std::move(name));
                } else {
                    auto r = MakeAst(AstKind::TypeRange, ipos);
                    r->Add(ParseSimple());
                    ExpectSym("..");
                    r->Add(ParseSimple());
                    indexes.push_back(std::move(r));
                }
            } while (AcceptSym(","));
            ExpectSym("]");
        }
        ExpectWord("OF");
        if (IsWord("CONST"))
            Fail("'array of const' is allowed only for parameters");
        // The element type is child 0 and the index types follow in order; 'array of T' without
        // brackets has no index children.
        a->Add(ParseType());
        for (auto &i : indexes)
            a->Add(std::move(i));
        return a;
    }
    if (AcceptWord("SET")) {
        ExpectWord("OF");
        auto s = MakeAst(AstKind::TypeSet, pos);
        s->Add(ParseType());
        return s;
    }
    if (AcceptWord("RECORD")) {
        auto r = MakeAst(AstKind::TypeRecord, pos);
        // Each field group is a VarDecl child; the ';' after the last group may be omitted before
        // end.
        while (!IsWord("END")) {
            if (IsWord("CASE"))
                Fail("Variant records are not supported");
            auto v = MakeAst(AstKind::VarDecl, Peek().pos);
            do {
                std::string raw;
                ExpectIdent(&raw);
                v->names.push_back(raw);
            } while (AcceptSym(","));
            ExpectSym(":");
            v->Add(ParseType());
            r->Add(std::move(v));
            if (!AcceptSym(";"))
                break;
        }
        ExpectWord("END");
        return r;
    }
    // '(' starts an enumeration; its names are stored in raw spelling.
    if (IsSym("(")) {
        Next();
        auto e = MakeAst(AstKind::TypeEnum, pos);
        do {
            std::string raw;
            ExpectIdent(&raw);
            e->names.push_back(raw);
        } while (AcceptSym(","));
        ExpectSym(")");
        return e;
    }
    if (IsWord("CLASS") || IsWord("OBJECT") || IsWord("INTERFACE"))
        Fail("Class declarations are not supported in scripts");
    if (IsWord("FILE"))
        Fail("File types are not supported; use TStringList");
    if (IsSym("^"))
        Fail("Pointer types are not supported in scripts");
    if (IsWord("PROCEDURE") || IsWord("FUNCTION"))
        Fail("Procedural types are not supported in scripts");
    // An identifier followed by '..' is the low bound of a subrange such as Low..High and falls
    // through to the range case below.
    if (Peek().kind == TokenKind::Identifier && !IsSym("..", 1) && !IsReservedWord(Peek().text)) {
        auto n = MakeAst(AstKind::TypeName, pos);
        n->text = ExpectIdent(&n->text2);
        // The length of string[20] is parsed and discarded, leaving a plain STRING type name.
        if (n->text == "STRING" && AcceptSym("[")) { // string[20]: a string all the same
            ParseExpression();
            ExpectSym("]");
        }
        return n;
    }
    // Anything else must be a subrange such as 1..10 or 'a'..'z', with both bounds as children.
    auto r = MakeAst(AstKind::TypeRange, pos);
    r->Add(ParseSimple());
    ExpectSym("..");
    r->Add(ParseSimple());
    return r;
}

AstPtr ScriptParser::ParseCompound()
{
    auto c = MakeAst(AstKind::Compound, Peek().pos);
    ExpectWord("BEGIN");
    ParseStatementList(*c, "END");
    ExpectWord("END");
    return c;
}

void ScriptParser::ParseStatementList(Ast &into, const char *end1, const char *end2,
                                      const char *end3)
{
    for (;;) {
        // Terminator words are left for the caller to consume.
        if (IsWord(end1) || (end2 && IsWord(end2)) || (end3 && IsWord(end3)))
            return;
        // Running out of input reports the first terminator as missing.
        if (Peek().kind == TokenKind::End)
            Expected(std::string("'") + end1 + "'");
        into.Add(ParseStatement());
        // The ';' after the last statement is optional; two statements with no ';' between them
        // fail with "';' expected".
        if (AcceptSym(";"))
            continue;
        if (IsWord(end1) || (end2 && IsWord(end2)) || (end3 && IsWord(end3)))
            return;
        Expected("';'");
    }
}

AstPtr ScriptParser::ParseStatement()
{
    DepthGuard guard(*this);
    const Token &t = Peek();
    const SourcePos pos = t.pos;
    // An empty statement returns without consuming the ';', so the list loop takes it as the
    // separator; e.g. 'begin ; end' yields one Empty node.
    if (t.kind == TokenKind::Symbol && t.text == ";")
        return MakeAst(AstKind::Empty, pos);
    if (t.kind == TokenKind::Identifier) {
        const std::string &w = t.text;
        // A terminator here means an empty statement, as in 'if c then else x' or a ';' just
        // before end.
        if (w == "END" || w == "UNTIL" || w == "EXCEPT" || w == "FINALLY" || w == "ELSE")
            return MakeAst(AstKind::Empty, pos);
        if (w == "BEGIN")
            return ParseCompound();
        if (w == "IF") {
            Next();
            auto s = MakeAst(AstKind::If, pos);
            s->Add(ParseExpression());
            ExpectWord("THEN");
            s->Add(ParseStatement());
            if (AcceptWord("ELSE"))
                s->Add(ParseStatement());
            return s;
        }
        if (w == "WHILE") {
            Next();
            auto s = MakeAst(AstKind::While, pos);
            s->Add(ParseExpression());
            ExpectWord("DO");
            s->Add(ParseStatement());
            return s;
        }
        if (w == "REPEAT") {
            Next();
            auto body = MakeAst(AstKind::Compound, pos);
            ParseStatementList(*body, "UNTIL");
            ExpectWord("UNTIL");
            // Repeat stores the condition as child 0 and the body as child 1.
            auto s = MakeAst(AstKind::Repeat, pos);
            s->Add(ParseExpression());
            s->Add(std::move(body));
            return s;
        }
        if (w == "FOR") {
            Next();
            // For: text is the loop variable, flag marks downto, and the children are start, limit
            // and body.
            auto s = MakeAst(AstKind::For, pos);
            s->text = ExpectIdent(&s->text2);
            if (IsWord("IN"))
                Fail("'for ... in' loops are not supported");
            ExpectSym(":=");
            s->Add(ParseExpression());
            if (AcceptWord("DOWNTO"))
                s->flag = true;
            else
                ExpectWord("TO");
            s->Add(ParseExpression());
            ExpectWord("DO");
            s->Add(ParseStatement());
            return s;
        }
        if (w == "CASE") {
            Next();
            auto s = MakeAst(AstKind::Case, pos);
            s->Add(ParseExpression());
            ExpectWord("OF");
            // Each branch holds a SetCtor of labels, single values or Range nodes, then its
            // statement; the ';' after the last branch is optional.
            while (!IsWord("ELSE") && !IsWord("END")) {
                auto branch = MakeAst(AstKind::CaseBranch, Peek().pos);
                auto labels = MakeAst(AstKind::SetCtor, Peek().pos);
                do {
                    auto lo = ParseExpression();
                    if (AcceptSym("..")) {
                        auto r = MakeAst(AstKind::Range, lo->pos);
                        r->Add(std::move(lo));
                        r->Add(ParseExpression());
                        labels->Add(std::move(r));
                    } else {
                        labels->Add(std::move(lo));
                    }
                } while (AcceptSym(","));
                ExpectSym(":");
                branch->Add(std::move(labels));
                branch->Add(ParseStatement());
                s->Add(std::move(branch));
                if (!AcceptSym(";"))
                    break;
            }
            if (AcceptWord("ELSE")) {
                // The else part is a statement list rather than one statement, and flag marks it
                // so it can be told apart from a branch.
                auto other = MakeAst(AstKind::Compound, Peek().pos);
                other->flag = true;
                ParseStatementList(*other, "END");
                s->Add(std::move(other));
            }
            ExpectWord("END");
            return s;
        }
        if (w == "TRY") {
            Next();
            auto body = MakeAst(AstKind::Compound, pos);
            ParseStatementList(*body, "EXCEPT", "FINALLY");
            if (AcceptWord("FINALLY")) {
                // TryFinally children are the protected body, then the finally statements.
                auto s = MakeAst(AstKind::TryFinally, pos);
                auto fin = MakeAst(AstKind::Compound, Peek().pos);
                ParseStatementList(*fin, "END");
                ExpectWord("END");
                s->Add(std::move(body));
                s->Add(std::move(fin));
                return s;
            }
            ExpectWord("EXCEPT");
            auto s = MakeAst(AstKind::TryExcept, pos);
            s->Add(std::move(body));
            // With on handlers, each On node is a child after the body; without them the whole
            // except part is one catch-all compound. flag is set whenever the last child is such a
            // catch-all.
            if (IsWord("ON")) {
                while (IsWord("ON")) {
                    auto on = MakeAst(AstKind::On, Peek().pos);
                    Next();
                    std::string first = ExpectIdent();
                    // 'on E: EClass do' stores E in text and the class in text2; 'on EClass do'
                    // leaves text empty.
                    if (AcceptSym(":")) {
                        on->text = first;
                        on->text2 = ExpectIdent();
                    } else {
                        on->text2 = first;
                    }
                    ExpectWord("DO");
                    on->Add(ParseStatement());
                    s->Add(std::move(on));
                    if (!AcceptSym(";"))
                        break;
                }
                if (AcceptWord("ELSE")) {
                    auto other = MakeAst(AstKind::Compound, Peek().pos);
                    ParseStatementList(*other, "END");
                    s->flag = true;
                    s->Add(std::move(other));
                }
            } else {
                auto handler = MakeAst(AstKind::Compound, Peek().pos);
                ParseStatementList(*handler, "END");
                s->flag = true;
                s->Add(std::move(handler));
            }
            ExpectWord("END");
            return s;
        }
        if (w == "RAISE") {
            Next();
            auto s = MakeAst(AstKind::Raise, pos);
            // A bare raise is recognized by the next token being ';' or a word that ends a
            // statement list.
            if (!IsSym(";") && !IsWord("END") && !IsWord("ELSE") && !IsWord("UNTIL") &&
                !IsWord("EXCEPT") && !IsWord("FINALLY"))
                s->Add(ParseExpression());
            return s;
        }
        if (w == "WITH") {
            Next();
            auto s = MakeAst(AstKind::With, pos);
            do
                s->Add(ParseExpression());
            while (AcceptSym(","));
            ExpectWord("DO");
            s->Add(ParseStatement());
            return s;
        }
        if (w == "GOTO")
            Fail("Labels and goto are not supported");
        // Break, Continue and Exit are statements unless the next token is ':=', which leaves them
        // usable as variable names.
        if ((w == "BREAK" || w == "CONTINUE") && !IsSym(":=", 1)) {
            Next();
            return MakeAst(w == "BREAK" ? AstKind::Break : AstKind::Continue, pos);
        }
        if (w == "EXIT" && !IsSym(":=", 1)) {
            Next();
            auto s = MakeAst(AstKind::Exit, pos);
            // exit may take a parenthesized value, or empty parentheses.
            if (AcceptSym("(")) {
                if (!IsSym(")"))
                    s->Add(ParseExpression());
                ExpectSym(")");
            }
            return s;
        }
        if (w == "INHERITED")
            Fail("'inherited' is not supported in scripts");
    }
    // Anything else is an expression, which becomes the left side of an assignment when ':='
    // follows, or else stands alone as a statement, such as a call.
    auto target = ParseExpression();
    if (AcceptSym(":=")) {
        auto s = MakeAst(AstKind::Assign, pos);
        s->Add(std::move(target));
        s->Add(ParseExpression());
        return s;
    }
    auto s = MakeAst(AstKind::ExprStmt, pos);
    s->Add(std::move(target));
    return s;
}

// Returns 1 for the relational operators, including the words IN and IS, and 0 otherwise.
static int RelOp(const Token &t)
{
    if (t.kind == TokenKind::Symbol) {
        if (t.text == "=" || t.text == "<>" || t.text == "<" || t.text == ">" || t.text == "<=" ||
            t.text == ">=")
            return 1;
    } else if (t.kind == TokenKind::Identifier && (t.text == "IN" || t.text == "IS")) {
        return 1;
    }
    return 0;
}

AstPtr ScriptParser::ParseExpression()
{
    DepthGuard guard(*this);
    // Precedence, lowest first: relational, additive (+, -, or, xor), multiplicative (*, /, div,
    // mod, and, shl, shr), then factors; so 'a < b and c' parses as 'a < (b and c)'.
    auto left = ParseSimple();
    int added = 0;
    // Chains are left-associative: 'a = b = c' becomes Binary(Binary(a, b), c).
    while (RelOp(Peek())) {
        Deepen(added);
        auto b = MakeAst(AstKind::Binary, Peek().pos);
        b->text = Next().text;
        if (b->text == "IS")
            Fail("'is' is not supported in scripts");
        b->Add(std::move(left));
        b->Add(ParseSimple());
        left = std::move(b);
    }
    // Gives back the levels Deepen added for this chain once the whole chain is built.
    m_depth -= added;
    return left;
}

AstPtr ScriptParser::ParseSimple()
{
    DepthGuard guard(*this);
    AstPtr left = ParseTerm();
    int added = 0;
    for (;;) {
        const Token &t = Peek();
        const bool add = (t.kind == TokenKind::Symbol && (t.text == "+" || t.text == "-")) ||
                         (t.kind == TokenKind::Identifier && (t.text == "OR" || t.text == "XOR"));
        if (!add) {
            m_depth -= added;
            return left;
        }
        Deepen(added);
        auto b = MakeAst(AstKind::Binary, t.pos);
        b->text = Next().text;
        b->Add(std::move(left));
        b->Add(ParseTerm());
        left = std::move(b);
    }
}

AstPtr ScriptParser::ParseTerm()
{
    DepthGuard guard(*this);
    AstPtr left = ParseFactor();
    int added = 0;
    for (;;) {
        const Token &t = Peek();
        const bool mul = (t.kind == TokenKind::Symbol && (t.text == "*" || t.text == "/")) ||
                         (t.kind == TokenKind::Identifier &&
                          (t.text == "DIV" || t.text == "MOD" || t.text == "AND" ||
                           t.text == "SHL" || t.text == "SHR" || t.text == "AS"));
        if (!mul) {
            m_depth -= added;
            return left;
        }
        Deepen(added);
        if (t.text == "AS")
            Fail("'as' is not supported in scripts");
        auto b = MakeAst(AstKind::Binary, t.pos);
        b->text = Next().text;
        b->Add(std::move(left));
        b->Add(ParseFactor());
        left = std::move(b);
    }
}

AstPtr ScriptParser::ParseSetCtor()
{
    auto s = MakeAst(AstKind::SetCtor, Peek().pos);
    ExpectSym("[");
    if (!IsSym("]")) {
        do {
            auto lo = ParseExpression();
            if (AcceptSym("..")) {
                auto r = MakeAst(AstKind::Range, lo->pos);
                r->Add(std::move(lo));
                r->Add(ParseExpression());
                s->Add(std::move(r));
            } else {
                s->Add(std::move(lo));
            }
        } while (AcceptSym(","));
    }
    ExpectSym("]");
    return s;
}

AstPtr ScriptParser::ParseFactor()
{
    DepthGuard guard(*this);
    const Token &t = Peek();
    const SourcePos pos = t.pos;
    AstPtr e;
    switch (t.kind) {
    case TokenKind::Integer:
        e = MakeAst(AstKind::IntLit, pos);
        e->intValue = Next().intValue;
        break;
    case TokenKind::Float:
        e = MakeAst(AstKind::FloatLit, pos);
        e->floatValue = Next().floatValue;
        break;
    case TokenKind::String:
        e = MakeAst(AstKind::StrLit, pos);
        e->text = Next().text;
        break;
    case TokenKind::Symbol:
        if (t.text == "(") {
            Next();
            e = ParseExpression();
            ExpectSym(")");
        } else if (t.text == "[") {
            e = ParseSetCtor();
        } else if (t.text == "-" || t.text == "+") {
            e = MakeAst(AstKind::Unary, pos);
            e->text = Next().text;
            e->Add(ParseFactor());
            return e;
        } else if (t.text == "@" || t.text == "^") {
            Fail("Pointers are not supported in scripts");
        } else {
            Expected("Expression");
        }
        break;
    case TokenKind::Identifier:
        if (t.text == "NOT") {
            Next();
            e = MakeAst(AstKind::Unary, pos);
            e->text = "NOT";
            e->Add(ParseFactor());
            return e;
        }
        if (t.text == "NIL") {
            Next();
            e = MakeAst(AstKind::NilLit, pos);
            break;
        }
        if (t.text == "INHERITED")
            Fail("'inherited' is not supported in scripts");
        // STRING is let through so that it can appear as a name in expressions.
        if (IsReservedWord(t.text) && t.text != "STRING")
            Expected("Expression");
        e = MakeAst(AstKind::Name, pos);
        // text2 keeps the raw spelling and text the normalized one.
        e->text2 = t.raw;
        e->text = Next().text;
        break;
    default:
        Expected("Expression");
    }
    // Postfix: member access, indexing, calls.
    int added = 0;
    for (;;) {
        // Each member access, index or call wraps the tree one level deeper, so each is counted.
        if (IsSym(".") || IsSym("[") || IsSym("("))
            Deepen(added);
        if (IsSym(".")) {
            Next();
            auto m = MakeAst(AstKind::Member, Peek().pos);
            m->text = ExpectIdent(&m->text2);
            m->Add(std::move(e));
            e = std::move(m);
        } else if (IsSym("[")) {
            auto ix = MakeAst(AstKind::Index, Peek().pos);
            Next();
            // Index child 0 is the indexed value, then one child per index; a[i, j] gives three
            // children.
            ix->Add(std::move(e));
            do
                ix->Add(ParseExpression());
            while (AcceptSym(","));
            ExpectSym("]");
            e = std::move(ix);
        } else if (IsSym("(")) {
            auto call = MakeAst(AstKind::Call, Peek().pos);
            Next();
            call->Add(std::move(e));
            if (!IsSym(")")) {
                do {
                    // An argument starting with '[' is parsed by ParseSetCtor directly, as a bare
                    // set constructor.
                    if (IsSym("["))
                        call->Add(ParseSetCtor());
                    else
                        call->Add(ParseExpression());
                } while (AcceptSym(","));
            }
            ExpectSym(")");
            e = std::move(call);
        } else if (IsSym("^")) {
            Fail("Pointers are not supported in scripts");
        } else {
            // Undoes the levels counted by Deepen for this chain of postfixes.
            m_depth -= added;
            return e;
        }
    }
}

} // namespace vellum::core::script
