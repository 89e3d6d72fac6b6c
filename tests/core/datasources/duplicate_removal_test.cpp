// Duplicate removal by key fields on real dBASE, Paradox and SQLite tables.
#include "core/datasources/duplicate_removal.h"

#include "core/error.h"
#include "datasource_fixture.h"
#include "engine/error.h"
#include "engine/paradox/paradox_dataset.h"
#include "engine/paradox/paradox_maintenance.h"
#include "engine/sql/query_dataset.h"
#include "postgres_server.h"

#include <gtest/gtest.h>

using namespace vellum;
using namespace vellum::core;
using vellum::core::test::MakeDbf;
using vellum::core::test::MakeSession;
using vellum::core::test::TempFolder;

namespace {

// "ID NAME" of every visible record in the dataset's order.
std::vector<std::string> Rows(engine::Dataset &d)
{
    // Rows walks from First to Eof, so it shows only what the dataset still exposes. After a dBASE
    // removal the flagged records are already hidden here even though the file still counts them.
    std::vector<std::string> rows;
    for (d.First(); !d.Eof(); d.Next())
        rows.push_back(d.FieldAt(0).AsString() + " " + d.FieldAt(1).AsString());
    return rows;
}

// Ignoring case, NAME repeats Smith three times (ids 5, 3, 1) and Baker twice (ids 1, 4), which
// leaves three extras. Exact case only repeats "Smith" (id 1). ID alone repeats 1 once. ID plus
// NAME never repeats, because "1 Baker" and "1 Smith" differ.
const std::vector<std::pair<int, std::string>> kPeople = {{5, "Smith"}, {1, "Baker"}, {3, "SMITH"},
                                                          {4, "baker"}, {2, "Adams"}, {1, "Smith"}};

// One table-driven case: the key field names, the case-sensitivity option, the count
// RemoveDuplicateRecords must return, and the rows Rows must show afterwards in table order.
struct DedupeCase {
    std::vector<std::string> keys;
    bool caseSensitive;
    std::int64_t removed;
    std::vector<std::string> left;
};

// Each row follows from kPeople kept in file order, with the first record of each key kept. For
// example, NAME ignoring case keeps 5 Smith, 1 Baker and 2 Adams and drops the later 3 SMITH, 4
// baker and 1 Smith, so 3 are removed.
const DedupeCase kCases[] = {
    {{"NAME"}, false, 3, {"5 Smith", "1 Baker", "2 Adams"}},
    {{"NAME"}, true, 1, {"5 Smith", "1 Baker", "3 SMITH", "4 baker", "2 Adams"}},
    {{"ID", "NAME"}, false, 0, {"5 Smith", "1 Baker", "3 SMITH", "4 baker", "2 Adams", "1 Smith"}},
    {{"ID"}, false, 1, {"5 Smith", "1 Baker", "3 SMITH", "4 baker", "2 Adams"}},
};

TEST(DuplicateRemoval, DbfKeepsTheFirstRecordOfEachKeyInTheTablesOrder)
{
    // Every case rebuilds the file in a fresh folder, because a removal changes the file the next
    // case would otherwise read.
    for (const DedupeCase &c : kCases) {
        SCOPED_TRACE(c.keys.front() + (c.caseSensitive ? " exact" : ""));
        TempFolder folder;
        const std::string path = folder.Path("people.dbf");
        MakeDbf(path, kPeople);
        engine::DbfDataset d;
        d.SetFileName(path);
        d.Open();
        // The second option member is false here and true in the pack test below, so these cases
        // only flag records and leave the file's record count untouched.
        EXPECT_EQ(RemoveDuplicateRecords(d, c.keys, {c.caseSensitive, false}), c.removed);
        // Removal must leave the dataset open so the caller can keep browsing it.
        EXPECT_TRUE(d.Active());
        EXPECT_EQ(Rows(d), c.left);
        // Flagged, not gone: the file still holds every record until packed.
        EXPECT_EQ(d.Table().RecordCount(), kPeople.size());
    }
}

TEST(DuplicateRemoval, DbfPackDropsTheDuplicatesFromTheFile)
{
    TempFolder folder;
    const std::string path = folder.Path("people.dbf");
    // The pack path is checked on the FoxPro flavour of the file.
    MakeDbf(path, kPeople, engine::DbfFlavor::FoxPro);
    engine::DbfDataset d;
    d.SetFileName(path);
    d.Open();
    EXPECT_EQ(RemoveDuplicateRecords(d, {"NAME"}, {false, true}), 3);
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"5 Smith", "1 Baker", "2 Adams"}));
    // Packing drops the three flagged records physically, so the table now holds only the
    // survivors.
    EXPECT_EQ(d.Table().RecordCount(), 3u);
}

