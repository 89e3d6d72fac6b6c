// Splits script text into tokens; answers {$I file} includes through a callback.
#pragma once

#include "core/script/script_error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellum::core::script {

enum class TokenKind : std::uint8_t { End, Identifier, Integer, Float, String, Symbol };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // identifiers upper-cased; symbols as written; string contents
    std::string raw;  // identifiers as written
    std::int64_t intValue = 0;
    double floatValue = 0;
    SourcePos pos;
};

// A compiler message: severity, text and place.
struct CompileMessage {
    enum class Severity { Error, Warning, Hint } severity = Severity::Error;
    std::string text;
    std::string file;
    SourcePos pos;
};

class CompileError : public std::runtime_error {
public:
    CompileError(const std::string &message, SourcePos pos) : std::runtime_error(message), pos(pos)
    {
    }
    SourcePos pos;
};

// Returns the text of an included file, or throws (any std::exception) when it cannot be read.
using IncludeHandler = std::function<std::string(const std::string &fileName)>;

class ScriptLexer {
public:
    // files[0] is the main file's name; included files are appended as they are read.
    ScriptLexer(std::vector<std::string> &files, IncludeHandler include)
        : m_files(files), m_include(std::move(include))
    {
    }
    std::vector<Token> Tokenize(const std::string &text);

private:
    void Scan(const std::string &text, int file, int depth, std::vector<Token> &out);

    std::vector<std::string> &m_files;
    IncludeHandler m_include;
    int m_includeCount = 0;
};

} // namespace vellum::core::script
