// Recursive-descent parser of the script language into the syntax tree.
#pragma once

#include "core/script/script_ast.h"
#include "core/script/script_lexer.h"

#include <vector>

namespace vellum::core::script {

// Consumes a token vector by recursive descent and builds the syntax tree. The Peek/Accept/Expect
// helpers read tokens at m_pos. Fail and Expected end a parse by throwing. DepthGuard and m_depth
// count how deeply the parse functions are nested.
class ScriptParser {
public:
    // Only a reference to the tokens is kept, so the vector must outlive the parser.
    explicit ScriptParser(const std::vector<Token> &tokens) : m_tokens(tokens) {}
    // Throws CompileError at the first syntax error.
    AstPtr ParseProgram();

private:
    // ahead counts tokens past the current one: 0 is the token at m_pos and 1 the one after it.
    const Token &Peek(int ahead = 0) const;
    const Token &Next();
    bool IsSym(const char *s, int ahead = 0) const;
    bool IsWord(const char *w, int ahead = 0) const;
    bool AcceptSym(const char *s);
    bool AcceptWord(const char *w);
    void ExpectSym(const char *s);
    void ExpectWord(const char *w);
    std::string ExpectIdent(std::string *raw = nullptr);
    [[noreturn]] void Fail(const std::string &message) const;
    [[noreturn]] void Expected(const std::string &what) const;
    void Deepen(int &added);

    AstPtr ParseBlock(bool main);
    void ParseConsts(Ast &block);
    void ParseTypes(Ast &block);
    void ParseVars(Ast &block, bool allowInit);
    AstPtr ParseRoutine();
    AstPtr ParseType();
    AstPtr ParseStatement();
    AstPtr ParseCompound();
    // The list stops at whichever of up to three end words comes first; an unused end word is
    // passed as null.
    void ParseStatementList(Ast &into, const char *end1, const char *end2 = nullptr,
                            const char *end3 = nullptr);
    AstPtr ParseExpression();
    AstPtr ParseSimple();
    AstPtr ParseTerm();
    AstPtr ParseFactor();
    AstPtr ParseSetCtor();

    // The destructor lowers m_depth again, so the depth is restored even when a parse function
    // leaves by throwing.
    struct DepthGuard {
        explicit DepthGuard(ScriptParser &p);
        ~DepthGuard() { --m_p.m_depth; }
        ScriptParser &m_p;
    };

    const std::vector<Token> &m_tokens;
    // Index in m_tokens of the next token to read.
    std::size_t m_pos = 0;
    int m_depth = 0;
};

// True for the reserved words of the language (upper-case text).
bool IsReservedWord(const std::string &upper);

} // namespace vellum::core::script
