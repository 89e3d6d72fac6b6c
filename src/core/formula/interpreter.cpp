// The script scanner: procedure pre-scan, keyword recognition with delimiter sets, the
// THEN/DO search, statement segments, and the block stack with WHILE re-tests.
#include "core/formula/interpreter.h"

#include "core/formula/calcul.h"
#include "core/string_helpers.h"
#include "engine/unicode.h"

#include <cstring>

namespace vellum::core {

namespace {

enum KeywordId { kNone, kIf, kWhile, kExec, kElse, kBreak, kContinue, kExit, kBeep, kEnd };

// Upper-cases ASCII only: bytes outside a–z, including every byte of a multi-byte UTF-8 sequence,
// come back unchanged, so keywords and procedure names match only in ASCII letters.
char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Bytes 0 to 13, which takes in tab, line feed and carriage return but not bytes 14 to 31; these
// count as separators around keywords.
bool IsControl(char c)
{
    return static_cast<unsigned char>(c) <= 13;
}

// Every byte up to and including the space, a wider set than IsControl; used to skip the gap
// between a keyword or name and what follows.
bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

} // namespace

// Turns a byte index into the 1-based position used in error messages, measured with
// engine::Utf8Length over the bytes before it. An index past the end is clamped, so
// Position(Script.size()) - 1 is the whole script's length.
int TInterpreter::Position(std::size_t byteIndex) const
{
    if (byteIndex > Script.size())
        byteIndex = Script.size();
    return static_cast<int>(engine::Utf8Length(std::string_view(Script).substr(0, byteIndex))) + 1;
}

// Only the first failure is kept: once m_failed is set, later calls leave text and position alone,
// so the reported error is the one that stopped the scan even when callers go on and fail again.
void TInterpreter::FailAtPosition(std::string message, int position)
{
    if (m_failed)
        return;
    m_failed = true;
    m_errorText = std::move(message);
    m_errorPosition = position;
}

void TInterpreter::Fail(std::string message, std::size_t byteIndex)
{
    FailAtPosition(std::move(message), Position(byteIndex));
}

// Clears the last run's error, then runs PreScan and, only if that found no fault, Run. Errors
// with no place in the script (no Calcul, an escaping exception) are reported at position 0.
void TInterpreter::Execute()
{
    m_failed = false;
    m_errorText.clear();
    m_errorPosition = 0;
    if (!Calcul) {
        FailAtPosition("Error, CALCUL object is nil", 0);
        return;
    }
    try {
        PreScan();
        if (!m_failed)
            Run();
    } catch (const std::exception &e) {
        FailAtPosition(e.what(), 0);
    }
}

// First pass over the whole script. It records each "PROCEDURE name {" with the byte index of its
// brace in m_procedures, and checks that braces outside strings and comments balance; Run needs
// this table before any EXEC is reached.
void TInterpreter::PreScan()
{
    m_procedures.clear();
    const std::string &s = Script;
    const std::size_t n = s.size();
    bool dq = false, sq = false, comment = false;
    int depth = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (comment) {
            if (c == '*' && i + 1 < n && s[i + 1] == '/') {
                comment = false;
                ++i;
            }
            continue;
        }
        // Control bytes and semicolons are passed over before the quote tests, so they neither
        // open nor close a string.
        if (IsControl(c) || c == ';')
            continue;
        if (dq) {
            dq = c != '"';
            continue;
        }
        if (sq) {
            sq = c != '\'';
            continue;
        }
        if (c == '"') {
            dq = true;
        } else if (c == '\'') {
            sq = true;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            comment = true;
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // A closing brace with no opener stops the pre-scan at once, reported at that brace.
            if (--depth < 0) {
                Fail("Invalid syntax: count of angle brackets, from " + std::to_string(Position(i)),
                     i);
                return;
            }
        } else if (Upper(c) == 'P' && n - i >= 10) {
            std::string word = s.substr(i, 10);
            for (char &w : word)
                w = Upper(w);
            if (word != "PROCEDURE ")
                continue;
            std::size_t k = i + 10;
            while (k < n && IsBlank(s[k]))
                ++k;
            // The offending character is shown whole, read as one code point by NextCodePoint.
            // Scanning goes on; FailAtPosition drops any later fault.
            if (k >= n || !IsNameStart(s[k])) {
                std::string shown;
                if (k < n) {
                    std::size_t next = k;
                    engine::NextCodePoint(s, next);
                    shown = s.substr(k, next - k);
                }
                Fail("Invalid first character in procedure name (" + shown + ") from " +
                         std::to_string(Position(k)),
                     k);
                continue;
            }
            const std::size_t nameStart = k;
            while (k < n && IsNameChar(s[k]))
                ++k;
            // Names are upper-cased here and at EXEC, so calls match whatever the case. A name
            // defined twice is stored twice, and EXEC's lookup takes the first.
            std::string name = s.substr(nameStart, k - nameStart);
            for (char &w : name)
                w = Upper(w);
            while (k < n && IsBlank(s[k]))
                ++k;
            if (k >= n || s[k] != '{') {
                const int length = Position(n) - 1;
                FailAtPosition("Invalid procedure definitions from " + std::to_string(length),
                               length);
            }
            m_procedures.emplace_back(std::move(name), k);
        }
    }
    if (depth != 0) {
        const int length = Position(n) - 1;
        FailAtPosition("Invalid syntax: count of angle brackets, from " + std::to_string(length),
                       length);
    }
}

