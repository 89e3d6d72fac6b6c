// vellum-report: the report command of vellum-cli ("vellum-cli report" starts this program with
// its arguments), the one command-line program that paints with Qt's GUI module.
#include "cli/cli_app.h"
#include "cli/report_program.h"

int main(int argc, char **argv)
{
    using namespace vellum;
    CLI::App app{"Vellum report printer: a table's records as a PDF report", "vellum-cli"};
    app.set_version_flag("--version", VELLUM_VERSION);
    app.require_subcommand(1);
    cli::RegisterReportCommand(app);
    return cli::RunCliApp(app, argc, argv);
}
