// Positions and the exceptions of the script compiler and runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace vellum::core::script {

// A place in the script's text: file index (0 is the main text, then include files), row and
// column from 1.
struct SourcePos {
    int file = 0;
    int row = 0;
    int col = 0;
};

// Raised by conversions and library routines; the node that called them adds its position.
// className is the script exception class ("EConvertError", "EDivByZero"...).
class RuntimeFailure : public std::runtime_error {
public:
    explicit RuntimeFailure(const std::string &message, std::string className = "Exception")
        : std::runtime_error(message), m_className(std::move(className))
    {
    }
    const std::string &ClassName() const { return m_className; }

private:
    std::string m_className;
};

class Object;

// An exception travelling through the script: raised by "raise" or made from a run-time
// failure. Scripts catch it with try/except.
class ScriptException : public std::exception {
public:
    ScriptException(std::shared_ptr<Object> object, std::string message, SourcePos pos,
                    int procIndex, int codePos)
        : object(std::move(object)), message(std::move(message)), pos(pos), procIndex(procIndex),
          codePos(codePos)
    {
    }
    const char *what() const noexcept override { return message.c_str(); }

    std::shared_ptr<Object> object;
    std::string message;
    SourcePos pos;
    int procIndex;
    int codePos;
};

// Unwinds a run that was reset; scripts cannot catch it.
class ScriptHalt : public std::exception {
public:
    const char *what() const noexcept override { return "Script reset"; }
};

// A run went past one of its limits (statements, memory). Like a reset it passes every
// try/except of the script, so that a script cannot catch it and go on; the run ends with
// this error.
class ScriptLimitExceeded : public ScriptHalt {
public:
    explicit ScriptLimitExceeded(std::string message) : m_message(std::move(message)) {}
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

} // namespace vellum::core::script
