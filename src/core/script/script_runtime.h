// The state of one run of a compiled script: global and local frames, call depth, the
// exceptions being handled, the stop flag and the debugger's stepping state.
#pragma once

#include "core/script/script_class.h"
#include "core/script/script_limits.h"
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

// What the host gives a run: message output, the pause loop, position reports, and a call
// now and then while the script runs (the host handles its events there; a stop request made
// from it ends the run).
struct RunHooks {
    std::function<void(const std::string &)> showMessage;
    std::function<void()> idle;
    std::function<void(const std::string &file, int row, int col)> linePosition;
    std::function<void()> tick;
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

    // Limits: statements are counted down in chunks; at the end of each chunk the limits are
    // checked and the host's tick runs.
    static constexpr std::int64_t kCheckEvery = 1 << 16;
    RunLimits limits;
    std::int64_t countdown = kCheckEvery;
    std::int64_t statements = 0;
    std::size_t startMemory = 0;
    SourcePos limitPos; // the statement at the last check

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
    int pauseProc = 0; // the routine of the statement where the run is paused

    // Exceptions whose handlers are running, innermost last ("raise;" re-raises it).
    std::vector<std::shared_ptr<Object>> handling;

    void UpdateAttention();
    void OnStatement(const Stmt &stmt);
    // The end of a chunk of statements: the limits and the host's tick.
    void OnChunk(const Stmt &stmt);
    // A string about to be made of this many bytes; fails past the limit.
    void CheckStringSize(const Node &node, std::size_t bytes);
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
    if (--rt.countdown <= 0)
        rt.OnChunk(*this);
    if (rt.attention.load(std::memory_order_relaxed) && traced)
        rt.OnStatement(*this);
    try {
        return Exec(rt);
    } catch (const RuntimeFailure &f) {
        throw rt.FromFailure(*this, f);
    }
}

} // namespace vellum::core::script
