// Registration of vellum-cli's subcommands; each area adds its own in a file of its own.
#pragma once

#include <CLI/CLI.hpp>

namespace vellum::cli {

// Exit codes: 0 success, 1 error, 2 bad usage; commands may set others (3: differences found).
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
void SetExitCode(int code);
int ExitCode();

void RegisterHolderCommands(CLI::App &app);
void RegisterPascalCommand(CLI::App &app);
void RegisterTableCommands(CLI::App &app);

} // namespace vellum::cli
