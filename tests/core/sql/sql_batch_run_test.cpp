// The SQL batch runner: statement cutting, moving forwards and backwards, running on SQLite
// and PostgreSQL, and error reports with line numbers.
#include "postgres_server.h"
#include "temp_folder.h"

#include "core/abort.h"
#include "core/sql/sql_batch_run.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sql_connection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vellum;
using core::TSQLBatchRun;
using engine::test::PostgresServer;
using vellum::test::TempFolder;

namespace {

using Lines = std::vector<std::string>;

// One step of a walk: the move, what it returns, the line numbers and the statement read
// (its lines joined by "|").
struct Step {
    char move; // 'F' first, 'N' next, 'P' prior
    bool found;
    // lineStart and lineEnd bound the lines a move covered, with the end exclusive: B alone on
    // index 2 gives 2 and 3. The cases show that the range can also take in leading comment lines
    // or, when moving back, the separator line above.
    int lineStart, lineEnd;
    // Empty when the move finds nothing, which matches Joined of an empty line list.
    const char *statement;
};

// Builds the text that Step::statement and the literal cases are compared against. No "|" goes in
// front of the first line, so {"a", "", "b"} becomes "a||b" and an empty list gives "".
std::string Joined(const Lines &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += (text.empty() ? "" : "|") + line;
    return text;
}

// Any move other than 'F' or 'N' goes backwards. Each call passes true, but the walking test makes
// no SetDataset call, so it checks only how the text is cut.
bool Move(TSQLBatchRun &run, char move)
{
    switch (move) {
    case 'F':
        return run.FirstSQL(true);
    case 'N':
        return run.NextSQL(true);
    default:
        return run.PriorSQL(true);
    }
}

} // namespace

// Each case is a script and a walk through it. A move that finds nothing gives an empty statement
// and leaves the range as listed: in "separator at the end" the range ends on the trailing
// separator at 3..3, and in "two separators" the empty statement between them ends the walk at
// 2..2.
TEST(SqlBatchRun, WalksThroughScripts)
{
    struct Case {
        const char *name;
        Lines script;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"one line", {"select 1"}, {{'F', true, 0, 1, "select 1"}, {'N', false, 0, 1, ""}}},
        {"two statements",
         {"A", ";", "B"},
         {{'F', true, 0, 1, "A"}, {'N', true, 2, 3, "B"}, {'N', false, 2, 3, ""}}},
        {"separator at the end",
         {"A", ";", "B", ";"},
         {{'F', true, 0, 1, "A"}, {'N', true, 2, 3, "B"}, {'N', false, 3, 3, ""}}},
        {"last statement of two lines",
         {"A", ";", "B1", "B2"},
         {{'F', true, 0, 1, "A"}, {'N', true, 2, 4, "B1|B2"}, {'N', false, 2, 4, ""}}},
        {"two separators", {"A", ";", ";", "B"}, {{'F', true, 0, 1, "A"}, {'N', false, 2, 2, ""}}},
        {"back and forth",
         {"A", ";", "B", ";", "C"},
         {{'F', true, 0, 1, "A"},
          {'N', true, 2, 3, "B"},
          {'N', true, 4, 5, "C"},
          {'P', true, 1, 3, "B"},
          {'N', true, 4, 5, "C"},
          {'P', true, 1, 3, "B"},
          {'P', true, 0, 1, "A"},
          {'P', false, 0, 1, ""}}},
        {"leading comment and blank",
         {"// list", "", "select name from t"},
         {{'F', true, 0, 3, "select name from t"}}},
        {"indented comment, trailing comment kept",
         {"   // note", "select 1 // note"},
         {{'F', true, 0, 2, "select 1 // note"}}},
        {"semicolons behind text do not cut",
         {"select 1;", "select 2;"},
         {{'F', true, 0, 2, "select 1;|select 2;"}}},
        {"separator with blanks",
         {"A", "  ;\t", "B"},
         {{'F', true, 0, 1, "A"}, {'N', true, 2, 3, "B"}}},
        {"hyphen comments are sent",
         {"-- note", "select 1"},
         {{'F', true, 0, 2, "-- note|select 1"}}},
    };
    for (const Case &c : cases) {
        // A fresh runner for each case, so no position carries over from one script to the next.
        TSQLBatchRun run;
        run.SetSQLText(c.script);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step &s = c.steps[i];
            // Names the case and the step in every failure message, since all cases share one
            // test.
            const std::string where = std::string(c.name) + ", step " + std::to_string(i);
            EXPECT_EQ(Move(run, s.move), s.found) << where;
            EXPECT_EQ(run.LineStart(), s.lineStart) << where;
            EXPECT_EQ(run.LineEnd(), s.lineEnd) << where;
            EXPECT_EQ(Joined(run.CurrentSQL()), s.statement) << where;
        }
    }
}

