// The SQL manager's headless rules: the log and its trimming, the history, the ".sqm" SQL
// definition files (encrypted, without passwords, names kept inside their folder) and the
// execute, open and script commands on SQLite.
#include "temp_folder.h"

#include "core/abort.h"
#include "core/error.h"
#include "core/holder_cipher.h"
#include "core/sql/sql_definition.h"
#include "core/sql/sql_manager_run.h"
#include "engine/file_io.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sql_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace vellum;
using vellum::test::TempFolder;

namespace {

using Lines = std::vector<std::string>;

// Counts lines that equal text as a whole, not lines that merely contain it.
std::size_t Count(const Lines &lines, const std::string &text)
{
    std::size_t n = 0;
    for (const std::string &line : lines)
        n += line == text;
    return n;
}

} // namespace

// A timing entry logs the statement's first line that is not a "--" comment, trimmed (here "insert
// into t"), then the line number and seconds, then a dashed separator. An error entry logs a
// header with the line number, the statement, each line of the message, and the separator.
TEST(SqlRunLog, WritesTimingAndErrorEntries)
{
    core::SqlRunLog log;
    log.AddTiming("-- one row\r\n  insert into t\r\n values (1)", 2, 1.5);
    log.AddError("select nothing", 5, "no such column: nothing\nsecond line");
    EXPECT_EQ(log.Lines(),
              (Lines{"insert into t", "Execute time 2. row : 1.500 sec.", "--------------------",
                     "Error SQL in line: 5", "select nothing", "no such column: nothing",
                     "second line", "--------------------"}));
    // A translated format keeps its placeholders' places.
    log.timingFormat = "%d. sor: %*.*f mp";
    // The line number goes in first and the seconds second, printed with three decimals as 0.250.
    EXPECT_EQ(log.TimingLine(7, 0.25), "7. sor: 0.250 mp");
}

// Each timing entry adds three lines, so the loop stops just past kMaxLines. The next entry first
// clears the whole log instead of dropping old lines, which leaves only the error's four lines.
TEST(SqlRunLog, IsClearedWhenBeyondAThousandLinesBeforeTheNextEntry)
{
    core::SqlRunLog log;
    while (log.Lines().size() <= core::SqlRunLog::kMaxLines)
        log.AddTiming("select 1", 0, 0.0);
    const std::size_t before = log.Lines().size();
    EXPECT_GT(before, core::SqlRunLog::kMaxLines);
    log.AddError("bad", 1, "boom");
    EXPECT_EQ(log.Lines(), (Lines{"Error SQL in line: 1", "bad", "boom", "--------------------"}));
}

// Add cuts a text at its separator lines into one entry per statement. Back walks from the newest
// entry to the oldest, and Forward walks back again.
TEST(SqlHistory, RecallsStatementsBackAndForth)
{
    core::SqlHistory history;
    // An empty history has nothing to recall.
    EXPECT_EQ(history.Back(), std::nullopt);
    history.Add("select 1");
    history.Add("insert into t values (';')\n;\nselect 2\nfrom t");
    // One script of every text, each followed by a separator line.
    EXPECT_EQ(history.Lines(), (Lines{"select 1", ";", "insert into t values (';')", ";",
                                      "select 2", "from t", ";"}));
    // Two texts give three entries, because the second text held two statements.
    EXPECT_EQ(history.Count(), 3);
    EXPECT_EQ(history.Back(), "select 2\nfrom t");
    EXPECT_EQ(history.Back(), "insert into t values (';')");
    EXPECT_EQ(history.Back(), "select 1");
    EXPECT_EQ(history.Back(), std::nullopt); // stays on the oldest
    EXPECT_EQ(history.Forward(), "insert into t values (';')");
    EXPECT_EQ(history.Forward(), "select 2\nfrom t");
    EXPECT_EQ(history.Forward(), ""); // past the newest: empty
    EXPECT_EQ(history.Back(), "select 2\nfrom t");
    // A new text puts browsing behind it again.
    history.Back();
    history.Add("select 3");
    EXPECT_EQ(history.Back(), "select 3");
}