TEST(DuplicateRemoval, ParadoxTableLosesItsDuplicates)
{
    TempFolder folder;
    const std::string path = folder.Path("people.db");
    // An empty table with a Long ID and a 10-character Alpha NAME, filled below in kPeople order
    // so that table order matches the dBASE cases.
    engine::CreateParadoxTable(
        path, {{"ID", engine::ParadoxType::Long, 4}, {"NAME", engine::ParadoxType::Alpha, 10}}, {});
    engine::ParadoxDataset d;
    d.SetFileName(path);
    d.Open();
    for (const auto &[id, name] : kPeople) {
        d.Append();
        d.FieldByName("ID").SetAsInteger(id);
        d.FieldByName("NAME").SetAsString(name);
        d.Post();
    }
    // The key is given in lower case and the options are defaulted. Getting 3 shows that the field
    // is found regardless of case and that the default comparison ignores case.
    EXPECT_EQ(RemoveDuplicateRecords(d, {"name"}), 3);
    // Closing and reopening proves the deletions reached the file and not only the open cursor.
    d.Close();
    d.Open();
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"5 Smith", "1 Baker", "2 Adams"}));
}

TEST(DuplicateRemoval, SqliteTablesDeleteByKeyOrRowIdInOneTransaction)
{
    // With a key, seq counts down from 10, so the primary-key order reverses insertion. Without
    // one, the table follows insertion order.
    for (const bool withKey : {true, false}) {
        SCOPED_TRACE(withKey);
        TempFolder folder;
        const auto session = MakeSession(folder);
        engine::SqlConnection &lite = session->ConnectAlias("lite");
        // The space in the table name makes every statement the removal builds depend on correct
        // identifier quoting.
        lite.Execute(withKey ? "CREATE TABLE \"odd t\" (id INTEGER, name TEXT, seq INTEGER "
                               "PRIMARY KEY)"
                             : "CREATE TABLE \"odd t\" (id INTEGER, name TEXT)");
        int seq = 10;
        for (const auto &[id, name] : kPeople)
            lite.Execute(
                withKey ? "INSERT INTO \"odd t\" VALUES (?, ?, ?)"
                        : "INSERT INTO \"odd t\" VALUES (?, ?)",
                withKey
                    ? std::vector<engine::Value>{engine::Value::Int(id), engine::Value::Str(name),
                                                 engine::Value::Int(seq--)}
                    : std::vector<engine::Value>{engine::Value::Int(id), engine::Value::Str(name)});
        const std::unique_ptr<engine::QueryDataset> t = lite.OpenTable("odd t");
        // The key is passed as "NAME" while the column is lower-case "name".
        EXPECT_EQ(RemoveDuplicateRecords(*t, {"NAME"}), 3);
        // Deletions run in one transaction that must be finished, not left open, when the call
        // returns.
        EXPECT_FALSE(lite.InTransaction());
        // With the key descending the table's order is the other way round: the last
        // inserted of each name stays.
        EXPECT_EQ(engine::QueryScalar(lite, "SELECT group_concat(id, ',') FROM (SELECT id FROM "
                                            "\"odd t\" ORDER BY id)")
                      .ToText(),
                  withKey ? "1,2,4" : "1,2,5");
        // The open dataset reflects the deletions without being reopened.
        EXPECT_EQ(t->RecordCount(), 3);
    }
}

