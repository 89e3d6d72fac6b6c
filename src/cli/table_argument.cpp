// Resolving ALIAS:TABLE arguments of the table commands through the alias file.
#include "cli/table_argument.h"

#include "cli/alias_file.h"
#include "core/datasources/table_source.h"
#include "engine/error.h"

#include <cstdlib>
#include <filesystem>

namespace vellum::cli {

engine::Session &CliSession()
{
    // A function-local static: built on the first call from the default alias file (the empty
    // argument), then shared by every later caller, so each alias connects once per run.
    static engine::Session session(engine::AliasStore::Load(AliasFilePath({})));
    return session;
}

TableArgument ResolveTableArgument(const std::string &argument)
{
    TableArgument result;
    result.path = argument;
    std::error_code ec;
    const std::size_t colon = argument.find(':');
    // These cases stay a plain path: no colon, a colon first (":T") or last ("A:"), or an existing
    // file. Example: "data:people", with no such file, goes on as alias "data", table "people".
    if (colon == std::string::npos || colon == 0 || colon + 1 == argument.size() ||
        std::filesystem::exists(argument, ec))
        return result;
    const std::string alias = argument.substr(0, colon);
    // A slash in front of the colon, as in "dir/a:b", marks a path, not an alias.
    if (alias.find('/') != std::string::npos)
        return result;
    const std::string table = argument.substr(colon + 1);
    engine::Session &session = CliSession();
    const std::string folder = core::AliasFolder(session, alias); // throws for unknown aliases
    // A non-empty folder means a folder alias, whose table is a file; an empty one means an SQL
    // alias, kept as alias and table with no path.
    if (!folder.empty()) {
        result.path = core::TableFilePath(folder, table, core::TableType::Default);
        return result;
    }
    result.path.clear();
    result.alias = alias;
    result.table = table;
    return result;
}

engine::SqlConnection &SqlConnectionOf(const TableArgument &table)
{
    const char *password = std::getenv("VELLUM_DB_PASSWORD");
    return CliSession().ConnectAlias(table.alias, {}, password ? password : "");
}

std::unique_ptr<engine::Dataset> OpenSqlTable(const TableArgument &table)
{
    // Called for its side effect: the alias is connected with the password from the environment
    // before OpenTable uses the connection.
    SqlConnectionOf(table);
    return CliSession().OpenTable(table.alias, table.table);
}

void RefuseSqlTable(const TableArgument &table, const std::string &operation)
{
    throw engine::Error::notSupported(operation + " (table " + table.table + " of the SQL alias " +
                                      table.alias + ")");
}

} // namespace vellum::cli