// The file is the output folder, then SQLManFiles, then the trimmed name with .sqm; a slash is
// added when the folder lacks one. Empty, blank and dot names, and names with a slash, throw, so
// no name reaches outside that folder. An entry's short name is the text before " - ".
TEST(SqlDefinition, ShortNamesStayInsideTheFolder)
{
    EXPECT_EQ(core::SqlDefinitionFile("/out/", "orders"), "/out/SQLManFiles/orders.sqm");
    EXPECT_EQ(core::SqlDefinitionFile("/out", " orders "), "/out/SQLManFiles/orders.sqm");
    for (const char *bad : {"", "   ", "a/b", "..", ".", "../secret"})
        EXPECT_THROW(core::SqlDefinitionFile("/out/", bad), core::Error) << bad;
    EXPECT_EQ(core::ShortNameOfEntry("orders - All orders - 2024"), "orders");
    EXPECT_EQ(core::ShortNameOfEntry("plain"), "plain");
}

// Keys named PASSWORD, in upper or lower case and with or without blanks around "=", are left out
// of the saved file, while other login keys stay. The bytes on disk are encrypted, and decrypting
// them with HolderFileKey shows the text.
TEST(SqlDefinition, SavesEncryptedWithoutPasswordsAndReadsBack)
{
    TempFolder dir;
    const std::string out = dir.Path() + "/";
    core::TStringHolder holder;
    holder.Strings() = {"[DbSource]", "DBS_DBTYPE = 2",       "DBS_BDEQALIAS = lite",
                        "[SDBLOGIN]", "USER_NAME = anna",     "PASSWORD = Tit0k!",
                        "[DDBLOGIN]", "password=other-Secret"};
    core::SqlDefinition definition{
        {"select name", "from cities"}, "All the cities", {"NAME", "ID"}};
    core::WriteSqlDefinition(holder, definition);
    const std::string file = core::SqlDefinitionFile(out, "cities");
    core::SaveSqlDefinition(holder, file); // makes the folder
    ASSERT_TRUE(engine::FileExists(file));

    const std::string bytes = engine::ReadWholeFile(file);
    EXPECT_EQ(bytes.find("select name"), std::string::npos) << "stored in clear";
    const std::string plain = core::DecryptHolderBytes(bytes, core::HolderFileKey());
    EXPECT_NE(plain.find("from cities"), std::string::npos);
    for (const char *secret : {"Tit0k!", "other-Secret", "PASSWORD", "password"})
        EXPECT_EQ(plain.find(secret), std::string::npos) << secret;
    EXPECT_NE(plain.find("USER_NAME = anna"), std::string::npos);

    core::TStringHolder loaded;
    ASSERT_TRUE(core::LoadSqlDefinition(loaded, file));
    const core::SqlDefinition back = core::ReadSqlDefinition(loaded);
    // The SQL lines, the long name and the follow fields read back as they were written.
    EXPECT_EQ(back.sql, definition.sql);
    EXPECT_EQ(back.longName, definition.longName);
    EXPECT_EQ(back.followFields, definition.followFields);
    EXPECT_EQ(loaded.ReadString("DbSource", "DBS_BDEQSQL", ""), "DbSourceDBS_BDEQSQL");
    EXPECT_EQ(loaded.ReadString("DbSource", "DBS_BDEQALIAS", ""), "lite");
}

// Definitions are listed by their "short - long" entry text in sorted order, whatever order they
// were saved in. A file without .sqm and a folder named like a definition are not listed, and a
// missing output folder gives an empty list.
TEST(SqlDefinition, ListsDefinitionFilesSortedByEntry)
{
    TempFolder dir;
    const std::string out = dir.Path() + "/";
    for (const auto &[name, longName] :
         std::vector<std::pair<std::string, std::string>>{{"zeta", "Last"}, {"alpha", "First"}}) {
        core::TStringHolder h;
        core::WriteSqlDefinition(h, {{"select 1"}, longName, {}});
        core::SaveSqlDefinition(h, core::SqlDefinitionFile(out, name));
    }
    engine::WriteFileAtomically(core::SqlDefinitionFolder(out) + "notes.txt", "not a definition");
    std::filesystem::create_directories(core::SqlDefinitionFolder(out) + "folder.sqm");
    std::vector<std::string> texts;
    for (const core::SqlDefinitionEntry &entry : core::ListSqlDefinitions(out))
        texts.push_back(entry.Text());
    EXPECT_EQ(texts, (Lines{"alpha - First", "zeta - Last"}));
    EXPECT_TRUE(core::ListSqlDefinitions(dir.Path("missing")).empty());
}

