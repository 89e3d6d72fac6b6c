// The script engine as hosts use it: compile a text, run it with SourceDB/TargetDB and a
// message callback, debug it (breakpoints, pause, step into/over, reset) and list the
// compiled code.
//
// Design: the compiler is lexer -> parser (syntax tree) -> binder (semantic pass) that builds
// a tree of executable nodes with every name resolved to a slot, a routine or a native member
// at compile time. A tree of typed nodes was chosen over a bytecode VM because the language
// leans on rich values (strings, records, variants, native objects) where a VM's dispatch
// would gain little, while typed fast paths (integer and float nodes evaluated without
// boxing) give the speed that loops need. Each node carries its source position, routine
// number and code position, which serve the error reports, the debugger and the listing.
#pragma once

#include "core/script/script_dataset.h"
#include "core/script/script_lexer.h"
#include "core/script/script_limits.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vellum::core::script {

struct CompiledProgram;
class Runtime;

struct RuntimeErrorInfo {
    std::string text;
    std::string className; // the script exception class, e.g. "EDivByZero"
    std::string file;
    int row = 0;
    int col = 0;
    int procIndex = 0;
    int codePos = 0;
};

// One variable as the debugger shows it at a pause.
struct VariableView {
    std::string scope; // "Local" (the paused routine's parameters and locals) or "Global"
    std::string name;
    std::string type;
    std::string value; // the value as text: strings quoted, records and arrays in brackets
};

enum class RunResult { Success, Error, Reset };
enum class EngineState { Idle, Running, Paused };

class ScriptEngine {
public:
    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine &) = delete;
    ScriptEngine &operator=(const ScriptEngine &) = delete;

    // Host side.
    void SetMainFileName(const std::string &name); // "Unnamed" when empty
    const std::string &MainFileName() const { return m_mainFile; }
    void SetIncludeHandler(IncludeHandler handler) { m_include = std::move(handler); }
    void SetShowMessage(std::function<void(const std::string &)> fn)
    {
        m_showMessage = std::move(fn);
    }
    // Called over and over while the script is paused; it runs the host's events and issues
    // Resume/StepInto/StepOver/Reset. Without it the engine never pauses.
    void SetIdleCallback(std::function<void()> fn) { m_idle = std::move(fn); }
    // Called when the run pauses at a line (breakpoint or step): file name, row, column.
    void SetLineCallback(std::function<void(const std::string &, int, int)> fn)
    {
        m_line = std::move(fn);
    }
    void SetSourceDB(ScriptDataset *dataset) { m_source = dataset; }
    void SetTargetDB(ScriptDataset *dataset) { m_target = dataset; }
    void SetFormCaption(const std::string &caption) { m_formCaption = caption; }
    void SetMaxCallDepth(int depth) { m_maxDepth = depth; }
    // What a run may use; a run past a limit ends with an error naming it.
    void SetLimits(const RunLimits &limits) { m_limits = limits; }
    const RunLimits &Limits() const { return m_limits; }
    // Called about every 65,536 statements while a script runs: the host handles its events
    // there (a Reset from it stops the run).
    void SetTickCallback(std::function<void()> fn) { m_tick = std::move(fn); }

    // Compiling. Messages carry severity, text and position; Compile returns success.
    bool Compile(const std::string &text);
    bool Compiled() const { return m_program != nullptr; }
    const std::vector<CompileMessage> &Messages() const { return m_messages; }
    static std::string FormatMessage(const CompileMessage &message);

    // Running. In step mode the run pauses before the first statement.
    RunResult Execute(bool stepMode = false);
    const RuntimeErrorInfo &LastError() const { return m_error; }
    // "Runtime Error: <text> at [<row>:<col>] bytecode pos:<proc>:<pos>"
    std::string RuntimeErrorLine() const;

    // Debugger.
    EngineState State() const;
    bool Running() const { return m_runtime.load() != nullptr; } // safe from any thread
    void SetBreakpoint(const std::string &file, int line, bool on = true);
    bool ToggleBreakpoint(const std::string &file, int line); // returns whether it is set now
    bool HasBreakpoint(const std::string &file, int line) const;
    void ClearBreakpoints();
    void Pause();
    void Resume();
    void StepInto();
    void StepOver();
    void Reset(); // stops a run (paused or running, from a callback or another thread)
    int PausedRow() const;
    // While paused: the paused routine's parameters and locals (none in the main program),
    // then the script's global variables (the host contract's variables included).
    std::vector<VariableView> Variables() const;

    // The listing of the compiled code: sections [TYPES], [VARS] and [PROCS].
    std::string Disassemble() const;

private:
    void SyncBreakpoints();

    std::string m_mainFile = "Unnamed";
    IncludeHandler m_include;
    std::function<void(const std::string &)> m_showMessage;
    std::function<void()> m_idle;
    std::function<void(const std::string &, int, int)> m_line;
    ScriptDataset *m_source = nullptr;
    ScriptDataset *m_target = nullptr;
    std::string m_formCaption = "Editor";
    int m_maxDepth = 1000;
    RunLimits m_limits;
    std::function<void()> m_tick;

    std::unique_ptr<CompiledProgram> m_program;
    std::vector<CompileMessage> m_messages;
    std::set<std::pair<std::string, int>> m_breakpoints; // (upper-case file name, row)
    std::atomic<Runtime *> m_runtime{nullptr};           // while a run is in progress
    RuntimeErrorInfo m_error;
};

} // namespace vellum::core::script
