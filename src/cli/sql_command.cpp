// vellum-cli sql: run one SQL statement on an alias (or a folder or SQLite file); a result set
// is printed as CSV with a header line, a command prints the number of rows changed.
#include "cli/alias_file.h"
#include "cli/commands.h"
#include "cli/csv_output.h"

#include "engine/session.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sql_text.h"

#include <cstdlib>
#include <iostream>
#include <memory>

namespace vellum::cli {

namespace {

struct SqlOptions {
    std::string file;
    std::string alias;
    std::string statement;
    std::string user;
};

} // namespace

void RegisterSqlCommands(CLI::App &app)
{
    auto o = std::make_shared<SqlOptions>();
    CLI::App *cmd = app.add_subcommand(
        "sql", "Run an SQL statement on an alias, a folder of table files or an SQLite file");
    cmd->add_option("ALIAS", o->alias, "Alias name, folder or SQLite database file")->required();
    cmd->add_option("STATEMENT", o->statement, "The SQL statement")->required();
    cmd->add_option("--alias-file", o->file,
                    "The alias file (default: Aliases.ini in the program folder)");
    cmd->add_option("--user", o->user,
                    "User name for the login (the password is read from $VELLUM_DB_PASSWORD)");
    cmd->callback([o] {
        engine::Session session(engine::AliasStore::Load(AliasFilePath(o->file)));
        const char *password = std::getenv("VELLUM_DB_PASSWORD");
        engine::SqlConnection &c =
            session.ConnectAlias(o->alias, o->user, password ? password : "");
        if (!engine::StatementReturnsRows(o->statement)) {
            std::cout << c.Execute(o->statement) << " row(s) changed\n";
            return;
        }
        auto q = c.NewQuery(o->statement);
        q->Open();
        PrintCsv(*q, std::cout);
    });
}

} // namespace vellum::cli
