// What every vellum-cli program shares around its commands: the exit code a command sets and
// the parse that runs the command and turns its failure into a message and an exit code.
#pragma once

#include <CLI/CLI.hpp>

namespace vellum::cli {

// Exit codes: 0 success, 1 error, 2 bad usage; commands may set others (3: differences found).
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
void SetExitCode(int code);
int ExitCode();

// Parses the arguments and runs the chosen command; returns the exit code.
int RunCliApp(CLI::App &app, int argc, char **argv);

} // namespace vellum::cli
