// vellum-cli pascal: compiles and runs a Pascal-like script, printing what the script editor
// lists (compiler messages, ShowMessage texts, the run result or run-time error).
#include "cli/commands.h"
#include "cli/table_options.h"

#include "core/script/engine_script_dataset.h"
#include "core/script/script_engine.h"
#include "engine/file_io.h"

#include <iostream>
#include <memory>

namespace vellum::cli {

namespace {

// maxStatements and maxMemoryMb start from RunLimits' defaults. The memory value is turned into
// megabytes by shifting the bytes right 20 bits, and capture_default_str shows both in the help.
struct PascalOptions {
    std::string file;
    std::string source, target;
    core::TableOpenOptions open;
    bool disasm = false;
    std::int64_t maxStatements = core::script::RunLimits{}.maxStatements;
    std::size_t maxMemoryMb = core::script::RunLimits{}.maxMemoryBytes >> 20;
};

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    // Keeps the trailing slash so names can be appended: "dir/a.pas" gives "dir/". A bare "a.pas"
    // gives "", so includes are then read relative to the working directory.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

void RegisterPascalCommand(CLI::App &app)
{
    auto opts = std::make_shared<PascalOptions>();
    CLI::App *cmd = app.add_subcommand("pascal", "Compile and run a Pascal-like script");
    cmd->add_option("FILE", opts->file, "Script file")->required()->check(CLI::ExistingFile);
    cmd->add_option("--source", opts->source,
                    "Table as SourceDB: file, ALIAS:TABLE or FILE.sqlite:TABLE");
    cmd->add_option("--target", opts->target,
                    "Table as TargetDB, written the same way (a missing delimited text file is "
                    "created by the first write)");
    AddTableOptions(*cmd, opts->open);
    cmd->add_flag("--disasm", opts->disasm, "Print the listing of the compiled code");
    cmd->add_option("--max-statements", opts->maxStatements,
                    "Statements the run may execute (0: no limit)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    cmd->add_option("--max-memory", opts->maxMemoryMb,
                    "Megabytes the run may add to the program's memory (0: no limit)")
        ->capture_default_str();
    cmd->callback([opts] {
        using namespace core::script;
        const std::string text = engine::ReadWholeFile(opts->file);
        ScriptEngine engine;
        RunLimits limits;
        limits.maxStatements = opts->maxStatements;
        // Converts megabytes back to bytes: 256 becomes 268435456, and 0 stays 0, which the option
        // text calls no limit.
        limits.maxMemoryBytes = opts->maxMemoryMb << 20;
        engine.SetLimits(limits);
        const std::size_t slash = opts->file.find_last_of('/');
        // Only the part after the last '/' is given as the main file name.
        engine.SetMainFileName(slash == std::string::npos ? opts->file
                                                          : opts->file.substr(slash + 1));
        const std::string folder = FolderOf(opts->file);
        // Included files are read from the script's folder.
        engine.SetIncludeHandler([folder](const std::string &name) {
            // A name starting with '/' is read as it stands; any other name is joined to the
            // script's folder.
            return engine::ReadWholeFile(!name.empty() && name[0] == '/' ? name : folder + name);
        });
        engine.SetShowMessage([](const std::string &msg) { std::cout << msg << '\n'; });
        std::unique_ptr<engine::Dataset> source, target;
        std::unique_ptr<EngineScriptDataset> sourceDB, targetDB;
        // The tables are opened and wrapped before Compile. The wrappers and datasets stay in
        // scope until the callback ends, which covers Execute.
        if (!opts->source.empty()) {
            source = OpenCliTable(TableReferenceOf(opts->source, opts->open));
            sourceDB = std::make_unique<EngineScriptDataset>(*source);
            engine.SetSourceDB(sourceDB.get());
        }
        if (!opts->target.empty()) {
            // The target is opened writable and may be created when missing; the source uses the
            // default access.
            core::TableAccess access;
            access.readOnly = false;
            access.createMissing = true;
            target = OpenCliTable(TableReferenceOf(opts->target, opts->open), access);
            targetDB = std::make_unique<EngineScriptDataset>(*target);
            engine.SetTargetDB(targetDB.get());
        }
        // Compile messages are printed even when compilation succeeds.
        const bool ok = engine.Compile(text);
        // Errors go to stderr like every command's; warnings and hints are output.
        for (const CompileMessage &m : engine.Messages())
            (m.severity == CompileMessage::Severity::Error ? std::cerr : std::cout)
                << ScriptEngine::FormatMessage(m) << '\n';
        if (!ok) {
            SetExitCode(kExitError);
            return;
        }
        std::cout << "Succesfully compiled\n";
        // With --disasm the script is compiled and listed but never run.
        if (opts->disasm) {
            std::cout << engine.Disassemble();
            return;
        }
        const RunResult result = engine.Execute();
        // Closed before the result is reported, so changes are written even when the run ends in
        // an error.
        if (target && target->Active())
            target->Close(); // writes the changes
        switch (result) {
        case RunResult::Success:
            std::cout << "Succesfully Execute\n";
            break;
        case RunResult::Error:
            std::cerr << engine.RuntimeErrorLine() << '\n';
            SetExitCode(kExitError);
            break;
        // A reset result ends with the error code but prints no message.
        case RunResult::Reset:
            SetExitCode(kExitError);
            break;
        }
    });
}

} // namespace vellum::cli
