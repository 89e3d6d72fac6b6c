// One run of a compiled script: calls, exceptions and the debugger's pause loop.
#include "core/script/script_runtime.h"

#include "core/script/script_library.h"
#include "core/script/script_nodes.h"
#include "engine/error.h"

#include <cstdio>
#include <unistd.h>

namespace vellum::core::script {

Runtime::Runtime(const CompiledProgram &program, RunHooks hooks)
    : program(program), hooks(std::move(hooks))
{
    // Reserving first lets every push_back run without reallocating. globalFrame.slots points into
    // this vector, so the vector must not grow after the frame is set up.
    globals.reserve(program.globalTypes.size());
    for (const TypeInfo *t : program.globalTypes)
        globals.push_back(DefaultValue(t));
    globalFrame.slots = globals.data();
    frame = &globalFrame;
}

void Runtime::UpdateAttention()
{
    // The flag is raised whenever statements need per-line checks: a stop request, any breakpoint,
    // or a debug command other than Run.
    attention.store(stopRequested.load() || !breakpoints.empty() || command != DebugCommand::Run,
                    std::memory_order_relaxed);
}

namespace {
// The resident size of the process (Linux: /proc/self/statm); 0 when unknown.
std::size_t ResidentBytes()
{
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr)
        return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    // The second field is the count of resident pages, so bytes are pages times page size; for
    // example, 5000 pages of 4096 bytes give 20480000.
    return read == 2 ? static_cast<std::size_t>(resident) *
                           static_cast<std::size_t>(sysconf(_SC_PAGESIZE))
                     : 0;
}
} // namespace

void Runtime::OnChunk(const Stmt &stmt)
{
    limitPos = stmt.pos; // where a limit error is reported
    // Statements are counted in chunks. The ones run since the last chunk (kCheckEvery minus what
    // is left of the countdown) are added before the countdown is refilled.
    statements += kCheckEvery - countdown;
    countdown = kCheckEvery;
    if (limits.maxStatements > 0 && statements > limits.maxStatements)
        throw ScriptLimitExceeded("The script ran more than " +
                                  std::to_string(limits.maxStatements) +
                                  " statements (the statement limit of a run)");
    if (limits.maxMemoryBytes > 0) {
        const std::size_t now = ResidentBytes();
        // The first reading becomes the baseline, so only growth beyond the size at that first
        // check counts toward the limit. The message shows megabytes by shifting right by 20; for
        // example, 268435456 bytes show as 256.
        if (startMemory == 0)
            startMemory = now;
        else if (now > startMemory && now - startMemory > limits.maxMemoryBytes)
            throw ScriptLimitExceeded("The script used more than " +
                                      std::to_string(limits.maxMemoryBytes >> 20) +
                                      " MB of memory (the memory limit of a run)");
    }
    if (hooks.tick)
        hooks.tick();
    if (stopRequested.load())
        throw ScriptHalt();
}

void Runtime::CheckStringSize(const Node &node, std::size_t bytes)
{
    // A limit of 0 turns the check off.
    if (limits.maxStringBytes == 0 || bytes <= limits.maxStringBytes)
        return;
    limitPos = node.pos;
    throw ScriptLimitExceeded("A string of " + std::to_string(bytes) +
                              " bytes is longer than the limit of " +
                              std::to_string(limits.maxStringBytes) + " bytes");
}

void Runtime::RequestStop()
{
    stopRequested.store(true);
    // Raising attention as well makes the per-statement path run, so the stop is seen at the next
    // statement.
    attention.store(true);
}

void Runtime::OnStatement(const Stmt &stmt)
{
    if (stopRequested.load(std::memory_order_relaxed))
        throw ScriptHalt();
    // The debugger stops only at the first statement of a new source line, that is, when the row
    // or the file changes. Later statements on the same line return here.
    const bool newLine = stmt.pos.row != lastPos.row || stmt.pos.file != lastPos.file;
    lastPos = stmt.pos;
    if (!newLine)
        return;
    bool pause = false;
    switch (command) {
    case DebugCommand::StepInto:
    case DebugCommand::Pause:
        pause = true;
        break;
    case DebugCommand::StepOver:
        // Step-over pauses only when the call depth is back at or above the level where stepping
        // began, so lines inside routines called from there run through.
        pause = depth <= stepDepth;
        break;
    default:
        break;
    }
    if (!pause && breakpoints.count({stmt.pos.file, stmt.pos.row}))
        pause = true;
    // Without an idle hook nothing can resume a pause, so the script runs on.
    if (!pause || !hooks.idle)
        return;
    paused = true;
    pausePos = stmt.pos;
    pauseProc = stmt.proc;
    // Clearing the command lets the loop below wait until the host sets a new command or asks to
    // stop.
    command = DebugCommand::None;
    if (hooks.linePosition)
        hooks.linePosition(program.files[static_cast<std::size_t>(stmt.pos.file)], stmt.pos.row,
                           stmt.pos.col);
    while (command == DebugCommand::None && !stopRequested.load())
        hooks.idle();
    paused = false;
    if (stopRequested.load())
        throw ScriptHalt();
    // The depth is recorded for the next step-over. The attention flag is recomputed because the
    // command has changed.
    stepDepth = depth;
    UpdateAttention();
}

