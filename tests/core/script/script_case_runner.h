// Runs script programs for the tests: compiles, runs and collects what the editor would list.
#pragma once

#include "core/script/script_engine.h"

#include <string>
#include <vector>

namespace vellum::core::script::test {

// One line per ShowMessage text, then the compile error ("compile error: ...") or the run-time
// error line; includes are answered from the map (name -> text).
inline std::string RunScript(const std::string &text, ScriptDataset *source = nullptr,
                             ScriptDataset *target = nullptr,
                             std::vector<std::pair<std::string, std::string>> includes = {})
{
    ScriptEngine engine;
    std::string out;
    engine.SetShowMessage([&](const std::string &m) { out += m + "\n"; });
    engine.SetSourceDB(source);
    engine.SetTargetDB(target);
    engine.SetIncludeHandler([includes](const std::string &name) -> std::string {
        for (const auto &[n, t] : includes)
            if (n == name)
                return t;
        throw std::runtime_error("file not found");
    });
    if (!engine.Compile(text)) {
        for (const CompileMessage &m : engine.Messages())
            out += "compile error: " + ScriptEngine::FormatMessage(m) + "\n";
        return out;
    }
    if (engine.Execute() == RunResult::Error)
        out += engine.RuntimeErrorLine() + "\n";
    return out;
}

} // namespace vellum::core::script::test
