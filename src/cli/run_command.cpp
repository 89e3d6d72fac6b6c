// vellum-cli run: runs a project file headless, dispatching on its project type (import/export
// compare and SDF creator projects).
#include "cli/commands.h"

#include "core/encrypted_files.h"
#include "core/error.h"
#include "core/shell/project_type.h"
#include "core/string_holder.h"

#include <memory>

namespace vellum::cli {

namespace {

// Options of the run command common to every project type; out and noOrder reach only compare
// projects (type 1), the others take their settings from the import/export and SDF option structs.
struct RunOptions {
    std::string project;
    std::string out;
    bool noOrder = false;
};

// Loads the project file, reads its project type and dispatches: type 0 goes to the import/export
// runner, type 3 to the SDF creator, type 1 to the compare run, and any other type throws. The
// exit code is set here only from the type 0 and type 3 runners.
void RunProject(const RunOptions &o, const ImportExportRunOptions &impexp, const SdfRunOptions &sdf)
{
    core::TStringHolder holder;
    // A false return from LoadFromFile is reported as a missing file.
    if (!holder.LoadFromFile(o.project, core::kEncryptedFiles))
        throw core::Error("\"" + o.project + "\": no such project file");
    // An empty optional means the file holds no project type, so it is refused as not being a
    // project file.
    const std::optional<int> pt = core::ReadProjectType(holder);
    if (!pt)
        throw core::Error("\"" + o.project + "\": not a project file (no project type)");
    if (*pt == 0) {
        SetExitCode(RunImportExportProject(holder, o.project, impexp));
        return;
    }
    if (*pt == 3) {
        SetExitCode(RunSdfProject(holder, sdf, impexp.yes));
        return;
    }
    if (*pt != 1) {
        std::string caption = "unknown";
        // The caption comes from the last kProjectTypes entry whose pt matches; with no match the
        // message says "unknown".
        for (const core::ProjectTypeInfo &info : core::kProjectTypes)
            if (info.pt == *pt)
                caption = info.windowCaption;
        throw core::Error("\"" + o.project + "\": projects of type " + std::to_string(*pt) + " (" +
                          caption + ") cannot be run from the command line yet");
    }
    RunCompareProject(holder, o.out, o.noOrder);
}

} // namespace

void RegisterRunCommand(CLI::App &app)
{
    // The options live in shared_ptrs because CLI11 writes into their fields during parsing and
    // the callback, which holds copies of the pointers, reads them after this function has
    // returned.
    auto runOpts = std::make_shared<RunOptions>();
    CLI::App *run = app.add_subcommand("run", "Run a project file and write its result");
    run->add_option("PROJECT", runOpts->project, "Project file (.vpj)")->required();
    run->add_option("--out", runOpts->out,
                    "Result file (default: a new file under Temp/CompareDBs)");
    run->add_flag("--no-order", runOpts->noOrder,
                  "Do not order the tables by their key fields (they already are)");
    auto impexpOpts = std::make_shared<ImportExportRunOptions>();
    AddImportExportRunOptions(*run, *impexpOpts);
    auto sdfOpts = std::make_shared<SdfRunOptions>();
    AddSdfRunOptions(*run, *sdfOpts);
    // The callback runs only after the command line is parsed, so all three option structs are
    // filled when RunProject reads them.
    run->callback([runOpts, impexpOpts, sdfOpts] { RunProject(*runOpts, *impexpOpts, *sdfOpts); });
}

} // namespace vellum::cli