// Separators cut only outside quotes, block comments and dollar-quoted bodies, and each case must
// give exactly the two statements listed. A "//" line in front of a statement is dropped and a
// "--" comment is kept, but neither opens a literal, so the apostrophe in "it's" or "don't" leaves
// the next ";" free to cut.
TEST(SqlBatchRun, SeparatorInsideLiteralsAndCommentsDoesNotCut)
{
    struct Case {
        const char *name;
        Lines script;
        std::vector<std::string> statements; // lines joined by "|"
    };
    const Case cases[] = {
        {"string literal",
         {"insert into t values ('a", ";", "// b", "", "c')", ";", "B"},
         {"insert into t values ('a|;|// b||c')", "B"}},
        {"doubled quote stays inside",
         {"select 'it''s", ";", "'", ";", "B"},
         {"select 'it''s|;|'", "B"}},
        {"quoted name",
         {"select \"a", ";", "\" from t", ";", "B"},
         {"select \"a|;|\" from t", "B"}},
        {"block comment",
         {"/* first", ";", "*/ select 1", ";", "B"},
         {"/* first|;|*/ select 1", "B"}},
        {"hyphen comment does not open a literal",
         {"select 1 -- it's", ";", "B"},
         {"select 1 -- it's", "B"}},
        {"slash comment line does not open a literal",
         {"// don't", "select 1", ";", "B"},
         {"select 1", "B"}},
        {"dollar body",
         {"create function f() returns int as $$", "begin", ";", "return 1;", "end",
          "$$ language plpgsql", ";", "B"},
         {"create function f() returns int as $$|begin|;|return 1;|end|$$ language plpgsql", "B"}},
        {"tagged dollar body holding $$",
         {"do $body$", "select '$$'", ";", "$body$", ";", "B"},
         {"do $body$|select '$$'|;|$body$", "B"}},
        {"parameter is no dollar quote", {"select $1", ";", "B"}, {"select $1", "B"}},
    };
    for (const Case &c : cases) {
        TSQLBatchRun run;
        run.SetSQLText(c.script);
        std::vector<std::string> got;
        for (const Lines &statement : run.Statements())
            got.push_back(Joined(statement));
        EXPECT_EQ(got, c.statements) << c.name;
        // Walking forwards and back again finds the same statements.
        ASSERT_TRUE(run.FirstSQL(true)) << c.name;
        // Every case cuts into exactly two statements, so one NextSQL reaches the last and one
        // PriorSQL returns to the first. The ASSERTs stop a case whose move fails before its text
        // is compared.
        ASSERT_TRUE(run.NextSQL(true)) << c.name;
        EXPECT_EQ(Joined(run.CurrentSQL()), c.statements.back()) << c.name;
        ASSERT_TRUE(run.PriorSQL(true)) << c.name;
        EXPECT_EQ(Joined(run.CurrentSQL()), c.statements.front()) << c.name;
    }
}

// With "GO" as the separator, a lone ";" line stays inside the statement. SetSQLTextFrom splits at
// CR LF, lone LF or lone CR and gives five lines here, with no empty line for the final break.
// CurrentSQLText joins the statement's lines back with a CR LF after each one, the last included.
TEST(SqlBatchRun, OwnSeparatorAndTextWithLineBreaks)
{
    TSQLBatchRun run;
    run.SetSeparator("GO");
    run.SetSQLTextFrom("A\r\n ; \r\nGO\nB\rGO\n");
    EXPECT_EQ(run.SQLText(), (Lines{"A", " ; ", "GO", "B", "GO"}));
    ASSERT_EQ(run.Statements().size(), 2u);
    EXPECT_EQ(run.Statements()[0], (Lines{"A", " ; "}));
    ASSERT_TRUE(run.FirstSQL(true));
    EXPECT_EQ(run.CurrentSQLText(), "A\r\n ; \r\n");
}

