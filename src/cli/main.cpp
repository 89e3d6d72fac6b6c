// vellum-cli: projects, SQL scripts, formulas and table operations without a display.
#include "cli/commands.h"

#include "core/abort.h"

#include <iostream>

namespace vellum::cli {
namespace {
int g_exitCode = 0;
}
void SetExitCode(int code)
{
    g_exitCode = code;
}
int ExitCode()
{
    return g_exitCode;
}
} // namespace vellum::cli

int main(int argc, char **argv)
{
    using namespace vellum;
    CLI::App app{"Vellum command-line tool: runs projects and table operations without a display",
                 "vellum-cli"};
    app.set_version_flag("--version", VELLUM_VERSION);
    app.require_subcommand(1);
    app.fallthrough(false);

    cli::RegisterHolderCommands(app);
    cli::RegisterFormulaCommands(app);
    cli::RegisterPascalCommand(app);
    CLI::App &tableGroup = cli::RegisterTableCommands(app);
    cli::RegisterTableMaintenanceCommands(tableGroup);
    cli::RegisterTableIoCommands(tableGroup);
    cli::RegisterTableEditCommands(tableGroup);
    cli::RegisterAliasCommands(app);
    cli::RegisterSqlCommands(app);
    cli::RegisterCompareCommands(app);
    cli::RegisterRunCommand(app);
    cli::RegisterDesktopCommands(app);
    cli::RegisterReportCommand(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return cli::kExitUsage;
    } catch (const core::Abort &) {
        return cli::kExitError;
    } catch (const std::exception &e) {
        std::cerr << "vellum-cli: " << e.what() << '\n';
        return cli::kExitError;
    }
    return cli::ExitCode();
}
