// The run's SourceDB and TargetDB are the walk's datasets; each script text is compiled once.
#include "core/impexp/pascal_row_runner.h"

#include "core/script/script_row_runner.h"

namespace vellum::core {

PascalRowRunner::PascalRowRunner() = default;
PascalRowRunner::~PascalRowRunner() = default;

void PascalRowRunner::Begin(engine::Dataset &source, engine::Dataset &destination)
{
    m_runner = std::make_unique<script::ScriptRowRunner>(&source, &destination);
    m_runner->Engine().SetShowMessage([this](const std::string &text) {
        if (OnShowMessage)
            OnShowMessage(text);
    });
    m_runner->Engine().SetLimits(Limits);
    // A reset from the tick ends the script without an error line.
    m_runner->Engine().SetTickCallback([this] {
        if (KeepRunning && !KeepRunning())
            m_runner->Reset();
    });
}

void PascalRowRunner::Run(const std::string &script)
{
    if (m_runner && !m_runner->Run(script))
        TakeMessages();
}

void PascalRowRunner::End()
{
    if (m_runner)
        TakeMessages();
    m_runner.reset();
}

void PascalRowRunner::TakeMessages()
{
    for (const std::string &line : m_runner->Messages())
        if (OnError)
            OnError(line);
    m_runner->ClearMessages();
}

} // namespace vellum::core
