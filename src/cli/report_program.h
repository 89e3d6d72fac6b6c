// The report command runs in a program of its own, vellum-report, installed beside vellum-cli:
// only it links Qt's GUI module, whose libraries would otherwise load at every start of
// vellum-cli. "vellum-cli report ARGS" becomes "vellum-report report ARGS".
#pragma once

#include <CLI/CLI.hpp>

namespace vellum::cli {

inline constexpr const char *kReportCommand = "report";
inline constexpr const char *kReportCommandSummary =
    "Print a table's records as a report in a PDF file";

// report: a table's records as a PDF report (in vellum-report).
void RegisterReportCommand(CLI::App &app);
// Lists the report command in vellum-cli's help; running it goes to RunReportProgram.
void AddReportCommandHelp(CLI::App &app);
// Replaces this process by vellum-report with the same arguments; returns only on failure
// (with the exit code, after a message).
int RunReportProgram(int argc, char **argv);

} // namespace vellum::cli
