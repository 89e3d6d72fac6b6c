// vellum-cli sql: run one SQL statement on an alias (or a folder or SQLite file); a result set
// is printed as CSV with a header line, a command prints the number of rows changed. With
// --file, a script of statements cut by separator lines runs one statement at a time.
#include "cli/alias_file.h"
#include "cli/commands.h"
#include "cli/csv_output.h"

#include "core/abort.h"
#include "core/error.h"
#include "core/sql/sql_batch_run.h"
#include "engine/file_io.h"
#include "engine/session.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sql_text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace vellum::cli {

namespace {

struct SqlOptions {
    std::string file;
    std::string alias;
    std::string statement;
    std::string user;
    std::string script;
    std::string separator{core::TSQLBatchRun::kSeparator};
    bool stopOnError = false;
};

std::string ReadScript(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw core::Error("Cannot read the script \"" + path + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Milliseconds(std::chrono::steady_clock::duration elapsed)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms",
                  std::chrono::duration<double, std::milli>(elapsed).count());
    return text;
}

// Runs the script statement by statement: one line per statement (its number, line, first
// line, rows and time), result sets as CSV below their line, errors on stderr. Returns whether
// every statement ran.
bool RunScript(engine::SqlConnection &connection, const SqlOptions &o)
{
    core::TSQLBatchRun run;
    run.SetSeparator(o.separator);
    run.SetSQLTextFrom(ReadScript(o.script));
    std::unique_ptr<engine::QueryDataset> query = connection.NewQuery("");
    run.SetDataset(query.get());

    int number = 0;
    int failures = 0;
    bool failed = false;
    std::chrono::steady_clock::time_point started;
    run.BeforeExecuteSQL = [&](core::TSQLBatchRun &) {
        ++number;
        failed = false;
        started = std::chrono::steady_clock::now();
    };
    std::string line; // reused: one line per statement is written at once
    const auto heading = [&]() -> const std::string & {
        line.clear();
        line += std::to_string(number);
        line += " (line ";
        line += std::to_string(run.StatementLine() + 1);
        line += ") ";
        line += run.CurrentSQL().front();
        return line;
    };
    run.OnError = [&](const std::string &message, int, int) {
        failed = true;
        ++failures;
        std::cout << std::flush;
        std::cerr << "Statement " << heading() << " failed: " << message << '\n';
        if (o.stopOnError)
            throw core::Abort();
    };
    run.AfterExecuteSQL = [&](core::TSQLBatchRun &) {
        if (failed)
            return;
        const std::string time = Milliseconds(std::chrono::steady_clock::now() - started);
        const bool result = query->Active();
        heading();
        line += ": ";
        line += std::to_string(result ? query->RecordCount() : run.LastRowsChanged());
        line += result ? " row(s), " : " row(s) changed, ";
        line += time;
        line += '\n';
        std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
        if (result) {
            PrintCsv(*query, std::cout);
            query->Close();
        }
    };

    // One transaction spares SQLite a journal sync per statement; a failed statement undoes
    // only itself, so the ones before it are committed all the same.
    const bool oneTransaction = core::ScriptFitsOneTransaction(run, connection);
    if (oneTransaction)
        connection.StartTransaction();
    const auto commit = [&] {
        if (oneTransaction && connection.InTransaction())
            connection.Commit();
    };
    try {
        // Unlike the SQL manager, which stops at a blank statement between two separators,
        // the command line steps over it and runs the statements behind it.
        const int count = static_cast<int>(run.SQLText().size());
        bool found = run.FirstSQL(false);
        while (found || (run.LineStart() < count - 1 && run.LineEnd() < count))
            found = run.NextSQL(false);
    } catch (const core::Abort &) {
        commit();
        return false;
    } catch (...) {
        if (oneTransaction)
            connection.Rollback();
        throw;
    }
    commit();
    return failures == 0;
}

} // namespace

void RegisterSqlCommands(CLI::App &app)
{
    auto o = std::make_shared<SqlOptions>();
    CLI::App *cmd = app.add_subcommand(
        "sql", "Run an SQL statement or a script on an alias, a folder of table files or an "
               "SQLite file");
    cmd->add_option("ALIAS", o->alias, "Alias name, folder or SQLite database file")->required();
    CLI::Option *statement = cmd->add_option("STATEMENT", o->statement, "The SQL statement");
    CLI::Option *script =
        cmd->add_option("--file", o->script,
                        "Run a script: statements cut by separator lines, one at a time")
            ->check(CLI::ExistingFile);
    statement->excludes(script);
    cmd->add_option("--separator", o->separator,
                    "The separator line of the script (default: a line holding only \";\")")
        ->needs(script);
    cmd->add_flag("--stop-on-error", o->stopOnError,
                  "Stop the script at the first failed statement (else report it and go on)")
        ->needs(script);
    cmd->add_option("--alias-file", o->file,
                    "The alias file (default: Aliases.ini in the program folder)");
    cmd->add_option("--user", o->user,
                    "User name for the login (the password is read from $VELLUM_DB_PASSWORD)");
    cmd->callback([o, statement, script] {
        if (statement->count() == 0 && script->count() == 0)
            throw CLI::RequiredError("STATEMENT or --file");
        engine::Session session(engine::AliasStore::Load(AliasFilePath(o->file)));
        const char *password = std::getenv("VELLUM_DB_PASSWORD");
        engine::SqlConnection &c =
            session.ConnectAlias(o->alias, o->user, password ? password : "");
        if (script->count() > 0) {
            if (!RunScript(c, *o))
                SetExitCode(kExitError);
            return;
        }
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
