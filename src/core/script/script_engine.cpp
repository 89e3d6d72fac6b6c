// The script engine facade: compile, run, debug, list.
#include "core/script/script_engine.h"

#include "core/script/script_binder.h"
#include "core/script/script_library.h"
#include "core/script/script_nodes.h"
#include "core/script/script_objects.h"
#include "core/script/script_parser.h"

#include <cstdio>
#include <new>
#include <sys/resource.h>

namespace vellum::core::script {

namespace {

// Upper-cases ASCII letters only; other bytes, including UTF-8 sequences, pass through unchanged.
std::string Upper(const std::string &s)
{
    std::string r = s;
    for (char &c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return r;
}

// Expands structured types for the [TYPES] listing, for example "record X: Integer; end" or "(Red,
// Green)". Any other kind falls back to TypeName.
std::string DescribeType(const TypeInfo *t)
{
    switch (t->kind) {
    case TypeKind::Record: {
        std::string s = "record";
        for (std::size_t i = 0; i < t->names.size(); ++i)
            s += " " + t->names[i] + ": " + TypeName(t->members[i]) + ";";
        return s + " end";
    }
    case TypeKind::Enum: {
        std::string s = "(";
        for (std::size_t i = 0; i < t->names.size(); ++i)
            s += (i ? ", " : "") + t->names[i];
        return s + ")";
    }
    case TypeKind::StaticArray:
        return "array[" + std::to_string(t->low) + ".." + std::to_string(t->high) + "] of " +
               TypeName(t->element);
    case TypeKind::DynArray:
        return "array of " + TypeName(t->element);
    case TypeKind::Set:
        return "set of " + TypeName(t->element);
    default:
        return TypeName(t);
    }
}

// Half of the thread's stack (at most 8 MiB counted), for the script's nested calls.
std::size_t NativeStackBudget()
{
    // Starts from 8 MiB and uses the soft stack limit only when it is finite and smaller; the
    // budget is half of that. For example, an 8 MiB or unlimited stack gives 4 MiB, and a 1 MiB
    // stack gives 512 KiB.
    std::size_t size = 8u << 20;
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < size)
        size = static_cast<std::size_t>(limit.rlim_cur);
    return size / 2;
}

// A value as the debugger shows it; nested values are cut short beyond a few levels.
std::string DescribeValue(const Value &src, int depth = 0)
{
    const Value &v = src.Deref();
    switch (v.kind) {
    case ValueKind::Unassigned:
        return "Unassigned";
    case ValueKind::Null:
        return "Null";
    case ValueKind::String:
        return "'" + v.s + "'";
    case ValueKind::Char:
        return "'" + std::string(1, static_cast<char>(v.i)) + "'";
    case ValueKind::Int:
    case ValueKind::Float:
    case ValueKind::Bool:
        return ToStr(v);
    case ValueKind::Object:
        return v.p ? "(" + v.AsObject()->Class()->name + ")" : "nil";
    case ValueKind::Record:
    case ValueKind::Array: {
        // Records and arrays are expanded up to depth 2; any deeper one is shown as "(...)".
        if (depth > 2)
            return "(...)";
        const std::vector<Value> *items = nullptr;
        if (v.kind == ValueKind::Record)
            items = &static_cast<const RecordData *>(v.p.get())->fields;
        else if (v.p)
            items = &static_cast<const ArrayData *>(v.p.get())->items;
        std::string out = "(";
        if (items)
            for (std::size_t i = 0; i < items->size() && i < 20; ++i)
                out += (i ? ", " : "") + DescribeValue((*items)[i], depth + 1);
        if (items && items->size() > 20)
            out += ", ...";
        return out + ")";
    }
    case ValueKind::Set:
        return "[set]";
    case ValueKind::Ref:
        break;
    }
    return {};
}

} // namespace

ScriptEngine::ScriptEngine() = default;
ScriptEngine::~ScriptEngine() = default;

void ScriptEngine::SetMainFileName(const std::string &name)
{
    // An empty name is replaced by "Unnamed" so that messages and breakpoints always have a file
    // key.
    m_mainFile = name.empty() ? "Unnamed" : name;
}

std::string ScriptEngine::FormatMessage(const CompileMessage &m)
{
    const char *severity =
        m.severity == CompileMessage::Severity::Error
            ? "Error"
            : (m.severity == CompileMessage::Severity::Warning ? "Warning" : "Hint");
    // Produces a line such as "[Error] Main(12:5): text".
    return std::string("[") + severity + "] " + m.file + "(" + std::to_string(m.pos.row) + ":" +
           std::to_string(m.pos.col) + "): " + m.text;
}

bool ScriptEngine::Compile(const std::string &text)
{
    // The program must not be replaced while the runtime is executing it.
    if (m_runtime)
        throw std::logic_error("Cannot compile while a script runs");
    // The previous program and messages are cleared first, so a failed compile leaves nothing to
    // Execute.
    m_program.reset();
    m_messages.clear();
    std::vector<std::string> files{m_mainFile};
    try {
        ScriptLexer lexer(files, m_include);
        const std::vector<Token> tokens = lexer.Tokenize(text);
        ScriptParser parser(tokens);
        const AstPtr ast = parser.ParseProgram();
        m_program = BindProgram(*ast, files);
        return true;
    } catch (const CompileError &e) {
        CompileMessage m;
        m.severity = CompileMessage::Severity::Error;
        m.text = e.what();
        m.pos = e.pos;
        // The error's file index is looked up in the list of file names, falling back to the main
        // file when the index is out of range.
        m.file = static_cast<std::size_t>(e.pos.file) < files.size()
                     ? files[static_cast<std::size_t>(e.pos.file)]
                     : m_mainFile;
        m_messages.push_back(std::move(m));
    } catch (const std::bad_alloc &) {
        CompileMessage m;
        m.text = "Out of memory";
        m.file = m_mainFile;
        m_messages.push_back(std::move(m));
    }
    return false;
}

RunResult ScriptEngine::Execute(bool stepMode)
{
    if (!m_program)
        throw std::logic_error("Nothing compiled to run");
    if (m_runtime)
        throw std::logic_error("A script is already running");
    m_error = RuntimeErrorInfo{};
    RunHooks hooks;
    hooks.showMessage = m_showMessage;
    hooks.idle = m_idle;
    hooks.linePosition = m_line;
    hooks.tick = m_tick;
    // The runtime lives on this stack frame, so m_runtime points at it only while Execute runs.
    Runtime rt(*m_program, hooks);
    rt.maxDepth = m_maxDepth;
    rt.limits = m_limits;
    // The address of this local marks the stack base, which the runtime measures its own stack
    // depth against within stackLimit.
    const char stackProbe = 0;
    rt.stackBase = &stackProbe;
    rt.stackLimit = NativeStackBudget();
    const ScriptLibrary &lib = ScriptLibrary::Instance();
    // Fills the predefined global slots: Self becomes a TForm carrying the form caption,
    // Application a TApplication titled "Vellum", and SourceDB and TargetDB the host datasets, or
    // nil when none is set.
    rt.globals[static_cast<std::size_t>(m_program->selfSlot)] =
        MakeNamedObject(lib.formClass, m_formCaption);
    rt.globals[static_cast<std::size_t>(m_program->applicationSlot)] =
        MakeNamedObject(lib.applicationClass, "Vellum");
    rt.globals[static_cast<std::size_t>(m_program->sourceSlot)] = MakeDatasetValue(m_source);
    rt.globals[static_cast<std::size_t>(m_program->targetSlot)] = MakeDatasetValue(m_target);
    // In step mode the run begins with StepInto instead of running freely.
    rt.command = stepMode ? DebugCommand::StepInto : DebugCommand::Run;
    m_runtime = &rt;
    // Resets m_runtime on every way out of Execute, including returns from the catch blocks and
    // exceptions that are not caught here.
    struct Clear {
        std::atomic<Runtime *> &rt;
        ~Clear() { rt = nullptr; }
    } clear{m_runtime};
    // Must follow the assignment to m_runtime, because SyncBreakpoints does nothing when no
    // runtime is set.
    SyncBreakpoints();
    auto fail = [&](const std::string &text, const std::string &cls, SourcePos pos, int proc,
                    int codePos) {
        m_error.text = text;
        m_error.className = cls;
        m_error.file = m_program->files[static_cast<std::size_t>(pos.file)];
        m_error.row = pos.row;
        m_error.col = pos.col;
        m_error.procIndex = proc;
        m_error.codePos = codePos;
        return RunResult::Error;
    };
    // Catch order matters: limit and halt signals are handled before ScriptException, and
    // RuntimeFailure before the generic std::exception. Only ScriptException carries a procedure
    // and code position; the other handlers report the runtime's last position with 0:0.
    try {
        m_program->procs[0]->body->Run(rt);
    } catch (const ScriptLimitExceeded &e) {
        return fail(e.what(), "EScriptLimit", rt.limitPos, 0, 0);
    } catch (const ScriptHalt &) {
        // A halt requested through Reset ends the run as Reset, not as an error.
        return RunResult::Reset;
    } catch (const ScriptException &e) {
        return fail(e.message, e.object ? e.object->Class()->name : "Exception", e.pos, e.procIndex,
                    e.codePos);
    } catch (const std::bad_alloc &) {
        return fail("Out of memory", "EOutOfMemory", rt.lastPos, 0, 0);
    } catch (const RuntimeFailure &e) {
        return fail(e.what(), e.ClassName(), rt.lastPos, 0, 0);
    } catch (const std::exception &e) {
        return fail(e.what(), "Exception", rt.lastPos, 0, 0);
    }
    return RunResult::Success;
}

std::string ScriptEngine::RuntimeErrorLine() const
{
    // Produces a line such as "Runtime Error: text at [3:7] bytecode pos:2:15".
    return "Runtime Error: " + m_error.text + " at [" + std::to_string(m_error.row) + ":" +
           std::to_string(m_error.col) + "] bytecode pos:" + std::to_string(m_error.procIndex) +
           ":" + std::to_string(m_error.codePos);
}

EngineState ScriptEngine::State() const
{
    if (!m_runtime)
        return EngineState::Idle;
    return m_runtime.load()->paused ? EngineState::Paused : EngineState::Running;
}

// Stored breakpoints are keyed by the upper-cased file name. Each one is mapped to every program
// file whose name matches without regard to case and entered as a file index and line pair.
// UpdateAttention then lets the runtime see the change.
void ScriptEngine::SyncBreakpoints()
{
    if (!m_runtime)
        return;
    m_runtime.load()->breakpoints.clear();
    const auto &files = m_program->files;
    for (const auto &[file, line] : m_breakpoints)
        for (std::size_t i = 0; i < files.size(); ++i)
            if (Upper(files[i]) == file)
                m_runtime.load()->breakpoints.insert({static_cast<int>(i), line});
    m_runtime.load()->UpdateAttention();
}

void ScriptEngine::SetBreakpoint(const std::string &file, int line, bool on)
{
    // An empty file name means the main file. The set survives between runs, and each change is
    // copied into a running script at once.
    const auto key = std::make_pair(Upper(file.empty() ? m_mainFile : file), line);
    if (on)
        m_breakpoints.insert(key);
    else
        m_breakpoints.erase(key);
    SyncBreakpoints();
}

bool ScriptEngine::ToggleBreakpoint(const std::string &file, int line)
{
    // Returns the new state: true when a breakpoint was added.
    const bool on = !HasBreakpoint(file, line);
    SetBreakpoint(file, line, on);
    return on;
}

bool ScriptEngine::HasBreakpoint(const std::string &file, int line) const
{
    return m_breakpoints.count({Upper(file.empty() ? m_mainFile : file), line}) > 0;
}

void ScriptEngine::ClearBreakpoints()
{
    m_breakpoints.clear();
    SyncBreakpoints();
}

void ScriptEngine::Pause()
{
    // Pausing an already paused script does nothing. Otherwise the command is set and
    // UpdateAttention is called, so the runtime notices the request.
    if (!m_runtime || m_runtime.load()->paused)
        return;
    m_runtime.load()->command = DebugCommand::Pause;
    m_runtime.load()->UpdateAttention();
}

void ScriptEngine::Resume()
{
    // Resume and the step commands only take effect while the script is paused.
    if (m_runtime && m_runtime.load()->paused)
        m_runtime.load()->command = DebugCommand::Run;
}

void ScriptEngine::StepInto()
{
    if (m_runtime && m_runtime.load()->paused)
        m_runtime.load()->command = DebugCommand::StepInto;
}

void ScriptEngine::StepOver()
{
    if (m_runtime && m_runtime.load()->paused)
        m_runtime.load()->command = DebugCommand::StepOver;
}

void ScriptEngine::Reset()
{
    // The pointer is loaded once, so the object that is tested is the same object that is told to
    // stop.
    if (Runtime *rt = m_runtime.load())
        rt->RequestStop();
}

int ScriptEngine::PausedRow() const
{
    return m_runtime && m_runtime.load()->paused ? m_runtime.load()->pausePos.row : 0;
}

std::vector<VariableView> ScriptEngine::Variables() const
{
    std::vector<VariableView> out;
    const Runtime *rt = m_runtime.load();
    if (!rt || !rt->paused)
        return out;
    auto typeText = [](const TypeInfo *t) { return t ? TypeName(t) : std::string(); };
    const auto &procs = m_program->procs;
    // Locals are listed only when the pause happened inside a procedure other than the main
    // program (index 0) and a frame of its own is active.
    if (rt->pauseProc > 0 && static_cast<std::size_t>(rt->pauseProc) < procs.size() && rt->frame &&
        rt->frame != &rt->globalFrame) {
        const ProcInfo &p = *procs[static_cast<std::size_t>(rt->pauseProc)];
        for (std::size_t k = 0; k < p.slotTypes.size() && k < p.slotNames.size(); ++k) {
            const TypeInfo *t = p.slotTypes[k];
            // Slots without a type, of void type or without a name are left out of the view.
            if (!t || t->kind == TypeKind::Void || p.slotNames[k].empty())
                continue;
            out.push_back(
                {"Local", p.slotNames[k], typeText(t), DescribeValue(rt->frame->slots[k])});
        }
    }
    for (std::size_t i = 0; i < m_program->globalNames.size() && i < rt->globals.size(); ++i) {
        const TypeInfo *t = m_program->globalTypes[i];
        // Entries named "with" are skipped, here and in Disassemble.
        if (!t || t->kind == TypeKind::Void || m_program->globalNames[i] == "with")
            continue;
        out.push_back(
            {"Global", m_program->globalNames[i], typeText(t), DescribeValue(rt->globals[i])});
    }
    return out;
}

std::string ScriptEngine::Disassemble() const
{
    if (!m_program)
        return {};
    std::string out = "[TYPES]\n";
    for (const auto &[name, type] : m_program->declaredTypes)
        out += name + " = " + DescribeType(type) + "\n";
    out += "[VARS]\n";
    for (std::size_t i = 0; i < m_program->globalNames.size(); ++i) {
        const TypeInfo *t = m_program->globalTypes[i];
        if (m_program->globalNames[i] == "with")
            continue;
        out += std::to_string(i) + ": " + m_program->globalNames[i] + ": " +
               (t && t->kind != TypeKind::Void ? TypeName(t) : std::string("(hidden)")) + "\n";
    }
    out += "[PROCS]\n";
    char buf[64];
    for (const auto &p : m_program->procs) {
        std::string head = std::to_string(p->index) + ": ";
        if (p->index == 0) {
            head += "program " + p->name;
        } else {
            head += std::string(p->isFunction ? "function " : "procedure ") + p->name + "(";
            for (std::size_t i = 0; i < p->params.size(); ++i) {
                const ProcParam &q = p->params[i];
                head += (i ? "; " : "");
                if (q.mode == ParamMode::Var)
                    head += "var ";
                else if (q.mode == ParamMode::Const)
                    head += "const ";
                else if (q.mode == ParamMode::Out)
                    head += "out ";
                head += q.name + ": " + TypeName(q.type);
            }
            head += ")";
            if (p->isFunction)
                head += ": " + TypeName(p->result);
            // Reports the number of locals as the procedure's slot count less one and less its
            // parameters.
            head += " locals " + std::to_string(p->slotTypes.size() - 1 - p->params.size());
        }
        out += head + "\n";
        for (const Node *n : *p->code) {
            // Slots emptied during binding are skipped and leave gaps in the code positions.
            if (!n)
                continue; // replaced while binding
            // Prefix such as "  0007 [3:5] ": a zero-padded code position, then the source row and
            // column.
            std::snprintf(buf, sizeof buf, "  %04d [%d:%d] ", n->codePos, n->pos.row, n->pos.col);
            out += buf;
            out += n->Kind();
            if (!n->info.empty())
                out += " " + n->info;
            out += "\n";
        }
    }
    return out;
}

} // namespace vellum::core::script
