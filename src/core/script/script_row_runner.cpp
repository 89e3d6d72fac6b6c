// The runner of conversion-row scripts.
#include "core/script/script_row_runner.h"

namespace vellum::core::script {

// A null dataset gets no wrapper, so the engine is handed a null pointer for that side.
ScriptRowRunner::ScriptRowRunner(engine::Dataset *source, engine::Dataset *target)
{
    if (source)
        m_source = std::make_unique<EngineScriptDataset>(*source);
    if (target)
        m_target = std::make_unique<EngineScriptDataset>(*target);
    m_engine.SetSourceDB(m_source.get());
    m_engine.SetTargetDB(m_target.get());
}

bool ScriptRowRunner::Run(const std::string &text)
{
    // The text is compiled only on the first call or when it changes. Compile messages are
    // appended once, so a text that failed stays failed on later calls without adding its messages
    // again.
    if (!m_hasCompiled || text != m_compiledText) {
        m_compiledText = text;
        m_hasCompiled = true;
        m_compiledOk = m_engine.Compile(text);
        for (const CompileMessage &m : m_engine.Messages())
            m_messages.push_back(ScriptEngine::FormatMessage(m));
    }
    if (!m_compiledOk)
        return false;
    switch (m_engine.Execute()) {
    case RunResult::Success:
        return true;
    case RunResult::Error:
        m_messages.push_back(m_engine.RuntimeErrorLine());
        return false;
    // Any result other than Success or Error also returns false, but adds no message.
    default:
        return false;
    }
}

} // namespace vellum::core::script