namespace {

// Ties a runner to a live query. Connect must come first, because the query is made from the
// connection and the runner is given a raw pointer to it. The Before and After hooks add B and A
// to m_events, so a test can see how many attempts began and which of them ended.
class SqlBatchRunDb : public ::testing::Test {
protected:
    void Connect(const engine::Alias &alias)
    {
        m_connection = engine::MakeConnection(alias);
        m_connection->Connect();
        m_query = m_connection->NewQuery("");
        m_run.SetDataset(m_query.get());
        m_run.BeforeExecuteSQL = [this](TSQLBatchRun &) { m_events += "B"; };
        m_run.AfterExecuteSQL = [this](TSQLBatchRun &) { m_events += "A"; };
    }
    void ConnectSqlite()
    {
        // The database file lies in the fixture's own temporary folder, so each test gets its own
        // file.
        Connect({"lite", {{"DRIVER", "SQLITE"}, {"DATABASE", m_dir.Path("t.sqlite")}}});
    }
    // Runs every statement from the first until a move finds none.
    int RunAll(bool exec = true)
    {
        int count = 0;
        // A failed statement that OnError handles still counts, because NextSQL then still reports
        // a statement found. The loop ends at the first move that finds none.
        for (bool found = m_run.FirstSQL(exec); found; found = m_run.NextSQL(exec))
            ++count;
        return count;
    }
    std::string Scalar(const std::string &sql)
    {
        // Returns the first value of the result as text, read through the connection and not
        // through m_query, which the runner uses.
        return engine::QueryScalar(*m_connection, sql).ToText();
    }

    // Members are destroyed in reverse order: the runner goes before the query it points at, the
    // query before its connection, and the folder holding the database file goes last.
    TempFolder m_dir;
    std::unique_ptr<engine::SqlConnection> m_connection;
    std::unique_ptr<engine::QueryDataset> m_query;
    TSQLBatchRun m_run;
    std::string m_events;
};

} // namespace

// The literal 'a ; b' spans a separator line and must stay one statement. The repeated key 1 is on
// the eighth line, index 7, and the handler reports it as 8-9. RunAll finds four statements, the
// failed one included, and the last insert still runs after the error.
TEST_F(SqlBatchRunDb, FailedStatementIsReportedWithItsLinesAndEarlierOnesStay)
{
    ConnectSqlite();
    m_run.SetSQLText({"create table t (id integer primary key, name text)", ";",
                      "// the second row repeats the key", "insert into t values (1, 'a", ";",
                      "b')", ";", "insert into t values (1, 'c')", ";",
                      "insert into t values (2, 'd')"});
    std::vector<std::string> errors;
    m_run.OnError = [&errors](const std::string &message, int start, int end) {
        errors.push_back(std::to_string(start) + "-" + std::to_string(end) + " " + message);
    };
    EXPECT_EQ(RunAll(), 4);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].substr(0, 4), "8-9 ");
    EXPECT_NE(errors[0].find("UNIQUE"), std::string::npos) << errors[0];
    EXPECT_EQ(m_events, "BABABABA"); // a reported error still ends its attempt normally
    // The rows are a\n;\nb and d: the literal keeps its line breaks, and the failed insert added
    // nothing.
    EXPECT_EQ(Scalar("select group_concat(name, '/') from t"), "a\n;\nb/d");
    // Counts only the last statement, the single-row insert of 2.
    EXPECT_EQ(m_run.LastRowsChanged(), 1);
}

TEST_F(SqlBatchRunDb, WithoutErrorHandlerTheErrorReachesTheCallerAndAStopEndsTheBatch)
{
    ConnectSqlite();
    m_run.SetSQLText({"create table t (id integer primary key)", ";",
                      "insert into nowhere values (1)", ";", "insert into t values (1)"});
    EXPECT_TRUE(m_run.FirstSQL(true));
    // Without OnError the exception leaves NextSQL, and the runner stays on the failed statement,
    // which starts at index 2.
    EXPECT_THROW(m_run.NextSQL(true), std::exception);
    EXPECT_EQ(m_events, "BAB"); // the failed attempt does not fire AfterExecuteSQL
    EXPECT_EQ(m_run.LineStart(), 2);

    // A caller that stops at the first error throws a silent abort from its handler.
    m_run.OnError = [](const std::string &, int, int) { throw core::Abort(); };
    // RunAll starts over at the create, which now fails because t already exists. The handler's
    // Abort ends the batch there, so the insert into t never runs and t stays empty.
    EXPECT_THROW(RunAll(), core::Abort);
    EXPECT_EQ(Scalar("select count(*) from t"), "0");
}