namespace {

// Each test gets a fresh SQLite file with an empty table t and a query on it, which the run
// borrows.
class SqlManagerRunOnSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_connection = engine::MakeConnection(
            {"lite", {{"DRIVER", "SQLITE"}, {"DATABASE", m_dir.Path("t.sqlite")}}});
        m_connection->Connect();
        m_connection->Execute("CREATE TABLE t (n INTEGER)");
        m_query = m_connection->NewQuery("select n from t");
    }
    std::string Scalar(const std::string &sql)
    {
        return engine::QueryScalar(*m_connection, sql).ToText();
    }
    // Counts the log lines that begin with "Execute time ", one for each statement that ran.
    std::size_t TimingLines() const
    {
        std::size_t n = 0;
        for (const std::string &line : m_run.Log().Lines())
            n += line.rfind("Execute time ", 0) == 0;
        return n;
    }

    // Members are destroyed in reverse order: the run goes first, then the query, then its
    // connection, then the folder holding the database file.
    TempFolder m_dir;
    std::unique_ptr<engine::SqlConnection> m_connection;
    std::unique_ptr<engine::QueryDataset> m_query;
    core::SqlManagerRun m_run;
};

} // namespace

// Progress is reported once before the first statement and once after each, as (done, total).
// Every statement gets a three-line entry, so three statements give nine log lines.
TEST_F(SqlManagerRunOnSqlite, RunsAScriptWithATimingPerStatement)
{
    std::vector<std::pair<int, int>> progress;
    m_run.OnProgress = [&](int done, int total) { progress.emplace_back(done, total); };
    const core::SqlScriptResult result =
        m_run.RunScript(*m_query, "insert into t values (1)\n;\ninsert into t values (2)\n;\n"
                                  "// a comment\ninsert into t values (3)");
    EXPECT_EQ(result.ran, 3);
    EXPECT_EQ(result.failedLine, 0);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(Scalar("select group_concat(n) from t"), "1,2,3");
    EXPECT_EQ(TimingLines(), 3u);
    EXPECT_EQ(Count(m_run.Log().Lines(), "--------------------"), 3u);
    // Each entry: the statement, its line (from 0, the comment line in front counts) and time.
    const Lines &log = m_run.Log().Lines();
    ASSERT_EQ(log.size(), 9u);
    for (const auto &[index, statement, prefix] :
         std::vector<std::tuple<std::size_t, std::string, std::string>>{
             {0, "insert into t values (1)", "Execute time 0. row : "},
             {3, "insert into t values (2)", "Execute time 2. row : "},
             {6, "insert into t values (3)", "Execute time 4. row : "}}) {
        EXPECT_EQ(log[index], statement);
        EXPECT_EQ(log[index + 1].rfind(prefix, 0), 0u) << log[index + 1];
        EXPECT_TRUE(log[index + 1].ends_with(" sec.")) << log[index + 1];
    }
    EXPECT_TRUE(m_run.History().Lines().empty()); // a script run makes no history entry
}

