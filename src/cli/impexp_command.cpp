// vellum-cli run for import/export projects: validation on stderr, the confirmation through
// --yes or a terminal question, progress on stderr, and the log to stdout or a file.
#include "cli/commands.h"

#include "cli/cli_interaction.h"

#include "core/datasources/data_source_descriptor.h"
#include "core/encrypted_files.h"
#include "core/error.h"
#include "core/impexp/char_change_tables.h"
#include "core/impexp/imp_exp_run.h"
#include "core/impexp/pascal_row_runner.h"
#include "core/program_dir.h"
#include "core/string_helpers.h"
#include "engine/file_io.h"
#include "engine/session.h"
#include "engine/text/delimited_text_dataset.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace vellum::cli {

namespace {

// The open data source of a descriptor section, with what it needs kept alive.
struct OpenSource {
    // OpenDescriptor sets exactly one of the three owners, and dataset points into it. The owned
    // objects live on the heap, so moving an OpenSource out of the function leaves dataset valid.
    std::unique_ptr<engine::TSdfDataSet> text;
    std::unique_ptr<core::TableSource> table;
    std::unique_ptr<core::QuerySource> query;
    engine::Dataset *dataset = nullptr;
};

OpenSource OpenDescriptor(core::TStringHolder &holder, const std::string &name,
                          engine::Session &session, core::Interaction &interaction,
                          bool destination)
{
    OpenSource s;
    // The section's source kind picks the owner; any kind other than these three throws.
    switch (core::ReadSourceKind(holder, name)) {
    case core::SourceKind::Text:
        s.text = std::make_unique<engine::TSdfDataSet>();
        core::ApplyTextDescriptor(holder, name, *s.text);
        s.text->Open();
        s.dataset = s.text.get();
        break;
    case core::SourceKind::Table:
        s.table = std::make_unique<core::TableSource>(session);
        core::ApplyTableDescriptor(holder, name, *s.table);
        s.table->Open();
        s.dataset = s.table->Get();
        break;
    case core::SourceKind::Query: {
        s.query = std::make_unique<core::QuerySource>(session);
        core::ApplyQueryDescriptor(holder, name, *s.query);
        // The secret store exists only inside this case block, so secrets gathered while
        // connecting the alias are dropped when it ends.
        core::MemorySecretStore secrets;
        core::ConnectAlias(holder, name, core::SourceKind::Query, session, secrets, interaction);
        // Only the destination query asks for a live result. It is set before Open so the opened
        // dataset is created with it.
        if (destination) {
            s.query->Settings().requestLive = true;
        }
        s.query->Open();
        s.dataset = s.query->Get();
        break;
    }
    default:
        throw core::Error("The project has no data source in section " + name);
    }
    return s;
}

} // namespace

void AddImportExportRunOptions(CLI::App &run, ImportExportRunOptions &opts)
{
    run.add_flag("--yes", opts.yes,
                 "Answer the confirmations with Yes (needed without a terminal)");
    run.add_option("--log", opts.log,
                   "Import/export: write the log to this file (default: stdout)");
    run.add_option("--from", opts.from, "Import/export: first source record number (from 1)")
        ->check(CLI::Range(1, INT_MAX));
    run.add_option("--count", opts.count, "Import/export: number of records to process")
        ->check(CLI::Range(1, INT_MAX));
}

int RunImportExportProject(core::TStringHolder &holder, const std::string &projectPath,
                           const ImportExportRunOptions &opts)
{
    core::ImpExpProject project(holder);
    project.Load();
    // The interval is switched on only when --from or --count is given; a missing end defaults to
    // record 1 or INT_MAX. Example: --count 50 alone gives fromRec 1 and selRecCount 50, which is
    // the first 50 records.
    if (opts.from || opts.count) {
        project.Options.recordInterval = true;
        project.Options.fromRec = opts.from.value_or(1);
        project.Options.selRecCount = opts.count.value_or(INT_MAX);
    }

    // The character change tables live next to the program's settings; a project may also
    // bring its own file of them, next to the project file.
    core::TStringHolder charTables;
    const std::filesystem::path besideProject =
        std::filesystem::path(projectPath).parent_path() / core::kCharChangeFile;
    // The file in the program directory is read only when the one beside the project fails to
    // load.
    if (!charTables.LoadFromFile(besideProject.string(), core::kEncryptedFiles)) {
        charTables.LoadFromFile(core::ProgramDir() + core::kCharChangeFile, core::kEncryptedFiles);
    }

    CliInteraction interaction(opts.yes);
    engine::Session session;
    // The source opens before the destination; both share one session and one interaction.
    OpenSource source = OpenDescriptor(holder, "DbSource", session, interaction, false);
    OpenSource dest = OpenDescriptor(holder, "DbDest", session, interaction, true);

    // run keeps pointers to charTables and pascalRows. These are locals of this function, so they
    // stay valid for the whole run.
    core::ImpExpRun run(project, source.dataset, dest.dataset, interaction);
    run.CharTables = &charTables;
    // Kind 4 rows: the scripts' errors and ShowMessage texts go to stderr, the walk goes on.
    core::PascalRowRunner pascalRows;
    pascalRows.OnError = [](const std::string &line) { std::cerr << line << '\n'; };
    pascalRows.OnShowMessage = [](const std::string &text) { std::cerr << text << '\n'; };
    run.ScriptRunner = &pascalRows;
    // Progress goes to stderr only when stderr is a terminal, and only when the percent changes.
    // The leading CR rewrites the same line.
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    int lastPercent = -1;
    run.OnProgress = [&](int percent) {
        if (showProgress && percent != lastPercent) {
            std::cerr << "\r" << percent << "%" << std::flush;
            lastPercent = percent;
        }
    };

    // SQL destinations get one transaction for the whole run.
    const bool ran = run.StartInTransaction();
    // Ends the progress line with a newline only if at least one percent was printed.
    if (showProgress && lastPercent >= 0) {
        std::cerr << "\n";
    }
    if (!ran) {
        // A refused confirmation gets no extra message, but it still returns the error code.
        if (!interaction.Refused()) {
            std::cerr << "The conversion did not run.\n";
        }
        return kExitError;
    }
    const std::string text = core::LogPlainText(run.Log());
    // On stdout the CRs are removed so lines end in LF. A log file gets the text unchanged.
    if (opts.log.empty()) {
        std::string plain;
        for (char c : text) {
            if (c != '\r') {
                plain += c;
            }
        }
        std::cout << plain << std::flush;
    } else {
        engine::WriteFileAtomically(opts.log, text);
    }
    // The log is written before this check. Failed records therefore still leave a full log, while
    // the exit code reports the failure.
    if (run.FailedRecords() > 0 || run.WalkErrors() > 0) {
        std::cerr << "error: " << run.FailedRecords() << " record(s) failed, " << run.WalkErrors()
                  << " field or key error(s); see the log\n";
        return kExitError;
    }
    return 0;
}

} // namespace vellum::cli
