// Tokenizer of the script language: identifiers, numbers, strings with #nn codes, symbols,
// three comment forms and the include directive.
#include "core/script/script_lexer.h"

#include "engine/unicode.h"

#include <cerrno>
#include <cstdlib>

namespace vellum::core::script {

namespace {

// Caps how deep includes may nest. The main text scans at depth 0, so the check in Scan allows up
// to 16 nested include levels, and a directive met at depth 16 throws.
constexpr int kMaxIncludeDepth = 16;
// Caps how many files one lexer may include in all, at any depth. Sibling includes count as well,
// through m_includeCount, which Tokenize does not reset.
constexpr int kMaxIncludes = 256;

using engine::HexDigit;

// ASCII only. A UTF-8 byte outside a string or comment is neither an identifier character nor a
// listed symbol, so it ends in "Illegal character".
bool IsIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsIdentChar(char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
// ASCII-only upper-casing. Identifiers and directive names compare by this form, so "begin",
// "Begin" and "BEGIN" give the same token text.
std::string Upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

} // namespace

// The End token takes the position of the last token, and that token may come from an included
// file. An empty input gets file 0, row 1, column 1, so the parser always has a terminator that
// carries a place for errors.
std::vector<Token> ScriptLexer::Tokenize(const std::string &text)
{
    std::vector<Token> out;
    Scan(text, 0, 0, out);
    Token end;
    end.kind = TokenKind::End;
    end.pos = out.empty() ? SourcePos{0, 1, 1} : out.back().pos;
    out.push_back(end);
    return out;
}

// Walks one text once; row and col count within this text only. Tokens of an included file are
// scanned into the same out vector while the directive is handled, so they sit exactly where the
// directive stood.
void ScriptLexer::Scan(const std::string &text, int file, int depth, std::vector<Token> &out)
{
    std::size_t i = 0;
    int row = 1, col = 1;
    const std::size_t n = text.size();
    // Moves i forward by count bytes and never past n, keeping row and col in step. Columns count
    // bytes, so a multi-byte UTF-8 character moves col by more than one.
    auto advance = [&](std::size_t count) {
        for (std::size_t k = 0; k < count && i < n; ++k, ++i) {
            if (text[i] == '\n') {
                ++row;
                col = 1;
            } else {
                ++col;
            }
        }
    };
    auto here = [&] { return SourcePos{file, row, col}; };

    while (i < n) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            advance(1);
            continue;
        }
        // Stops before the newline so the whitespace branch consumes it and bumps row.
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n')
                advance(1);
            continue;
        }
        // Handles both the brace form and the (* *) form. They do not nest: the first closer of
        // the same form ends the comment, whatever opened inside it.
        if (c == '{' || (c == '(' && i + 1 < n && text[i + 1] == '*')) {
            const SourcePos start = here();
            const bool brace = c == '{';
            const std::size_t bodyStart = i + (brace ? 1 : 2);
            const std::size_t close =
                brace ? text.find('}', bodyStart) : text.find("*)", bodyStart);
            if (close == std::string::npos)
                throw CompileError("Unterminated comment", start);
            const std::string body = text.substr(bodyStart, close - bodyStart);
            // Advances through the whole comment rather than jumping i, so newlines inside it
            // still bump row for later positions.
            advance(close + (brace ? 1 : 2) - i);
            // A '$' right after the opener marks a directive in either comment form.
            if (!body.empty() && body[0] == '$') {
                // Compiler directives: {$I name} and {$INCLUDE name} include a file; others
                // are accepted and ignored.
                std::size_t p = 1;
                while (p < body.size() && IsIdentChar(body[p]))
                    ++p;
                // For "{$i 'lib.inc'}" the name is "I", and the rest " 'lib.inc'" is trimmed of
                // spaces and quotes at both ends to lib.inc.
                const std::string name = Upper(body.substr(1, p - 1));
                if (name == "I" || name == "INCLUDE") {
                    std::string fileName = body.substr(p);
                    while (!fileName.empty() &&
                           (fileName.front() == ' ' || fileName.front() == '\''))
                        fileName.erase(0, 1);
                    while (!fileName.empty() && (fileName.back() == ' ' || fileName.back() == '\''))
                        fileName.pop_back();
                    if (fileName.empty())
                        throw CompileError("Missing file name in include directive", start);
                    if (depth >= kMaxIncludeDepth)
                        throw CompileError("Includes nested too deeply: " + fileName, start);
                    // The counter rises before the handler is checked or called, so failed
                    // includes still count toward the limit.
                    if (++m_includeCount > kMaxIncludes)
                        throw CompileError("Too many included files", start);
                    if (!m_include)
                        throw CompileError("Cannot include file: " + fileName, start);
                    std::string included;
                    try {
                        // Any std::exception from the handler becomes a CompileError placed at the
                        // directive's opening brace.
                        included = m_include(fileName);
                    } catch (const std::exception &e) {
                        throw CompileError(
                            "Cannot include file: " + fileName + " (" + e.what() + ")", start);
                    }
                    m_files.push_back(fileName);
                    // The included file's index is its slot in m_files; with only the main name
                    // present beforehand, the first include gets index 1.
                    Scan(included, static_cast<int>(m_files.size()) - 1, depth + 1, out);
                }
            }
            continue;
        }
        Token t;
        t.pos = here();
        if (IsIdentStart(c)) {
            std::size_t j = i;
            while (j < n && IsIdentChar(text[j]))
                ++j;
            t.kind = TokenKind::Identifier;
            t.raw = text.substr(i, j - i);
            t.text = Upper(t.raw);
            advance(j - i);
            out.push_back(std::move(t));
            continue;
        }
        // A '$' opens a hex literal only when a hex digit follows it.
        if (IsDigit(c) || (c == '$' && i + 1 < n && HexDigit(text[i + 1]) >= 0)) {
            std::size_t j = i;
            if (c == '$') {
                ++j;
                std::uint64_t v = 0;
                while (j < n && HexDigit(text[j]) >= 0) {
                    // If the top four bits are already set, another digit would overflow 64 bits,
                    // so up to 16 significant hex digits are accepted; leading zeros don't count
                    // toward that. $FFFFFFFFFFFFFFFF casts to -1.
                    if (v >> 60)
                        throw CompileError("Integer constant too large", t.pos);
                    v = v * 16 + static_cast<unsigned>(HexDigit(text[j]));
                    ++j;
                }
                t.kind = TokenKind::Integer;
                t.intValue = static_cast<std::int64_t>(v);
            } else {
                while (j < n && IsDigit(text[j]))
                    ++j;
                bool isFloat = false;
                // A fraction needs a digit after the dot, so "1..5" lexes as 1, "..", 5 and range
                // syntax survives.
                if (j + 1 < n && text[j] == '.' && IsDigit(text[j + 1])) {
                    isFloat = true;
                    ++j;
                    while (j < n && IsDigit(text[j]))
                        ++j;
                }
                // The exponent is taken only when digits follow. "1e" leaves the e behind, which
                // becomes an identifier token.
                if (j < n && (text[j] == 'e' || text[j] == 'E')) {
                    std::size_t k = j + 1;
                    if (k < n && (text[k] == '+' || text[k] == '-'))
                        ++k;
                    if (k < n && IsDigit(text[k])) {
                        isFloat = true;
                        j = k;
                        while (j < n && IsDigit(text[j]))
                            ++j;
                    }
                }
                const std::string lit = text.substr(i, j - i);
                if (isFloat) {
                    t.kind = TokenKind::Float;
                    t.floatValue = std::strtod(lit.c_str(), nullptr);
                } else {
                    errno = 0;
                    const unsigned long long v = std::strtoull(lit.c_str(), nullptr, 10);
                    // A decimal integer above the Int64 maximum becomes a Float token instead of
                    // an error; 9223372036854775808 turns into about 9.223372e18.
                    if (errno == ERANGE || v > 9223372036854775807ULL) {
                        t.kind = TokenKind::Float;
                        t.floatValue = std::strtod(lit.c_str(), nullptr);
                    } else {
                        t.kind = TokenKind::Integer;
                        t.intValue = static_cast<std::int64_t>(v);
                    }
                }
            }
            t.text = text.substr(i, j - i);
            advance(j - i);
            out.push_back(std::move(t));
            continue;
        }
        // Quoted parts and # codes written next to each other join into one token, so 'a'#13#10'b'
        // is a single four-character string. A doubled quote inside yields one quote.
        if (c == '\'' || c == '#') {
            // A string: quoted pieces and #nn character codes written next to each other.
            t.kind = TokenKind::String;
            while (i < n && (text[i] == '\'' || text[i] == '#')) {
                if (text[i] == '\'') {
                    advance(1);
                    for (;;) {
                        if (i >= n || text[i] == '\n')
                            throw CompileError("Unterminated string", t.pos);
                        if (text[i] == '\'') {
                            if (i + 1 < n && text[i + 1] == '\'') {
                                t.text += '\'';
                                advance(2);
                                continue;
                            }
                            advance(1);
                            break;
                        }
                        t.text += text[i];
                        advance(1);
                    }
                } else {
                    advance(1);
                    std::uint32_t code = 0;
                    std::size_t j = i;
                    if (j < n && text[j] == '$') {
                        ++j;
                        // Accumulation stops once code reaches 0x10000, so long digit runs cannot
                        // overflow. The check below then rejects anything above 255; #$41 gives
                        // 65.
                        while (j < n && HexDigit(text[j]) >= 0 && code < 0x10000)
                            code = code * 16 + static_cast<unsigned>(HexDigit(text[j++]));
                        if (j == i + 1)
                            throw CompileError("Invalid character code", t.pos);
                    } else {
                        while (j < n && IsDigit(text[j]) && code < 0x10000)
                            code = code * 10 + static_cast<unsigned>(text[j++] - '0');
                        if (j == i)
                            throw CompileError("Invalid character code", t.pos);
                    }
                    if (code > 255)
                        throw CompileError("Character code out of range", t.pos);
                    // Codes 128 to 255 are stored as one raw byte, not as UTF-8.
                    t.text += static_cast<char>(code);
                    advance(j - i);
                }
            }
            out.push_back(std::move(t));
            continue;
        }
        // Two-character symbols are tried first so ":=" is not split into ':' and '='.
        static const char *const kTwo[] = {":=", "<=", ">=", "<>", ".."};
        t.kind = TokenKind::Symbol;
        bool two = false;
        for (const char *s : kTwo)
            if (i + 1 < n && text[i] == s[0] && text[i + 1] == s[1]) {
                t.text = s;
                two = true;
                break;
            }
        if (!two) {
            // Any other byte, such as '}' or '"', is rejected here.
            if (std::string("+-*/=<>()[].,;:^@").find(c) == std::string::npos)
                throw CompileError(std::string("Illegal character '") + c + "'", t.pos);
            t.text = std::string(1, c);
        }
        advance(t.text.size());
        out.push_back(std::move(t));
    }
}

} // namespace vellum::core::script