std::string TInterpreter::Segment(std::size_t from, std::size_t to) const
{
    const std::string &s = Script;
    std::string out;
    out.reserve(to - from);
    bool dq = false, sq = false;
    for (std::size_t i = from; i < to; ++i) {
        const char c = s[i];
        if (!dq && !sq && c == '/' && i + 1 < to && s[i + 1] == '*') {
            const std::size_t close = s.find("*/", i + 2);
            // Setting i to close + 1 lets the loop's ++i step past the closing "/".
            i = close == std::string::npos || close + 2 > to ? to : close + 1;
            out += ' ';
            continue;
        }
        if (c == '"' && !sq)
            dq = !dq;
        else if (c == '\'' && !dq)
            sq = !sq;
        out += c;
    }
    return std::string(Trim(out));
}

// Evaluates as one formula the plain statements gathered since the last keyword or brace. Leading
// blanks, ';' and '{' left from the previous step are cut off, and a segment holding nothing else
// succeeds without a call. Returns false after recording the error at errorAt.
bool TInterpreter::RunPending(std::size_t from, std::size_t to, std::size_t errorAt)
{
    if (to <= from)
        return true;
    std::string text = Segment(from, to);
    std::size_t skip = 0;
    while (skip < text.size() && (IsBlank(text[skip]) || text[skip] == ';' || text[skip] == '{'))
        ++skip;
    if (skip == text.size())
        return true;
    text.erase(0, skip);
    try {
        Calcul->Formula = text;
        Calcul->Evaluate();
    } catch (const std::exception &) {
        Fail("Invalid formula: " + text, errorAt);
        return false;
    }
    if (Calcul->Failed()) {
        Fail(Calcul->ErrorText() + "\r\n Formula: " + text, errorAt);
        return false;
    }
    return true;
}

// Evaluates the condition through the formula's logic function. Returns 1 when the text result is
// "1", 0 for any other text, and -1 after recording an error. withFormula adds the condition to
// Calcul's message; the re-test at a loop's closing brace leaves it out.
int TInterpreter::Test(const std::string &condition, std::size_t errorAt, bool withFormula)
{
    std::string result;
    try {
        Calcul->Formula = "logic(" + condition + ")";
        result = Calcul->Evaluate();
    } catch (const std::exception &) {
        Fail("Invalid formula: " + condition, errorAt);
        return -1;
    }
    if (Calcul->Failed()) {
        Fail(withFormula ? Calcul->ErrorText() + "\r\n Formula: " + condition : Calcul->ErrorText(),
             errorAt);
        return -1;
    }
    return result == "1" ? 1 : 0;
}

