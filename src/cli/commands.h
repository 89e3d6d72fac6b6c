// Registration of vellum-cli's subcommands; each area adds its own in a file of its own.
#pragma once

#include "cli/cli_app.h"
#include "core/string_holder.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vellum::cli {

void RegisterHolderCommands(CLI::App &app);
void RegisterFormulaCommands(CLI::App &app);
void RegisterPascalCommand(CLI::App &app);
// Adds the "table" group with dump, fields and indexes; returns the group.
CLI::App &RegisterTableCommands(CLI::App &app);
// Adds the maintenance commands (info, pack, zap, create, ...) to the "table" group.
void RegisterTableMaintenanceCommands(CLI::App &tableGroup);
// Adds replace and dedupe (changing records) to the "table" group.
void RegisterTableEditCommands(CLI::App &tableGroup);
// Adds export and import to the "table" group.
void RegisterTableIoCommands(CLI::App &tableGroup);
// Paradox tables (.db) under the same maintenance commands.
bool IsParadoxTablePath(const std::string &path);
void PackParadoxTableCommand(const std::string &path);
void CreateParadoxTableCommand(const std::string &path, const std::vector<std::string> &fieldTexts,
                               const std::string &like, const std::string &type, int codePage,
                               int blockSize);
void DeleteParadoxTableCommand(const std::string &path);
void RegisterAliasCommands(CLI::App &app);
void RegisterSqlCommands(CLI::App &app);
void RegisterCompareCommands(CLI::App &app);
void RegisterRunCommand(CLI::App &app);
// desktop install|remove: the desktop entry, file types and project default.
void RegisterDesktopCommands(CLI::App &app);
// Runs a compare project (PT 1) into its result file (out, or a new file under
// Temp/CompareDBs); sets exit code 3 when there are differences.
void RunCompareProject(core::TStringHolder &holder, const std::string &out, bool noOrder);

// vellum-cli run for import/export projects (PT 0).
struct ImportExportRunOptions {
    bool yes = false;
    std::string log;
    std::optional<int> from, count;
};
void AddImportExportRunOptions(CLI::App &run, ImportExportRunOptions &opts);
// Runs the loaded project; returns the exit code (1: validation failed, refused, or records
// failed).
int RunImportExportProject(core::TStringHolder &holder, const std::string &projectPath,
                           const ImportExportRunOptions &opts);

// vellum-cli run for SDF creator projects (PT 3): the copy into the schema dataset.
struct SdfRunOptions {
    bool empty = false;
};
void AddSdfRunOptions(CLI::App &run, SdfRunOptions &opts);
// Runs the loaded project; returns the exit code. yes answers the questions (emptying, and a
// value that does not fit: go on).
int RunSdfProject(core::TStringHolder &holder, const SdfRunOptions &opts, bool yes);

} // namespace vellum::cli
