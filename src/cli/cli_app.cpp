// The parse and run of a vellum-cli program, and its exit code.
#include "cli/cli_app.h"

#include "core/abort.h"

#include <exception>
#include <iostream>

namespace vellum::cli {

namespace {
// Starts at 0. A command's callback may set it during parse, and RunCliApp returns it only when
// parse threw nothing.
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

int RunCliApp(CLI::App &app, int argc, char **argv)
{
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success &e) {
        // --help and the like end as CLI::Success; app.exit prints the text and gives the exit
        // code.
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        // Any parse error is printed by app.exit but always returns 2.
        app.exit(e);
        return kExitUsage;
    } catch (const core::Abort &) {
        return kExitError;
    } catch (const std::exception &e) {
        std::cerr << "vellum-cli: " << e.what() << '\n';
        return kExitError;
    }
    return ExitCode();
}

} // namespace vellum::cli