// The failing insert is on index 2 and failedLine gives 3, one higher. ran counts only the
// statement that succeeded. The log's error entry carries that 3, the statement, and a message
// naming the missing table.
TEST_F(SqlManagerRunOnSqlite, AFailedStatementEndsTheScriptAndNamesItsLine)
{
    const core::SqlScriptResult result =
        m_run.RunScript(*m_query, "insert into t values (1)\n;\ninsert into nowhere values (2)\n;\n"
                                  "insert into t values (3)");
    EXPECT_EQ(result.ran, 1);
    EXPECT_EQ(result.failedLine, 3);
    // The statement before stays done; the one behind never ran.
    EXPECT_EQ(Scalar("select group_concat(n) from t"), "1");
    const Lines &log = m_run.Log().Lines();
    const auto error = std::find(log.begin(), log.end(), "Error SQL in line: 3");
    ASSERT_NE(error, log.end());
    EXPECT_EQ(*(error + 1), "insert into nowhere values (2)");
    EXPECT_NE((error + 2)->find("nowhere"), std::string::npos) << *(error + 2);
    EXPECT_EQ(log.back(), "--------------------");
}

// Two separators in a row leave an empty statement, and the run ends there, so the second insert
// is never reached.
TEST_F(SqlManagerRunOnSqlite, AnEmptyStatementEndsTheScript)
{
    const core::SqlScriptResult result =
        m_run.RunScript(*m_query, "insert into t values (1)\n;\n;\ninsert into t values (2)");
    EXPECT_EQ(result.ran, 1);
    EXPECT_EQ(Scalar("select count(*) from t"), "1");
}

TEST_F(SqlManagerRunOnSqlite, AStopEndsTheScriptBetweenStatements)
{
    m_run.ProcessMessages = [&] { m_run.Stop(); }; // the user presses Stop during statement 1
    const core::SqlScriptResult result =
        m_run.RunScript(*m_query, "insert into t values (1)\n;\ninsert into t values (2)\n;\n"
                                  "insert into t values (3)");
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.ran, 1);
    EXPECT_EQ(Scalar("select count(*) from t"), "1");
    EXPECT_EQ(m_run.Log().Lines().back(), "Stopped before line 3.");
    EXPECT_FALSE(m_run.Running());
}

// Execute runs only the first statement through the borrowed query, then puts back the query's own
// SQL and reopens it, so the query shows 9 and 1. The whole text goes to the history, cut into its
// two statements.
TEST_F(SqlManagerRunOnSqlite, ExecuteRunsTheFirstStatementAndGivesTheQueryBack)
{
    m_connection->Execute("insert into t values (9)");
    m_query->Open();
    EXPECT_TRUE(m_run.Execute(*m_query, "insert into t values (1)\n;\ninsert into t values (2)"));
    EXPECT_EQ(Scalar("select group_concat(n) from t"), "9,1");
    EXPECT_EQ(m_query->SQL(), Lines{"select n from t"});
    EXPECT_TRUE(m_query->Active());
    EXPECT_EQ(m_query->RecordCount(), 2);
    EXPECT_EQ(m_run.History().Lines(),
              (Lines{"insert into t values (1)", ";", "insert into t values (2)", ";"}));

    // A failure is logged and the query is given back all the same.
    EXPECT_FALSE(m_run.Execute(*m_query, "delete from nowhere"));
    EXPECT_EQ(m_query->SQL(), Lines{"select n from t"});
    EXPECT_TRUE(m_query->Active());
    EXPECT_NE(
        std::find(m_run.Log().Lines().begin(), m_run.Log().Lines().end(), "Error SQL in line: 1"),
        m_run.Log().Lines().end());
}

// Open makes the first statement the query's result, skipping the blank line in front, and runs
// nothing after it, so the delete is left alone. The whole text still goes to the history.
TEST_F(SqlManagerRunOnSqlite, OpenMakesTheFirstStatementTheResult)
{
    m_connection->Execute("insert into t values (4), (5)");
    EXPECT_TRUE(m_run.Open(*m_query, "\nselect n * 10 as tens\nfrom t\n;\ndelete from t"));
    ASSERT_TRUE(m_query->Active());
    EXPECT_EQ(m_query->FieldNames(), (Lines{"tens"}));
    EXPECT_EQ(m_query->RecordCount(), 2);
    EXPECT_EQ(Scalar("select count(*) from t"), "2"); // the second statement never ran
    // The whole text went to the history.
    EXPECT_EQ(m_run.History().Back(), "delete from t");
    EXPECT_EQ(m_run.History().Back(), "select n * 10 as tens\nfrom t");
}