// With exec false, the first statement is opened as a result; here it is a two-line union giving
// two rows. Without a dataset, or with one set to a table instead of a query, a move still finds
// the statement and fires both hooks, but nothing reaches the database.
TEST_F(SqlBatchRunDb, OpensResultsAndRunsNothingWithoutAQuery)
{
    ConnectSqlite();
    m_run.SetSQLText({"select 1 as a", "union all select 2"});
    EXPECT_TRUE(m_run.FirstSQL(false));
    EXPECT_TRUE(m_query->Active());
    EXPECT_EQ(m_query->RecordCount(), 2);

    auto table = m_connection->NewQuery("");
    // The table is made directly on the connection, not through the runner.
    m_connection->Execute("create table t (id integer)");
    table->SetTable("t");
    for (engine::Dataset *dataset :
         {static_cast<engine::Dataset *>(nullptr), static_cast<engine::Dataset *>(table.get())}) {
        m_run.SetDataset(dataset);
        m_run.SetSQLText({"insert into t values (1)"});
        m_events.clear();
        EXPECT_TRUE(m_run.FirstSQL(true)); // found, though nothing runs
        EXPECT_FALSE(m_run.ExecuteSQL(true));
        // B and A fire once for FirstSQL and once for ExecuteSQL, though neither call ran the
        // insert.
        EXPECT_EQ(m_events, "BABA");
    }
    EXPECT_EQ(Scalar("select count(*) from t"), "0");
    // The loop left the table dataset set on the runner. Passing that dataset to Notification
    // clears it, so Dataset() gives null.
    m_run.Notification(table.get());
    EXPECT_EQ(m_run.Dataset(), nullptr);
}

// The check reads only the text: t does not exist and nothing runs. Any of these statements, in
// any letter case, rules out one shared transaction. The leading blanks of the first script do not
// trip the check.
TEST_F(SqlBatchRunDb, OneTransactionOnlyForSqliteScriptsWithoutTheirOwnControl)
{
    ConnectSqlite();
    m_run.SetSQLText({"insert into t values (1)", ";", "  insert into t values (2)"});
    EXPECT_TRUE(core::ScriptFitsOneTransaction(m_run, *m_connection));
    for (const char *own : {"begin", "COMMIT", "vacuum", "pragma journal_mode=wal", "End"}) {
        m_run.SetSQLText({"insert into t values (1)", ";", own});
        EXPECT_FALSE(core::ScriptFitsOneTransaction(m_run, *m_connection)) << own;
    }
    // A trigger body's BEGIN does not begin its statement.
    m_run.SetSQLText({"create trigger g after insert on t begin", "  select 1;", "end"});
    // The whole trigger is one statement starting with create, so its BEGIN and END sit inside it
    // and do not count.
    EXPECT_TRUE(core::ScriptFitsOneTransaction(m_run, *m_connection));
}

// Needs a shared PostgreSQL server. The test is skipped when there is none and fails when one
// exists but cannot be reached. The function body, quoted with $fn$, holds a literal spanning a
// ";" line and must be sent whole.
TEST_F(SqlBatchRunDb, PostgresDollarBodyRunsWhole)
{
    static PostgresServer &server = PostgresServer::Shared();
    if (server.Missing())
        GTEST_SKIP() << "PostgreSQL tests skipped: " << server.Problem();
    ASSERT_TRUE(server.Available()) << server.Problem();
    // The alias from the server gets the test account's user name and password before Connect.
    engine::Alias alias = server.ConnectionAlias("pg");
    alias.SetParam("USER NAME", PostgresServer::kUser);
    alias.SetParam("PASSWORD", PostgresServer::kPassword);
    Connect(alias);
    m_run.SetSQLText({"drop function if exists batch_two()", ";",
                      "create function batch_two() returns text as $fn$", "begin", "  return 'x",
                      ";", "y';", "end", "$fn$ language plpgsql", ";", "select batch_two() as v"});
    std::string error;
    m_run.OnError = [&error](const std::string &message, int, int) { error = message; };
    EXPECT_EQ(RunAll(false), 3); // commands run as commands, the query opens
    EXPECT_EQ(error, "");
    // The result is false here, on a PostgreSQL connection, even though no statement of the script
    // is transaction control.
    EXPECT_EQ(ScriptFitsOneTransaction(m_run, *m_connection), false);
    m_query->First();
    // The function returns the literal with its line breaks, which shows the body reached the
    // server uncut.
    EXPECT_EQ(m_query->FieldByName("v").AsString(), "x\n;\ny");
}
