// Runs the scripts of kind 4 conversion rows with the Pascal-like script engine.
#pragma once

#include "core/impexp/imp_exp_run.h"

#include <functional>
#include <memory>
#include <string>

namespace vellum::core {

namespace script {
class ScriptRowRunner;
}

class PascalRowRunner : public ScriptRowRunner {
public:
    PascalRowRunner();
    ~PascalRowRunner() override;

    // Compile and run-time error lines of the scripts, as the editor lists them.
    std::function<void(const std::string &)> OnError;
    // Texts of the scripts' ShowMessage calls.
    std::function<void(const std::string &)> OnShowMessage;

    void Begin(engine::Dataset &source, engine::Dataset &destination) override;
    void Run(const std::string &script) override;
    void End() override;

private:
    void TakeMessages();

    std::unique_ptr<script::ScriptRowRunner> m_runner;
};

} // namespace vellum::core