ScriptException Runtime::Error(const Node &node, const std::string &message,
                               const std::string &className) const
{
    const ScriptLibrary &lib = ScriptLibrary::Instance();
    std::string upper;
    // Class names are looked up in ASCII upper case. An unknown class, or one not derived from the
    // exception class, falls back to the base exception class.
    for (char c : className)
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    const ClassInfo *cls = lib.FindClass(upper);
    if (!cls || !cls->InheritsFrom(lib.exceptionClass))
        cls = lib.exceptionClass;
    return ScriptException(std::make_shared<ExceptionObject>(cls, message), message, node.pos,
                           node.proc, node.codePos);
}

Value CallExpr::Eval(Runtime &rt)
{
    const ProcInfo &p = *target;
    const char probe = 0;
    // Two limits are checked: the nesting count, and the byte distance between stackBase and a
    // local variable of this call, compared with stackLimit.
    if (rt.depth >= rt.maxDepth ||
        (rt.stackBase && static_cast<std::size_t>(rt.stackBase - &probe) > rt.stackLimit))
        rt.Fail(*this, "Stack overflow (" + std::to_string(rt.depth) + " nested calls)",
                "EStackOverflow");
    // Slot 0 holds a function's result, slots 1 to n hold the parameters, and any later slots hold
    // locals. Arguments are evaluated while the caller's frame is still current.
    std::vector<Value> slots(p.slotTypes.size());
    for (std::size_t i = 0; i < p.params.size(); ++i) {
        const ProcParam &param = p.params[i];
        Value &slot = slots[i + 1];
        if (param.mode == ParamMode::Var || param.mode == ParamMode::Out) {
            std::shared_ptr<Compound> keep;
            // Var and Out parameters get a reference to the argument's storage. keep holds the
            // compound that owns that storage, so the reference stays valid during the call.
            Value *r = args[i]->Ref(rt, &keep);
            if (!r)
                rt.Fail(*this, "Variable required for parameter " + param.name);
            slot = Value::MakeRef(r, std::move(keep));
        } else {
            slot = ConvertTo(args[i]->Eval(rt), param.type);
        }
    }
    for (std::size_t k = 0; k < slots.size(); ++k)
        if ((k == 0 || k > p.params.size()) && p.slotTypes[k])
            slots[k] = DefaultValue(p.slotTypes[k]);
    Frame *parent = rt.frame;
    // hops follows parent links up to the frame of the enclosing routine, which the callee uses
    // for outer variables.
    for (int h = hops; h > 0; --h)
        parent = parent->parent;
    Frame f{slots.data(), parent};
    Frame *saved = rt.frame;
    rt.frame = &f;
    ++rt.depth;
    struct Restore {
        Runtime &rt;
        Frame *saved;
        // The frame and the depth are restored on every exit, including exceptions thrown by the
        // body.
        ~Restore()
        {
            rt.frame = saved;
            --rt.depth;
        }
    } restore{rt, saved};
    p.body->Run(rt);
    return p.isFunction ? std::move(slots[0]) : Value();
}

// Errors of the data engine become database (or conversion) exceptions of the script.
static std::string ExceptionClassOf(const std::exception &e)
{
    if (auto *err = dynamic_cast<const engine::Error *>(&e))
        return err->code() == engine::kErrConversion ? "EConvertError" : "EDatabaseError";
    return "Exception";
}

static Object *SelfObject(Runtime &rt, const Node &node, const Value &v, const std::string &member)
{
    // Deref lets a reference (such as a var parameter) that holds an object be used as the
    // receiver.
    const Value &o = v.Deref();
    if (o.kind != ValueKind::Object || !o.p)
        rt.Fail(node, "Access violation: '" + member + "' of a nil object", "EAccessViolation");
    return o.AsObject();
}

