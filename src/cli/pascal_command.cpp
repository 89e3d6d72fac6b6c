// vellum-cli pascal: compiles and runs a Pascal-like script, printing what the script editor
// lists (compiler messages, ShowMessage texts, the run result or run-time error).
#include "cli/commands.h"

#include "core/script/script_engine.h"
#include "engine/file_io.h"

#include <iostream>
#include <memory>

namespace vellum::cli {

namespace {

struct PascalOptions {
    std::string file;
    std::string source, target;
    bool disasm = false;
};

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

void RegisterPascalCommand(CLI::App &app)
{
    auto opts = std::make_shared<PascalOptions>();
    CLI::App *cmd = app.add_subcommand("pascal", "Compile and run a Pascal-like script");
    cmd->add_option("FILE", opts->file, "Script file")->required()->check(CLI::ExistingFile);
    cmd->add_flag("--disasm", opts->disasm, "Print the listing of the compiled code");
    cmd->callback([opts] {
        using namespace core::script;
        const std::string text = engine::ReadWholeFile(opts->file);
        ScriptEngine engine;
        const std::size_t slash = opts->file.find_last_of('/');
        engine.SetMainFileName(slash == std::string::npos ? opts->file
                                                          : opts->file.substr(slash + 1));
        const std::string folder = FolderOf(opts->file);
        // Included files are read from the script's folder.
        engine.SetIncludeHandler([folder](const std::string &name) {
            return engine::ReadWholeFile(!name.empty() && name[0] == '/' ? name : folder + name);
        });
        engine.SetShowMessage([](const std::string &msg) { std::cout << msg << '\n'; });
        const bool ok = engine.Compile(text);
        for (const CompileMessage &m : engine.Messages())
            std::cout << ScriptEngine::FormatMessage(m) << '\n';
        if (!ok) {
            SetExitCode(kExitError);
            return;
        }
        std::cout << "Succesfully compiled\n";
        if (opts->disasm) {
            std::cout << engine.Disassemble();
            return;
        }
        switch (engine.Execute()) {
        case RunResult::Success:
            std::cout << "Succesfully Execute\n";
            break;
        case RunResult::Error:
            std::cout << engine.RuntimeErrorLine() << '\n';
            SetExitCode(kExitError);
            break;
        case RunResult::Reset:
            SetExitCode(kExitError);
            break;
        }
    });
}

} // namespace vellum::cli
