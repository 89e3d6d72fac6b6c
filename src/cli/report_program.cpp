// vellum-cli's side of the report command: vellum-report from the folder of this program.
#include "cli/report_program.h"

#include "cli/cli_app.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace vellum::cli {

void AddReportCommandHelp(CLI::App &app)
{
    app.add_subcommand(kReportCommand, kReportCommandSummary)
        ->footer("Run \"vellum-cli report --help\" for its options.");
}

int RunReportProgram(int argc, char **argv)
{
    // The program's own file, not PATH: the report program of the same installation.
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        self = std::filesystem::absolute(argv[0]);
    const std::string program = (self.parent_path() / "vellum-report").string();
    std::vector<char *> args;
    args.push_back(const_cast<char *>(program.c_str()));
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
    std::cerr << "vellum-cli: cannot start the report program " << program << ": "
              << std::strerror(errno) << '\n';
    return kExitError;
}

} // namespace vellum::cli