Value NativeCallExpr::Eval(Runtime &rt)
{
    std::vector<Value> a;
    a.reserve(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Arguments beyond the declared parameter specs, or with no type, are passed as evaluated,
        // without conversion.
        const ParamSpec *param = i < params.size() ? &params[i] : nullptr;
        if (param && param->byRef) {
            std::shared_ptr<Compound> keep;
            Value *r = args[i]->Ref(rt, &keep);
            if (!r)
                rt.Fail(*this, "Variable required");
            a.push_back(Value::MakeRef(r, std::move(keep)));
        } else if (param && param->type) {
            try {
                a.push_back(ConvertTo(args[i]->Eval(rt), param->type));
            } catch (const RuntimeFailure &f) {
                // A conversion failure is reported at the argument's own position rather than at
                // the call.
                throw rt.FromFailure(*args[i], f);
            }
        } else {
            a.push_back(args[i]->Eval(rt));
        }
    }
    Value selfValue;
    Object *o = nullptr;
    if (self) {
        selfValue = self->Eval(rt);
        o = SelfObject(rt, *this, selfValue, memberName);
    }
    try {
        Value r = fn(rt, o, a);
        // The result is converted to the declared type unless that type is void or variant, or the
        // value is an object.
        if (type && type->kind != TypeKind::Void && type->kind != TypeKind::Variant &&
            r.kind != ValueKind::Object)
            return ConvertTo(r, type);
        return r;
    } catch (const RuntimeFailure &f) {
        throw rt.FromFailure(*this, f);
    } catch (const ScriptException &) {
        throw;
    } catch (const ScriptHalt &) {
        throw;
    } catch (const std::exception &e) {
        throw rt.Error(*this, e.what(), ExceptionClassOf(e));
    }
}

Flow PropAssignStmt::Exec(Runtime &rt)
{
    // The assigned value is evaluated first, then the index arguments, and the receiver last.
    Value v = ConvertTo(value->Eval(rt), propType);
    std::vector<Value> a;
    for (auto &arg : args)
        a.push_back(arg->Eval(rt));
    const Value selfValue = self->Eval(rt);
    Object *o = SelfObject(rt, *this, selfValue, memberName);
    try {
        setter(rt, o, a, v);
    } catch (const RuntimeFailure &f) {
        throw rt.FromFailure(*this, f);
    } catch (const ScriptException &) {
        throw;
    } catch (const ScriptHalt &) {
        throw;
    } catch (const std::exception &e) {
        throw rt.Error(*this, e.what(), ExceptionClassOf(e));
    }
    return Flow::Normal;
}

Flow TryExceptStmt::Exec(Runtime &rt)
{
    try {
        return body->Run(rt);
    } catch (const ScriptException &e) {
        const ClassInfo *cls = e.object ? e.object->Class() : nullptr;
        // Handlers are tried in order, and the first that matches runs. A handler with no class
        // matches every exception, and a handler with a class also matches its subclasses.
        for (Handler &h : handlers) {
            if (h.cls && !(cls && cls->InheritsFrom(h.cls)))
                continue;
            if (h.var)
                *h.var->Ref(rt, nullptr) = Value::Obj(e.object);
            // The object stays on the handling stack while the handler runs, so a bare raise
            // inside it can find the object. Pop removes it even when the handler throws.
            rt.handling.push_back(e.object);
            struct Pop {
                Runtime &rt;
                ~Pop() { rt.handling.pop_back(); }
            } pop{rt};
            return h.body->Run(rt);
        }
        // When no handler matches, the original exception propagates.
        throw;
    }
}

Flow RaiseStmt::Exec(Runtime &rt)
{
    if (!object) {
        // A bare raise re-raises the innermost exception being handled, with its message.
        if (rt.handling.empty())
            rt.Fail(*this, "Re-raising an exception only possible in an exception handler");
        const std::shared_ptr<Object> obj = rt.handling.back();
        const std::string msg = static_cast<ExceptionObject *>(obj.get())->message;
        throw ScriptException(obj, msg, pos, proc, codePos);
    }
    const Value v = object->Eval(rt);
    if (v.kind != ValueKind::Object || !v.p)
        rt.Fail(*this, "Access violation: raise of a nil object", "EAccessViolation");
    auto obj = std::static_pointer_cast<Object>(v.p);
    const ScriptLibrary &lib = ScriptLibrary::Instance();
    // Only objects of the exception class or its subclasses may be raised.
    if (!obj->Class()->InheritsFrom(lib.exceptionClass))
        rt.Fail(*this, "Only exception objects can be raised");
    const std::string msg = static_cast<ExceptionObject *>(obj.get())->message;
    throw ScriptException(obj, msg, pos, proc, codePos);
}

} // namespace vellum::core::script