// Finds the THEN or DO that ends a condition. It must be outside strings and comments, with a
// control byte, space, ')' or ';' before it and a control byte, space, '{' or the end after it,
// and the next non-blank byte must be '{'. Sets `at` to the keyword's byte index.
bool TInterpreter::FindKeyword(const char *keyword, std::size_t from, std::size_t &at)
{
    const std::string &s = Script;
    const std::size_t n = s.size();
    const std::size_t len = std::strlen(keyword);
    bool dq = false, sq = false, comment = false;
    for (std::size_t j = from; j < n; ++j) {
        const char c = s[j];
        if (comment) {
            if (c == '*' && j + 1 < n && s[j + 1] == '/') {
                comment = false;
                ++j;
            }
            continue;
        }
        if (dq) {
            dq = c != '"';
            continue;
        }
        if (sq) {
            sq = c != '\'';
            continue;
        }
        if (c == '/' && j + 1 < n && s[j + 1] == '*') {
            comment = true;
            ++j;
            continue;
        }
        if (c == '"' || c == '\'') {
            (c == '"' ? dq : sq) = true;
            continue;
        }
        // A condition may not hold ';', '{' or '}' outside quotes. Meeting one before the keyword
        // is a syntax error, so the search never runs on into the following statements.
        if (c == ';' || c == '{' || c == '}') {
            Fail("Syntax error from " + std::to_string(Position(j)), j);
            return false;
        }
        if (j == 0 || n - j < len)
            continue;
        bool match = true;
        for (std::size_t k = 0; k < len && match; ++k)
            match = Upper(s[j + k]) == keyword[k];
        if (!match)
            continue;
        const char before = s[j - 1];
        if (!(IsControl(before) || before == ' ' || before == ')' || before == ';'))
            continue;
        if (j + len < n) {
            const char after = s[j + len];
            if (!(IsControl(after) || after == ' ' || after == '{'))
                continue;
        }
        std::size_t k = j + len;
        while (k < n && IsBlank(s[k]))
            ++k;
        // Finding the keyword without a "{" after it is an error at once, not a reason to look
        // further.
        if (k >= n || s[k] != '{') {
            Fail(std::string("Incorrect syntax: ") + keyword + " lack \"{\" form " +
                     std::to_string(Position(k)),
                 k);
            return false;
        }
        at = j;
        return true;
    }
    Fail(std::string("Incorrect syntax: lack \"") + keyword + "\" key word from " +
             std::to_string(Position(from)),
         from);
    return false;
}

// The keyword starting at i, or kNone. Keywords are found by their letters alone, also at
// the end of a longer word, and each needs its own kind of delimiter after it.
int TInterpreter::Keyword(std::size_t i) const
{
    const std::string &s = Script;
    const std::size_t n = s.size();
    auto word = [&](const char *w) {
        const std::size_t len = std::strlen(w);
        if (n - i < len)
            return false;
        for (std::size_t k = 0; k < len; ++k)
            if (Upper(s[i + k]) != w[k])
                return false;
        return true;
    };
    // The byte after a keyword: a control byte or space always counts, `extra` adds more, and
    // endOk says whether the script's end counts. The c != '\0' test keeps strchr from matching
    // the terminator of `extra`.
    auto delimiter = [&](std::size_t at, const char *extra, bool endOk) {
        if (at >= n)
            return endOk;
        const char c = s[at];
        return IsControl(c) || c == ' ' || (c != '\0' && std::strchr(extra, c) != nullptr);
    };
    switch (Upper(s[i])) {
    case 'I':
        // IF, WHILE and EXEC need exactly one space after them, not a tab or line break. Run
        // starts the condition or name right after that space.
        return word("IF") && i + 2 < n && s[i + 2] == ' ' ? kIf : kNone;
    case 'W':
        return word("WHILE") && i + 5 < n && s[i + 5] == ' ' ? kWhile : kNone;
    case 'E':
        if (word("EXEC"))
            return i + 4 < n && s[i + 4] == ' ' ? kExec : kNone;
        if (word("ELSE"))
            return delimiter(i + 4, "{", false) ? kElse : kNone;
        // "END." needs its dot and may be the last thing in the script. EXIT, BEEP, BREAK and
        // CONTINUE need a blank, ';', '{' or '}' after them, and the script's end does not count.
        if (word("END."))
            return delimiter(i + 4, ";", true) ? kEnd : kNone;
        if (word("EXIT"))
            return delimiter(i + 4, ";{}", false) ? kExit : kNone;
        return kNone;
    case 'B':
        if (i + 1 < n && Upper(s[i + 1]) == 'E')
            return word("BEEP") && delimiter(i + 4, ";{}", false) ? kBeep : kNone;
        return word("BREAK") && delimiter(i + 5, ";{}", false) ? kBreak : kNone;
    case 'C':
        return word("CONTINUE") && delimiter(i + 8, ";{}", false) ? kContinue : kNone;
    default:
        return kNone;
    }
}

