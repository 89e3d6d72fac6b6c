// Table references: which file or database table a written reference names.
#include "core/tables/table_reference.h"

#include "core/datasources/table_source.h"
#include "core/error.h"
#include "core/string_helpers.h"
#include "core/tables/table_drivers.h"
#include "engine/error.h"
#include "engine/unicode.h"

#include <filesystem>

namespace vellum::core {

namespace {

namespace fs = std::filesystem;

bool IsSqliteFileName(const std::string &name)
{
    // extension() keeps the dot and the match ignores ASCII case, so "x.SQLite3" matches while
    // "x.db" (a Paradox table) does not.
    const std::string ext = fs::path(name).extension().string();
    for (const char *known : {".sqlite", ".sqlite3", ".db3"})
        if (engine::EqualsAsciiNoCase(ext, known))
            return true;
    return false;
}

// The driver of a table file, and a type refused for a database table.
void ChooseDriver(TableReference &ref)
{
    // A type is refused for a database table. For a file, DriverOfTable may throw for an unknown
    // type, and a nullptr result leaves driver empty for MakeTable to refuse.
    if (ref.IsSql()) {
        if (!ref.options.type.empty())
            throw Error("\"" + ref.text + "\" is a table of a database; the table type \"" +
                        ref.options.type + "\" applies to table files");
        return;
    }
    const engine::FileTableDriver *driver = DriverOfTable(ref.path, ref.options.type);
    ref.driver = driver ? driver->names.front() : std::string();
}

} // namespace

TableReference AliasTableReference(const std::string &database, const std::string &table,
                                   const engine::AliasStore &aliases,
                                   const TableOpenOptions &options)
{
    TableReference ref;
    ref.text = database + ":" + table;
    ref.options = options;
    const auto alias = aliases.Resolve(database);
    if (!alias)
        throw engine::Error(engine::kErrConnect, "Unknown database alias '" + database + "'");
    // A folder alias (STANDARD driver) turns the table into a file path under its PATH, with '/'
    // added when missing; any other alias keeps database and table for the session.
    if (engine::EqualsAsciiNoCase(alias->Driver(), engine::kDriverStandard)) {
        std::string folder = alias->Param(engine::kParamPath);
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        ref.path = TableFilePath(folder, table, TableType::Default);
    } else {
        ref.database = database;
        ref.table = table;
    }
    ChooseDriver(ref);
    return ref;
}

TableReference ParseTableReference(const std::string &text, const engine::AliasStore &aliases,
                                   const TableOpenOptions &options)
{
    if (IsBlank(text))
        throw Error("No table given: write a file path, ALIAS:TABLE or FILE.sqlite:TABLE");
    const std::size_t colon = text.find(':');
    std::error_code ec;
    const std::string before = colon == std::string::npos ? text : text.substr(0, colon);
    // Three cases make a path: no ':' at all, the whole text naming something that exists, or a
    // '/' before the first ':' in a name that is not an SQLite file. "dir/t:1.csv" is a path;
    // "SALES:orders" goes on as an alias.
    if (colon == std::string::npos || fs::exists(text, ec) ||
        (before.find('/') != std::string::npos && !IsSqliteFileName(before))) {
        // A path (one holding ':' that does not exist yet included).
        TableReference ref;
        ref.text = text;
        ref.path = text;
        ref.options = options;
        ChooseDriver(ref);
        return ref;
    }
    // Everything after the first ':' is the table name, so "a.sqlite:x:y" names table "x:y".
    const std::string table = text.substr(colon + 1);
    if (IsBlank(before) || IsBlank(table))
        throw Error("\"" + text + "\": write ALIAS:TABLE or FILE.sqlite:TABLE");
    // Only SQLite names are checked here; whether any other name is known is left to Resolve.
    if (IsSqliteFileName(before) && !fs::is_regular_file(before, ec))
        throw Error("\"" + text + "\": there is no SQLite file \"" + before + "\"");
    TableReference ref = AliasTableReference(before, table, aliases, options);
    ref.text = text;
    return ref;
}

} // namespace vellum::core
