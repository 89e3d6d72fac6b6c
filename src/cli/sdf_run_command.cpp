// vellum-cli run for SDF creator projects: the fixed-width file read by the project's layout
// and copied by field position into the project's schema dataset.
#include "cli/cli_interaction.h"
#include "cli/commands.h"

#include "core/datasources/secret_store.h"
#include "core/error.h"
#include "core/sdf/sdf_project.h"
#include "engine/session.h"

#include <iostream>
#include <unistd.h>

namespace vellum::cli {

void AddSdfRunOptions(CLI::App &run, SdfRunOptions &opts)
{
    run.add_flag("--empty", opts.empty,
                 "SDF creator: empty the table before the copy (asks; see --yes)");
}

// Order: read the project sections and check them, load and open the target from the DbSource
// section, optionally offer to empty it, open the SDF file's dataset, then copy. yes answers the
// interaction's questions. Returns 0 whenever it returns; every failure here throws.
int RunSdfProject(core::TStringHolder &holder, const SdfRunOptions &opts, bool yes)
{
    core::SdfProject project(holder);
    project.LoadSections();
    // Both checks run before any connection is made, so a broken project fails without touching
    // the target.
    if (project.Options.fileName.empty())
        throw core::Error("The project names no SDF file (section SDFValues, key EditFileN)");
    if (project.Layout().empty())
        throw core::Error("The project has no field layout (section SDFValList)");

    engine::Session session;
    core::MemorySecretStore secrets;
    CliInteraction interaction(yes);
    core::DataSource target(session);
    target.Load(holder, "DbSource", secrets, interaction);
    if (target.Kind() == core::SourceKind::None)
        throw core::Error("The project has no schema dataset to copy into (section DbSource)");
    target.Open();
    // Emptying is only offered; CliInteraction decides by the yes answer whether the table is
    // really emptied.
    if (opts.empty)
        core::SdfProject::OfferEmpty(target, interaction);

    project.OpenDataSet();
    // Progress goes to stderr only when it is a terminal, so redirected output gets no
    // carriage-return lines.
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    int lastPercent = -1;
    project.OnProgress = [&](std::int64_t position, std::int64_t count) {
        // Example: position 250 of count 1000 gives 25%; a count of 0 counts as 100%. A line is
        // rewritten only when the percent changes.
        const int percent = count > 0 ? static_cast<int>(100 * position / count) : 100;
        if (showProgress && percent != lastPercent) {
            std::cerr << "\r" << percent << "%" << std::flush;
            lastPercent = percent;
        }
    };
    const std::int64_t copied = project.CopyToDataset(*target.Dataset(), interaction);
    // The newline closes the "\r" progress line, and only if one was printed.
    if (showProgress && lastPercent >= 0)
        std::cerr << "\n";
    target.Close();
    std::cerr << copied << " record(s) copied\n";
    return 0;
}

} // namespace vellum::cli