// Refuses once the stack would exceed kMaxBlocks entries, base included. Slots above m_top are
// overwritten rather than removed, so a block popped at its closing brace stays readable at m_top
// + 1 until the next Push; ELSE relies on this.
bool TInterpreter::Push(const Block &block, std::size_t at)
{
    if (m_top + 1 >= kMaxBlocks) {
        Fail("Too many nested blocks from " + std::to_string(Position(at)), at);
        return false;
    }
    ++m_top;
    if (static_cast<std::size_t>(m_top) == m_blocks.size())
        m_blocks.push_back(block);
    else
        m_blocks[static_cast<std::size_t>(m_top)] = block;
    return true;
}

// Returns the nearest loop block (kind > 0) or call block (kind == -1) going down from the top, or
// -1 when there is none. Slot 0, the base block, is never returned.
int TInterpreter::FindBlock(bool whileBlock) const
{
    for (int b = m_top; b > 0; --b) {
        const int kind = m_blocks[static_cast<std::size_t>(b)].kind;
        if (whileBlock ? kind > 0 : kind == -1)
            return b;
    }
    return -1;
}

// m_rounds counts rounds across every loop of the run. When its low 16 bits are zero (every 65536
// rounds), KeepRunning, if set, may stop the script. A RoundLimit of zero or less means no limit.
bool TInterpreter::CountRound(std::size_t at)
{
    ++m_rounds;
    if ((m_rounds & 0xFFFF) == 0 && KeepRunning && !KeepRunning()) {
        Fail("Stopped by the user", at);
        return false;
    }
    if (RoundLimit <= 0 || m_rounds <= RoundLimit)
        return true;
    Fail("Overflow loop round limit of the script (set max. " + std::to_string(RoundLimit) + ")",
         at);
    return false;
}

