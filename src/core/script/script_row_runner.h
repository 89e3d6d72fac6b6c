// Runs the scripts of conversion rows (kind 4) during an import/export walk: SourceDB and
// TargetDB are the walk's datasets, a script text is compiled once and run for each record,
// and errors go to the runner's message list while the walk goes on.
#pragma once

#include "core/script/engine_script_dataset.h"
#include "core/script/script_engine.h"

#include <memory>
#include <string>
#include <vector>

namespace vellum::engine {
class Dataset;
}

namespace vellum::core::script {

class ScriptRowRunner {
public:
    // Either dataset may be null (the script then sees nil).
    ScriptRowRunner(engine::Dataset *source, engine::Dataset *target);

    // Compiles the text when it differs from the last one, then runs it on the current
    // records. Returns false after a compile or run-time error (listed in Messages()).
    bool Run(const std::string &text);
    // Stops a running or paused script (the walk's stop command).
    void Reset() { m_engine.Reset(); }

    const std::vector<std::string> &Messages() const { return m_messages; }
    void ClearMessages() { m_messages.clear(); }
    // For ShowMessage, includes and the debugger hooks.
    ScriptEngine &Engine() { return m_engine; }

private:
    std::unique_ptr<EngineScriptDataset> m_source, m_target;
    ScriptEngine m_engine;
    std::string m_compiledText;
    bool m_compiledOk = false;
    bool m_hasCompiled = false;
    std::vector<std::string> m_messages;
};

} // namespace vellum::core::script
