// The state of one run of a compiled script: global and local frames, call depth, the
// exceptions being handled, the stop flag and the debugger's stepping state.
#pragma once

#include "core/script/script_class.h"
#include "core/script/script_program.h"

#include <atomic>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vellum::core::script {

struct Frame {
    Value *slots = nullptr;
    Frame *parent = nullptr; // the frame of the routine this one is nested in
};

// What the host gives a run: message output, the pause loop and position reports.
struct RunHooks {
    std::function<void(const std::string &)> showMessage;
    std::function<void()> idle;
    std::function<void(const std::string &file, int row, int col)> linePosition;
};

enum class DebugCommand { None, Run, StepInto, StepOver, Pause };

class Runtime {
public:
    Runtime(const CompiledProgram &program, RunHooks hooks);

    const CompiledProgram &program;
    RunHooks hooks;
    std::vector<Value> globals;
    Frame globalFrame;
    Frame *frame = nullptr;
    int depth = 0;
    int maxDepth = 1000;
    // The native stack the run may use below the frame of Execute: deep recursion and deeply
    // nested code together end in a script error before the thread's stack runs out.
    const char *stackBase = nullptr;
    std::size_t stackLimit = 0;
    std::mt19937_64 random{5489u};

    // Set while anything must look at each statement: a stop request, breakpoints, stepping.
    std::atomic<bool> attention{false};
    std::atomic<bool> stopRequested{false};

    // Debugger.
    std::set<std::pair<int, int>> breakpoints; // (file index, row)
    DebugCommand command = DebugCommand::Run;
    bool paused = false;
    int stepDepth = 0;
    SourcePos lastPos;
    SourcePos pausePos;

    // Exceptions whose handlers are running, innermost last ("raise;" re-raises it).
    std::vector<std::shared_ptr<Object>> handling;

    void UpdateAttention();
    void OnStatement(const Stmt &stmt);
    void RequestStop();

    // A script exception of the named class at the node's place.
    ScriptException Error(const Node &node, const std::string &message,
                          const std::string &className = "Exception") const;
    ScriptException FromFailure(const Node &node, const RuntimeFailure &failure) const
    {
        return Error(node, failure.what(), failure.ClassName());
    }
    [[noreturn]] void Fail(const Node &node, const std::string &message,
                           const std::string &className = "Exception") const
    {
        throw Error(node, message, className);
    }
};

inline Flow Stmt::Run(Runtime &rt)
{
    if (rt.attention.load(std::memory_order_relaxed) && traced)
        rt.OnStatement(*this);
    try {
        return Exec(rt);
    } catch (const RuntimeFailure &f) {
        throw rt.FromFailure(*this, f);
    }
}

} // namespace vellum::core::script