TEST(DuplicateRemoval, PostgresTablesDeleteByKeyOrRowLocation)
{
    // One server is shared across tests. An absent server skips the test, while one that exists
    // but cannot be reached fails it.
    engine::test::PostgresServer &server = engine::test::PostgresServer::Shared();
    if (server.Missing())
        GTEST_SKIP() << "PostgreSQL tests skipped: " << server.Problem();
    ASSERT_TRUE(server.Available()) << server.Problem();
    const std::unique_ptr<engine::SqlConnection> pg =
        engine::MakeConnection(server.ConnectionAlias("pg"));
    pg->SetParam("USER NAME", engine::test::PostgresServer::kUser);
    pg->SetParam("PASSWORD", engine::test::PostgresServer::kPassword);
    pg->Connect();
    for (const bool withKey : {true, false}) {
        SCOPED_TRACE(withKey);
        // The table is dropped first so neither the previous loop pass nor an earlier run leaves
        // rows behind.
        pg->Execute("DROP TABLE IF EXISTS dedupe_t");
        pg->Execute(withKey ? "CREATE TABLE dedupe_t (id INTEGER, name TEXT, seq INTEGER "
                              "PRIMARY KEY)"
                            : "CREATE TABLE dedupe_t (id INTEGER, name TEXT)");
        int seq = 10;
        for (const auto &[id, name] : kPeople)
            pg->Execute(
                "INSERT INTO dedupe_t VALUES ($1, $2" + std::string(withKey ? ", $3)" : ")"),
                withKey
                    ? std::vector<engine::Value>{engine::Value::Int(id), engine::Value::Str(name),
                                                 engine::Value::Int(seq--)}
                    : std::vector<engine::Value>{engine::Value::Int(id), engine::Value::Str(name)});
        const std::unique_ptr<engine::QueryDataset> t = pg->OpenTable("dedupe_t");
        EXPECT_EQ(RemoveDuplicateRecords(*t, {"name"}), 3);
        EXPECT_FALSE(pg->InTransaction());
        // Worked through as in the SQLite test: with seq descending, ids 1 (Smith), 2 (Adams) and
        // 4 (baker) come first in key order. Without a key, table order keeps 5, 1 and 2.
        EXPECT_EQ(engine::QueryScalar(*pg, "SELECT string_agg(id::text, ',' ORDER BY id) FROM "
                                           "dedupe_t")
                      .ToText(),
                  withKey ? "1,2,4" : "1,2,5");
    }
    // Drop the table so the shared server is left without it.
    pg->Execute("DROP TABLE dedupe_t");
}

TEST(DuplicateRemoval, RefusesWithoutKeysMissingFieldsOrAnOrder)
{
    TempFolder folder;
    const std::string path = folder.Path("people.dbf");
    MakeDbf(path, kPeople);
    engine::DbfDataset d;
    d.SetFileName(path);
    d.Open();
    // Three refusals follow: an empty key list (core::Error), a field the table lacks
    // (engine::Error), and a dataset ordered by an index (engine::Error).
    EXPECT_THROW(RemoveDuplicateRecords(d, {}), core::Error);
    EXPECT_THROW(RemoveDuplicateRecords(d, {"CITY"}), engine::Error);
    d.SetIndexFieldNames("NAME");
    EXPECT_THROW(RemoveDuplicateRecords(d, {"NAME"}), engine::Error);
    // After clearing the index order, all six records are still visible, so none of the refused
    // calls deleted anything.
    d.SetIndexFieldNames("");
    EXPECT_EQ(Rows(d).size(), kPeople.size());
}

} // namespace
