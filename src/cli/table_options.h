// The table arguments of vellum-cli: one option set for every command that takes a table, and
// the table references and datasets built from it.
#pragma once

#include "core/tables/table_opener.h"
#include "engine/dataset.h"
#include "engine/session.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vellum::cli {

// Adds the options that say how to read a table (--type, --sep, --schema, --codepage,
// --no-header, --trim) to a command; they apply to every table the command takes.
void AddTableOptions(CLI::App &cmd, core::TableOpenOptions &options);
// Adds --case-insensitive (-i) to a command whose filter, order or sort compares texts.
void AddCaseInsensitiveFlag(CLI::App &cmd, bool &caseInsensitive);

// The order and filter of the records a command reads.
struct RecordViewOptions {
    std::string filter;
    bool caseInsensitive = false;
    bool noPartialCompare = false;
    std::string order;
};
// Adds --filter, --case-insensitive (-i), --no-partial and --order to a command.
void AddRecordViewOptions(CLI::App &cmd, RecordViewOptions &view);
// "A;-B" (or "A,-B"): a leading "-" orders that field descending.
std::vector<engine::OrderField> OrderFieldsOf(const std::string &text, bool caseInsensitive);
// The table opened read-only with the view's order and filter, set before opening so that
// the view is made once.
std::unique_ptr<engine::Dataset> OpenCliTableView(const core::TableReference &ref,
                                                  const RecordViewOptions &view);

// The shared connections of this run, with the aliases of the alias file; logins come from
// the alias (USER NAME) and $VELLUM_DB_PASSWORD.
engine::Session &CliSession();
// The reference that a table argument names (see core::ParseTableReference).
core::TableReference TableReferenceOf(const std::string &text,
                                      const core::TableOpenOptions &options = {});
// The table made, not yet opened (a database table connected with this run's login).
std::unique_ptr<engine::Dataset> MakeCliTable(const core::TableReference &ref,
                                              const core::TableAccess &access = {});
// The table opened (a database table connected with this run's login).
std::unique_ptr<engine::Dataset> OpenCliTable(const core::TableReference &ref,
                                              const core::TableAccess &access = {});
// The connected database of a database table.
engine::SqlConnection &SqlConnectionOf(const core::TableReference &ref);

// Commands that have no meaning for tables of SQL databases refuse them with the engine's
// "not supported" error (12289).
[[noreturn]] void RefuseSqlTable(const core::TableReference &ref, const std::string &operation);

} // namespace vellum::cli
