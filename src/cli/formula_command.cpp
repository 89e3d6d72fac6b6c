// vellum-cli formula / script: evaluate one formula or run a formula script from the shell.
#include "cli/commands.h"

#include "core/formula/calcul.h"
#include "core/formula/interpreter.h"
#include "engine/codepage.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <iostream>
#include <memory>

namespace vellum::cli {

namespace {

// Shared by the formula and script subcommands through one shared_ptr captured by both callbacks.
// The script subcommand registers no --var, so vars stays empty there.
struct FormulaOptions {
    std::string formula, scriptFile, varsFile;
    std::vector<std::string> vars;
};

// Text files are UTF-8; a file that is not valid UTF-8 is read as Windows-1250.
std::string ReadTextFile(const std::string &path)
{
    std::string bytes = engine::ReadWholeFile(path);
    return engine::IsValidUtf8(bytes) ? bytes : engine::AnsiToUtf8(bytes);
}

// Loads the --vars file first so that each --var line can then override one of its lines. A --var
// name is the text before its first '=', so "A=B=C" names A. It is compared without case against
// the same part of each existing line. The first match is replaced by the whole --var line;
// otherwise the line is appended. Example: file line "Rate=1" with --var RATE=2 leaves "RATE=2" in
// its place.
void LoadVariables(core::TCalcul &calc, const FormulaOptions &o)
{
    if (!o.varsFile.empty())
        calc.SetVariablesText(ReadTextFile(o.varsFile));
    for (const std::string &line : o.vars) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            throw CLI::ValidationError("--var", "expected NAME=VALUE, got \"" + line + "\"");
        const std::string name = line.substr(0, eq);
        auto &lines = calc.Variables();
        bool replaced = false;
        // Existing lines without '=' are never matched, and only the first matching line is
        // replaced.
        for (std::string &existing : lines) {
            const std::size_t e = existing.find('=');
            if (e != std::string::npos && engine::EqualsNoCase(existing.substr(0, e), name)) {
                existing = line;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            lines.push_back(line);
    }
}

// Messages may hold CR LF (a script error shows its statement on a second line).
std::string ForTerminal(std::string text)
{
    // Drops a CR only when an LF follows it, so "a\r\nb" becomes "a\nb". A lone CR, or one at the
    // very end, is kept.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

} // namespace

void RegisterFormulaCommands(CLI::App &app)
{
    auto opts = std::make_shared<FormulaOptions>();

    CLI::App *formula = app.add_subcommand("formula", "Evaluate a formula and print its result");
    formula->add_option("FORMULA", opts->formula, "The formula")->required();
    formula->add_option("--vars", opts->varsFile, "File of variable lines (name=value)");
    formula->add_option("--var", opts->vars, "A variable line NAME=VALUE (repeatable)")
        ->allow_extra_args(false);
    // The result and its type are always printed first. On failure an error line follows and the
    // exit code is set.
    formula->callback([opts] {
        core::TCalcul calc;
        LoadVariables(calc, *opts);
        calc.Formula = opts->formula;
        const std::string result = calc.Evaluate();
        std::cout << result << "\ntype=" << calc.ResultType() << '\n';
        if (calc.Failed()) {
            std::cout << "error=" << ForTerminal(calc.ErrorText()) << '\n';
            SetExitCode(kExitError);
        }
    });

    CLI::App *script = app.add_subcommand("script", "Run a formula script and print its variables");
    script->add_option("FILE", opts->scriptFile, "Script file")->required();
    script->add_option("--vars", opts->varsFile, "File of variable lines (name=value)");
    script->callback([opts] {
        core::TCalcul calc;
        LoadVariables(calc, *opts);
        core::TInterpreter interpreter;
        // The interpreter reaches the variables through this pointer to the local calc, so calc
        // must outlive Execute.
        interpreter.Calcul = &calc;
        interpreter.Script = ReadTextFile(opts->scriptFile);
        interpreter.OnBeep = [] { std::cerr << '\a'; };
        interpreter.Execute();
        // The variables are printed whether or not the script failed, so a partial run still shows
        // the values it set.
        for (const std::string &line : calc.Variables())
            std::cout << line << '\n';
        if (interpreter.Failed()) {
            std::cout << "failed=1\nerror=" << ForTerminal(interpreter.ErrorText())
                      << "\nposition=" << interpreter.ErrorPosition() << '\n';
            SetExitCode(kExitError);
        }
    });
}

} // namespace vellum::cli