// Second pass: walks Script byte by byte, gathering plain text that RunPending evaluates when a
// keyword or '}' is reached. Each block holds the depth at which it opened, `active` (0 when its
// text is skipped) and `kind` (0 for plain, IF or ELSE blocks, -1 for a call, above 0 for a loop).
// For loops and calls these fields carry a byte index plus one, so they stay nonzero.
void TInterpreter::Run()
{
    const std::string &s = Script;
    const std::size_t n = s.size();
    m_blocks.clear();
    m_blocks.reserve(20);
    m_blocks.push_back(Block{0, 1, 0, 0});
    m_top = 0;
    m_rounds = 0;
    int depth = 0;
    std::size_t pending = 0;
    bool dq = false, sq = false, comment = false;
    std::size_t i = 0;

    // The loop's condition: from its start to just before DO.
    auto loopCondition = [&](const Block &b) {
        // A loop keeps the condition's start in active - 1 and the index just after DO in kind -
        // 1, so DO begins at kind - 3. Example: for "WHILE x<3 DO {" at index 0, active is 7 and
        // kind is 13, so the condition is Segment(6, 10), "x<3".
        const auto start = static_cast<std::size_t>(b.active - 1);
        const auto doAt = static_cast<std::size_t>(b.kind - 1 - 2);
        return Segment(start, doAt);
    };
    // Ends the loop: its body is passed over up to its closing brace.
    auto endLoop = [&](Block &b) {
        b.active = 0;
        b.kind = 0;
    };

    while (i < n) {
        const char c = s[i];
        if (comment) {
            if (c == '*' && i + 1 < n && s[i + 1] == '/') {
                comment = false;
                ++i;
            }
            ++i;
            continue;
        }
        // Inside a quote only the same quote character ends it, so braces and keywords in string
        // literals are ignored.
        if (dq || sq) {
            if (c == (dq ? '"' : '\''))
                dq = sq = false;
            ++i;
            continue;
        }
        if (IsControl(c) || c == ' ' || c == ';') {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            comment = true;
            i += 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            (c == '"' ? dq : sq) = true;
            ++i;
            continue;
        }
        // An opening brace only raises the depth; its keyword already pushed the block with the
        // depth before the brace. Braces are counted in skipped text too, so closing braces still
        // pair up.
        if (c == '{') {
            ++depth;
            ++i;
            continue;
        }
        Block *top = &m_blocks[static_cast<std::size_t>(m_top)];
        if (c == '}') {
            // Statements before a closing brace run only in an active block; pending moves past
            // the brace either way.
            if (top->active && !RunPending(pending, i, pending))
                return;
            pending = i + 1;
            if (--depth < 0) {
                Fail("Incorrect syntax ?} from " + std::to_string(Position(i)), i);
                return;
            }
            // The outer block is never closed: a brace pair at the top is a plain block.
            if (depth == top->depth && m_top > 0) {
                // A plain block just pops. A call block pops and resumes just after the procedure
                // name in its EXEC. A loop re-tests its condition: false pops it, true counts a
                // round and jumps back to just after DO, whose '{' raises the depth again.
                if (top->kind == 0) {
                    --m_top;
                } else if (top->kind < 0) {
                    --m_top;
                    i = static_cast<std::size_t>(top->active - 1);
                    pending = i;
                    continue;
                } else {
                    const std::size_t afterDo = static_cast<std::size_t>(top->kind - 1);
                    const int result = Test(loopCondition(*top), afterDo, false);
                    if (result < 0)
                        return;
                    if (result == 0) {
                        --m_top;
                    } else {
                        if (!CountRound(static_cast<std::size_t>(top->active - 1)))
                            return;
                        // count is this loop's rounds, checked against WhileLimit; CountRound's
                        // total spans all loops.
                        if (++top->count > WhileLimit) {
                            Fail("Overflow WHILE count limit (set max. " +
                                     std::to_string(WhileLimit) + ")",
                                 static_cast<std::size_t>(top->active - 1));
                            return;
                        }
                        i = afterDo;
                        pending = i;
                        continue;
                    }
                }
            }
            ++i;
            continue;
        }
        // In a skipped block pending follows i, so none of its text is ever evaluated.
        if (!top->active) {
            ++i;
            pending = i;
            continue;
        }
        const int keyword = Keyword(i);
        if (keyword == kNone) {
            ++i;
            continue;
        }
        if (!RunPending(pending, i, i))
            return;
        switch (keyword) {
        case kIf: {
            const std::size_t from = i + 3;
            std::size_t at = 0;
            if (!FindKeyword("THEN", from, at))
                return;
            const std::string condition = Segment(from, at);
            // A condition that is empty after trimming, or is only ";", is an error.
            if (condition.empty() || condition == ";") {
                Fail("Incorrect syntax IF ... THEN from " + std::to_string(Position(i)), i);
                return;
            }
            const int result = Test(condition, at + 4, true);
            // The block's active flag is the test result, so a false IF skips its body until the
            // closing brace pops it.
            if (result < 0 || !Push(Block{depth, result, 0, 0}, i))
                return;
            i = at + 4;
            break;
        }
        // ELSE must come right after a '}' (blanks aside) and before a '{'. The IF block just
        // popped is still in slot m_top + 1; it must be plain, at this depth, with active 0 or 1.
        // It is pushed again with active flipped, so the ELSE body runs only when the IF body did
        // not.
        case kElse: {
            std::size_t before = i;
            while (before > 0 && IsBlank(s[before - 1]))
                --before;
            if (before == 0 || s[before - 1] != '}') {
                Fail("Incorrect syntax:  lack \"}\" before ELSE from " +
                         std::to_string(Position(i)),
                     i);
                return;
            }
            std::size_t after = i + 4;
            while (after < n && IsBlank(s[after]))
                ++after;
            if (after >= n || s[after] != '{') {
                Fail("Incorrect syntax: lack \"{\" after ELSE from " +
                         std::to_string(Position(after)),
                     after);
                return;
            }
            const auto slot = static_cast<std::size_t>(m_top + 1);
            if (slot >= m_blocks.size() || m_blocks[slot].kind != 0 ||
                m_blocks[slot].depth != depth ||
                (m_blocks[slot].active != 0 && m_blocks[slot].active != 1)) {
                Fail("Incorrect syntax ?ELSE from " + std::to_string(Position(i)), i);
                return;
            }
            ++m_top;
            m_blocks[slot].active = m_blocks[slot].active ? 0 : 1;
            i += 4;
            break;
        }
        case kWhile: {
            const std::size_t from = i + 6;
            // Pushed before DO is found, with active holding the condition start plus one; kind is
            // filled in once DO's place is known.
            if (!Push(Block{depth, static_cast<int>(from + 1), 0, 0}, i))
                return;
            Block &loop = m_blocks[static_cast<std::size_t>(m_top)];
            std::size_t at = 0;
            if (!FindKeyword("DO", from, at))
                return;
            const std::string condition = Segment(from, at);
            if (condition.empty() || condition == ";") {
                Fail("Incorrect syntax WHILE ?... DO from " + std::to_string(Position(i)), i);
                return;
            }
            loop.kind = static_cast<int>(at + 2 + 1);
            const int result = Test(condition, at + 2, true);
            if (result < 0)
                return;
            // A first false test ends the loop at once, so its body is skipped.
            if (result == 0)
                endLoop(loop);
            i = at + 2;
            break;
        }
        case kBreak: {
            // BREAK drops every block above the innermost loop and ends that loop; the scan then
            // skips to the loop's closing brace. With no loop open, BREAK does nothing.
            if (const int b = FindBlock(true); b > 0) {
                m_top = b;
                endLoop(m_blocks[static_cast<std::size_t>(b)]);
            }
            i += 5;
            break;
        }
        // CONTINUE re-tests the innermost loop at once. False ends it as BREAK does. True jumps
        // back after DO and resets depth to the loop's, since the braces in between are left
        // without being closed.
        case kContinue: {
            const int b = FindBlock(true);
            if (b <= 0) {
                i += 8;
                break;
            }
            m_top = b;
            Block &loop = m_blocks[static_cast<std::size_t>(b)];
            const std::size_t afterDo = static_cast<std::size_t>(loop.kind - 1);
            const int result = Test(loopCondition(loop), afterDo, true);
            if (result < 0)
                return;
            if (result == 0) {
                endLoop(loop);
                i += 8;
                break;
            }
            // Counted like a re-test at the end of the body, so that CONTINUE cannot loop
            // for ever.
            if (!CountRound(static_cast<std::size_t>(loop.active - 1)))
                return;
            if (++loop.count > WhileLimit) {
                Fail("Overflow WHILE count limit (set max. " + std::to_string(WhileLimit) + ")",
                     static_cast<std::size_t>(loop.active - 1));
                return;
            }
            depth = loop.depth;
            i = afterDo;
            break;
        }
        // Reads the name after blanks, finds its brace in the PreScan table and pushes a call
        // block whose active field holds k + 1, the index just after the name. Scanning then jumps
        // to the procedure's '{'; its matching '}' brings depth back to the call's depth and
        // returns.
        case kExec: {
            std::size_t k = i + 5;
            while (k < n && IsBlank(s[k]))
                ++k;
            const std::size_t nameStart = k;
            while (k < n && IsNameChar(s[k]))
                ++k;
            std::string name = s.substr(nameStart, k - nameStart);
            for (char &w : name)
                w = Upper(w);
            std::size_t body = std::string::npos;
            if (!name.empty() && IsNameStart(name.front())) {
                for (const auto &[procedure, brace] : m_procedures) {
                    if (procedure == name) {
                        body = brace;
                        break;
                    }
                }
            }
            if (body == std::string::npos) {
                Fail("Invalid EXEC procedure name from " + std::to_string(Position(k)), k);
                return;
            }
            if (!Push(Block{depth, static_cast<int>(k + 1), -1, 0}, i))
                return;
            i = body;
            break;
        }
        // EXIT leaves the innermost call, putting depth and the stack back as they were at the
        // EXEC and resuming after the name. Outside any call it ends the script.
        case kExit: {
            const int b = FindBlock(false);
            if (b <= 0)
                return;
            const Block &call = m_blocks[static_cast<std::size_t>(b)];
            depth = call.depth;
            m_top = b - 1;
            i = static_cast<std::size_t>(call.active - 1);
            break;
        }
        case kBeep:
            if (OnBeep)
                OnBeep();
            i += 4;
            break;
        // Run stops here, so text after END. runs only when EXEC jumps into it.
        case kEnd:
        default:
            return;
        }
        pending = i;
    }
}

} // namespace vellum::core
