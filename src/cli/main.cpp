// vellum-cli: projects, SQL scripts, formulas and table operations without a display.
#include "cli/cli_app.h"
#include "cli/commands.h"
#include "cli/report_program.h"

#include <string_view>

int main(int argc, char **argv)
{
    using namespace vellum;
    // Reports are painted by a program of their own (Qt's GUI libraries load only there).
    if (argc > 1 && std::string_view(argv[1]) == cli::kReportCommand)
        return cli::RunReportProgram(argc, argv);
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
    cli::AddReportCommandHelp(app);
    return cli::RunCliApp(app, argc, argv);
}
