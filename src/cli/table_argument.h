// The table argument of the table commands: a file path, or ALIAS:TABLE naming a table of an
// alias (a file of a folder alias, or a table of an SQL database).
#pragma once

#include "engine/dataset.h"
#include "engine/session.h"

#include <memory>
#include <string>

namespace vellum::cli {

struct TableArgument {
    std::string path;  // the table file (also for a table of a folder alias)
    std::string alias; // set for a table of an SQL database (path is then empty)
    std::string table;
    bool IsSql() const { return !alias.empty(); }
    std::string Text() const { return IsSql() ? alias + ":" + table : path; }
};

// An existing file is a path even when its name holds ':'. Otherwise "ALIAS:TABLE" with an
// alias of the alias file (no '/' in ALIAS) names a table of that alias; a folder alias's
// table becomes its file path. Anything else is a path. An unknown alias is an error.
TableArgument ResolveTableArgument(const std::string &argument);

// The shared connections of this run, with the aliases of the alias file; logins come from
// the alias (USER NAME) and $VELLUM_DB_PASSWORD.
engine::Session &CliSession();
// The connected database of a table of an SQL alias, and the table opened.
engine::SqlConnection &SqlConnectionOf(const TableArgument &table);
std::unique_ptr<engine::Dataset> OpenSqlTable(const TableArgument &table);

// Table commands that have no meaning for tables of SQL databases refuse them with the
// engine's "not supported" error (12289).
[[noreturn]] void RefuseSqlTable(const TableArgument &table, const std::string &operation);

} // namespace vellum::cli
