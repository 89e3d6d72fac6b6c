// Trying a macro (formula script) or a plug-in function of an import/export project on the
// source's records, one at a time: the variables or arguments and the result as text.
#pragma once

#include "core/formula/calcul.h"
#include "core/formula/interpreter.h"

#include <string>

namespace vellum::engine {
class Dataset;
}

namespace vellum::core {

class FuncTester {
public:
    enum class Move { None, First, Prior, Next, Last };

    // The plug-in being tried, as the project's editor holds it.
    struct Plugin {
        std::string file;
        std::string function;
        std::string sourceField; // empty: the three-value argument
    };

    // Datasets may be null or closed: then every run only gives an empty text.
    FuncTester(engine::Dataset *source, engine::Dataset *destination);

    // Moves the source and runs the macro: the variables after the run ("s" + source field,
    // "d" + destination field, result), or "" when a dataset is missing. A failed script
    // leaves Failed(), ErrorText() and ErrorPosition() (1-based) set.
    std::string RunMacro(const std::string &script, Move move);
    // Moves the source and calls the function (loaded for this call only). Errors of loading,
    // of the function's name and of the field are thrown.
    std::string RunPlugin(const Plugin &plugin, Move move);

    bool Failed() const { return m_interpreter.Failed(); }
    const std::string &ErrorText() const { return m_interpreter.ErrorText(); }
    int ErrorPosition() const { return m_interpreter.ErrorPosition(); }

    // The variables offered to a macro for the current records, one "name=value" line each.
    static std::string MacroVariables(const engine::Dataset &source,
                                      const engine::Dataset &destination);

private:
    bool Ready() const;
    void MoveSource(Move move);

    engine::Dataset *m_source;
    engine::Dataset *m_dest;
    TCalcul m_calcul;
    TInterpreter m_interpreter;
};

} // namespace vellum::core
