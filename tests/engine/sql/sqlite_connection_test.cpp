// The SQLite driver with real database files: tables with keys and indexes, live results and
// the update modes, parameters, transactions, bulk inserts, random access to large results,
// and shared connections of a session.
#include "temp_folder.h"

#include "engine/error.h"
#include "engine/session.h"
#include "engine/sql/keyset_cursor.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"

#include <gtest/gtest.h>

#include <array>

using namespace vellum::engine;
using vellum::engine::test::TempFolder;

namespace {

class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<SqliteConnection>(
            Alias{"test", {{"DRIVER", "SQLITE"}, {"DATABASE", m_dir.Path("test.sqlite")}}});
        m_db->Connect();
        m_db->Execute("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, "
                      "city TEXT, born DATE, paid BOOLEAN, amount REAL)");
        m_db->Execute("CREATE UNIQUE INDEX people_name ON people (name DESC)");
        m_db->Execute("INSERT INTO people VALUES (1, 'Smith', 'Paris', '1980-05-17', 1, 2.5), "
                      "(2, 'Baker', 'Rome', NULL, 0, NULL), (3, 'Adams', 'Paris', NULL, 1, 7)");
    }

    // The rows of a statement as text, fields separated by "|".
    std::vector<std::string> Rows(const std::string &sql)
    {
        auto q = m_db->NewQuery(sql);
        q->Open();
        std::vector<std::string> out;
        for (q->First(); !q->Eof(); q->Next()) {
            std::string line;
            for (int i = 0; i < q->FieldCount(); ++i)
                line += (i ? "|" : "") + q->FieldAt(i).AsString();
            out.push_back(line);
        }
        return out;
    }

    TempFolder m_dir;
    std::unique_ptr<SqliteConnection> m_db;
};

TEST_F(SqliteTest, TableOpensWithTypesKeyAndIndexes)
{
    auto t = m_db->OpenTable("people");
    EXPECT_EQ(t->DriverName(), "SQLITE");
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(t->FieldByName("id").DataType(), FieldType::ftLargeint);
    EXPECT_EQ(t->FieldByName("name").DataType(), FieldType::ftString);
    EXPECT_EQ(t->FieldByName("name").Size(), 20);
    EXPECT_EQ(t->FieldByName("born").DataType(), FieldType::ftDate);
    EXPECT_EQ(t->FieldByName("paid").DataType(), FieldType::ftBoolean);
    EXPECT_EQ(t->FieldByName("amount").DataType(), FieldType::ftFloat);
    EXPECT_EQ(t->FieldByName("born").AsString(), "1980-05-17");
    EXPECT_TRUE(t->FieldByName("paid").AsBoolean());

    const auto indexes = t->IndexDefs();
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0].name, "PRIMARY");
    EXPECT_TRUE(indexes[0].primary);
    EXPECT_EQ(indexes[0].FieldsText(), "id");
    EXPECT_EQ(indexes[1].name, "people_name");
    EXPECT_TRUE(indexes[1].unique);
    EXPECT_FALSE(indexes[1].primary);
    ASSERT_EQ(indexes[1].fields.size(), 1u);
    EXPECT_TRUE(indexes[1].fields[0].descending);

    t->SetIndexName("people_name");
    t->First();
    EXPECT_EQ(t->FieldByName("name").AsString(), "Smith");
}

TEST_F(SqliteTest, LiveTableWritesBackInsertsAndDeletes)
{
    auto t = m_db->OpenTable("people");
    ASSERT_TRUE(t->Live());
    ASSERT_TRUE(t->Locate("name", Value::Str("Baker")));
    t->Edit();
    t->FieldByName("city").SetAsString("Oslo");
    t->FieldByName("born").SetAsString("1975-01-02");
    t->Post();
    t->Append();
    t->FieldByName("id").SetAsInteger(10);
    t->FieldByName("name").SetAsString("O'Hara");
    t->Post();
    t->Append(); // the database gives the key
    t->FieldByName("name").SetAsString("Later");
    t->Post();
    EXPECT_EQ(t->FieldByName("id").AsInteger(), 11);
    t->Edit();
    t->FieldByName("city").SetAsString("Bern");
    t->Post();
    t->Delete();
    ASSERT_TRUE(t->Locate("name", Value::Str("Adams")));
    t->Delete();
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(Rows("SELECT id, name, city, born FROM people ORDER BY id"),
              (std::vector<std::string>{"1|Smith|Paris|1980-05-17", "2|Baker|Oslo|1975-01-02",
                                        "10|O'Hara||"}));
}

TEST_F(SqliteTest, UpdateModesDecideWhetherAnotherWritersChangeBlocks)
{
    struct Case {
        UpdateMode mode;
        bool otherChangesCity; // another writer changes the column we do not touch
        bool succeeds;
    };
    const Case cases[] = {
        {UpdateMode::WhereAll, true, false},
        {UpdateMode::WhereChanged, true, true},
        {UpdateMode::WhereKeyOnly, true, true},
        {UpdateMode::WhereAll, false, true},
    };
    for (const Case &c : cases) {
        m_db->Execute("UPDATE people SET city = 'Paris', amount = 2.5 WHERE id = 1");
        auto q = m_db->NewQuery("SELECT id, name, city, amount FROM people ORDER BY id");
        q->SetRequestLive(true);
        q->SetUpdateMode(c.mode);
        q->Open();
        ASSERT_TRUE(q->Live());
        EXPECT_EQ(q->FieldByName("city").AsString(), "Paris"); // the row as shown
        if (c.otherChangesCity)
            m_db->Execute("UPDATE people SET city = 'Lyon' WHERE id = 1");
        q->Edit();
        q->FieldByName("amount").SetAsFloat(9);
        if (c.succeeds) {
            q->Post();
            EXPECT_EQ(Rows("SELECT amount FROM people WHERE id = 1"),
                      std::vector<std::string>{"9"});
        } else {
            try {
                q->Post();
                FAIL() << "no conflict reported";
            } catch (const Error &e) {
                EXPECT_EQ(e.code(), kErrRecordChanged);
            }
            q->Cancel();
            EXPECT_EQ(Rows("SELECT amount FROM people WHERE id = 1"),
                      std::vector<std::string>{"2.5"});
        }
    }
}

TEST_F(SqliteTest, KeylessDuplicatesAreNotChangedTogether)
{
    m_db->Execute("CREATE TABLE log (msg TEXT, n INTEGER)");
    m_db->Execute("INSERT INTO log VALUES ('same', 1), ('same', 1), ('other', 2)");
    auto t = m_db->OpenTable("log");
    ASSERT_TRUE(t->Live());
    t->First();
    t->Edit();
    t->FieldByName("n").SetAsInteger(5);
    EXPECT_THROW(t->Post(), Error);
    t->Cancel();
    EXPECT_EQ(Rows("SELECT n FROM log ORDER BY rowid"), (std::vector<std::string>{"1", "1", "2"}));
    t->Last();
    t->Delete(); // a row that can be told apart goes
    EXPECT_EQ(Rows("SELECT count(*) FROM log"), std::vector<std::string>{"2"});
}

TEST_F(SqliteTest, QueriesThatCannotBeWrittenBackStayReadOnly)
{
    for (const char *sql :
         {"SELECT city, count(*) FROM people GROUP BY city",
          "SELECT p.name FROM people p JOIN people q ON p.id = q.id", "SELECT 1 AS x"}) {
        auto q = m_db->NewQuery(sql);
        q->SetRequestLive(true);
        q->Open();
        EXPECT_FALSE(q->Live()) << sql;
        EXPECT_FALSE(q->CanModify()) << sql;
    }
    auto plain = m_db->NewQuery("SELECT * FROM people");
    plain->Open(); // no live result asked for
    EXPECT_FALSE(plain->CanModify());
    EXPECT_THROW(plain->Edit(), Error);
}

TEST_F(SqliteTest, ParametersAreBoundNeverPasted)
{
    auto q = m_db->NewQuery("SELECT name FROM people WHERE city = ? ORDER BY name");
    q->SetParams({Value::Str("Paris' OR '1'='1")});
    q->Open();
    EXPECT_EQ(q->RecordCount(), 0);
    q->SetParams({Value::Str("Paris")});
    q->Open();
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(
        m_db->Execute("UPDATE people SET city = ? WHERE id > ?", {Value::Str("X"), Value::Int(1)}),
        2);
    try {
        m_db->Execute("SELEC oops");
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), kErrSql);
        EXPECT_NE(std::string(e.what()).find("syntax error"), std::string::npos) << e.what();
    }
}

TEST_F(SqliteTest, FilterAndRandomAccessOnALargeResult)
{
    auto bulk = m_db->BeginBulkInsert("people", {"id", "name", "amount"});
    for (int i = 100; i < 5100; ++i)
        bulk->Add({Value::Int(i), Value::Str("n" + std::to_string(i)), Value::Float(i % 7)});
    bulk->Finish();
    EXPECT_EQ(bulk->Count(), 5000);

    auto q = m_db->NewQuery("SELECT id, name, amount FROM people ORDER BY id");
    q->Open();
    EXPECT_EQ(q->RecordCount(), 5003);
    q->SetRecNo(4000);
    EXPECT_EQ(q->FieldByName("id").AsInteger(), 4000 - 4 + 100);
    q->SetRecNo(3); // behind the cursor: read again from the start
    EXPECT_EQ(q->FieldByName("name").AsString(), "Adams");
    q->Last();
    EXPECT_EQ(q->FieldByName("id").AsInteger(), 5099);

    q->SetFilter("amount = 6");
    q->SetFiltered(true);
    EXPECT_EQ(q->RecordCount(), 714);
}

// A sparse walk (an order's sample) reads the rows a full read gives; reads after its end
// neither start the statement again nor misnumber the rows.
TEST_F(SqliteTest, SparseReadsGiveTheRowsOfAFullRead)
{
    m_db->Execute(
        "WITH RECURSIVE s(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM s WHERE i < 1099) "
        "INSERT INTO people (id, name) SELECT i, 'n' || i FROM s");
    const std::string sql = "SELECT id, name FROM people ORDER BY name";
    auto full = m_db->OpenCursor(sql, {});
    auto sparse = m_db->OpenCursor(sql, {});
    std::vector<Value> a, b;
    std::int64_t read = 0;
    for (std::int64_t r = 0; sparse->TryReadSparse(r, b); r += 256, ++read) {
        ASSERT_TRUE(full->TryReadRow(r, a)) << r;
        EXPECT_EQ(a[0].ToText(), b[0].ToText()) << r;
    }
    EXPECT_EQ(read, 4); // rows 0, 256, 512 and 768 of 1003
    EXPECT_FALSE(sparse->TryReadSparse(2000, b));
    EXPECT_FALSE(sparse->TryReadRow(1003, b));
    ASSERT_TRUE(sparse->TryReadRow(1002, b));
    ASSERT_TRUE(full->TryReadRow(1002, a));
    EXPECT_EQ(a[0].ToText(), b[0].ToText());
    ASSERT_TRUE(sparse->TryReadRow(5, b));
    ASSERT_TRUE(full->TryReadRow(5, a));
    EXPECT_EQ(a[1].ToText(), b[1].ToText());
}

TEST_F(SqliteTest, TransactionsAndUnfinishedBulkInsertsRollBack)
{
    m_db->StartTransaction();
    EXPECT_TRUE(m_db->InTransaction());
    m_db->Execute("DELETE FROM people");
    m_db->Rollback();
    EXPECT_EQ(Rows("SELECT count(*) FROM people"), std::vector<std::string>{"3"});
    {
        auto bulk = m_db->BeginBulkInsert("people", {"id", "name"});
        bulk->Add({Value::Int(50), Value::Str("Gone")});
        EXPECT_THROW(bulk->Add({Value::Int(51), Value()}), Error); // NOT NULL
    }
    EXPECT_FALSE(m_db->InTransaction());
    EXPECT_EQ(Rows("SELECT count(*) FROM people"), std::vector<std::string>{"3"});
}

TEST_F(SqliteTest, BulkInsertInsideATransactionUsesASavepoint)
{
    m_db->StartTransaction();
    m_db->Execute("DELETE FROM people WHERE id = 3");
    {
        auto bulk = m_db->BeginBulkInsert("people", {"id", "name"});
        bulk->Add({Value::Int(60), Value::Str("Kept")});
        EXPECT_THROW(bulk->Add({Value::Int(61), Value()}), Error); // NOT NULL: this row only
        bulk->Add({Value::Int(62), Value::Str("Also kept")});
        bulk->Finish();
        EXPECT_EQ(bulk->Count(), 2);
    }
    EXPECT_TRUE(m_db->InTransaction()); // the commit is the transaction owner's
    {
        auto dropped = m_db->BeginBulkInsert("people", {"id", "name"});
        dropped->Add({Value::Int(70), Value::Str("Dropped")});
    } // unfinished: only its own rows go
    EXPECT_TRUE(m_db->InTransaction());
    EXPECT_EQ(Rows("SELECT id FROM people ORDER BY id"),
              (std::vector<std::string>{"1", "2", "60", "62"}));
    m_db->Rollback();
    EXPECT_EQ(Rows("SELECT id FROM people ORDER BY id"), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(SqliteTest, BulkAppendShowsRecordsAfterItsEndAndKeepsDefaults)
{
    m_db->Execute("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, "
                  "qty INTEGER DEFAULT 5, note TEXT)");
    EXPECT_EQ(m_db->DescribeTable("items").defaultColumns, std::vector<std::string>{"qty"});
    // The same records appended one by one and in bulk give the same rows.
    auto fill = [](QueryDataset &t) {
        std::vector<std::string> errors;
        const std::vector<std::array<const char *, 3>> records = {
            {"a", "1", ""}, {"b", "", "no qty"}, {"a", "2", "duplicate"}, {"c", "3", ""}};
        for (const auto &r : records) {
            t.Append();
            t.FieldByName("name").SetAsString(r[0]);
            t.FieldByName("qty").SetEditText(r[1]);
            t.FieldByName("note").SetEditText(r[2]);
            try {
                t.Post();
            } catch (const Error &e) {
                errors.push_back(e.what());
                t.Cancel();
            }
        }
        return errors;
    };
    auto plain = m_db->OpenTable("items");
    const std::vector<std::string> plainErrors = fill(*plain);
    const std::vector<std::string> plainRows = Rows("SELECT name, qty, note FROM items");
    ASSERT_EQ(plainRows.size(), 3u);
    EXPECT_EQ(plainRows[1], "b|5|no qty");
    ASSERT_EQ(plainErrors.size(), 1u);
    m_db->Execute("DELETE FROM items");

    auto bulk = m_db->OpenTable("items");
    ASSERT_TRUE(bulk->BeginBulkAppend());
    EXPECT_FALSE(bulk->BeginBulkAppend()); // one at a time
    EXPECT_EQ(fill(*bulk), plainErrors);
    EXPECT_EQ(bulk->RecordCount(), 0); // not shown yet
    bulk->EndBulkAppend();
    EXPECT_FALSE(bulk->InBulkAppend());
    EXPECT_EQ(bulk->RecordCount(), 3);
    EXPECT_EQ(Rows("SELECT name, qty, note FROM items"), plainRows);

    // Records of a bulk append that is not ended are written when the table closes.
    m_db->Execute("DELETE FROM items");
    ASSERT_TRUE(bulk->BeginBulkAppend());
    fill(*bulk);
    bulk->Close();
    EXPECT_EQ(Rows("SELECT name, qty, note FROM items"), plainRows);

    auto readOnly = m_db->NewQuery("SELECT name, count(*) FROM items GROUP BY name");
    readOnly->Open();
    EXPECT_FALSE(readOnly->BeginBulkAppend());
}

TEST_F(SqliteTest, StorageOrderReadsByRowIdAndStillFindsEditedRecords)
{
    m_db->Execute("CREATE TABLE codes (code VARCHAR(5) PRIMARY KEY, note TEXT)");
    m_db->Execute("INSERT INTO codes VALUES ('C', 'c'), ('A', 'a'), ('D', 'd'), ('B', 'b')");
    m_db->Execute("CREATE TABLE packed (code TEXT PRIMARY KEY, note TEXT) WITHOUT ROWID");
    m_db->Execute("INSERT INTO packed VALUES ('B', 'b'), ('A', 'a')");
    auto t = m_db->OpenTable("codes");
    auto codes = [&] {
        std::string out;
        for (t->First(); !t->Eof(); t->Next())
            out += t->FieldByName("code").AsString();
        return out;
    };
    EXPECT_EQ(codes(), "ABCD");
    ASSERT_TRUE(t->PreferStorageOrder(true));
    EXPECT_EQ(codes(), "CADB");
    // A record written in storage order is found again at its row.
    ASSERT_TRUE(t->Locate("code", Value::Str("D")));
    t->Edit();
    t->FieldByName("note").SetAsString("changed");
    t->Post();
    EXPECT_EQ(t->FieldByName("code").AsString(), "D");
    EXPECT_EQ(t->RecNo(), 3);
    EXPECT_EQ(Rows("SELECT note FROM codes WHERE code = 'D'"),
              (std::vector<std::string>{"changed"}));
    // An explicit order still wins; switching back gives the key order again.
    t->SetIndexFieldNames("note");
    EXPECT_EQ(codes(), "ABCD");
    t->SetIndexFieldNames("");
    EXPECT_EQ(codes(), "CADB");
    ASSERT_TRUE(t->PreferStorageOrder(false));
    EXPECT_EQ(codes(), "ABCD");

    auto packed = m_db->OpenTable("packed");
    EXPECT_FALSE(packed->PreferStorageOrder(true));
    auto people = m_db->NewQuery("SELECT * FROM people");
    people->Open();
    EXPECT_FALSE(people->PreferStorageOrder(true));
}

// Every row of a keyset is the same however it is reached: forward (each window after the
// last key of the one before), backward, by jumps, with dense keys (row N found by key
// arithmetic) and sparse ones (found by a sample of keys), and while streaming (windows read
// one after another from one statement).
TEST_F(SqliteTest, KeysetRowsAreTheSameForwardBackwardAndByJumps)
{
    for (const auto &[step, streaming] : {std::pair{1, false}, {3, false}, {1, true}, {3, true}}) {
        SCOPED_TRACE(std::to_string(step) + (streaming ? " streaming" : ""));
        m_db->Execute("DROP TABLE IF EXISTS k");
        m_db->Execute("CREATE TABLE k (id INTEGER PRIMARY KEY, name TEXT)");
        m_db->Execute("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < "
                      "19999) INSERT INTO k SELECT 7 + i * " +
                      std::to_string(step) + ", 'n' || i FROM s");
        KeysetCursor cursor(*m_db, "k", "id", "", {});
        cursor.SetStreaming(streaming);
        ASSERT_EQ(cursor.RowCount(), 20000);
        std::vector<Value> row;
        auto check = [&](std::int64_t r) {
            cursor.ReadRow(r, row);
            ASSERT_EQ(row.size(), 2u);
            ASSERT_EQ(row[0].ToInt(), 7 + r * step) << r;
            ASSERT_EQ(row[1].ToText(), "n" + std::to_string(r)) << r;
        };
        for (std::int64_t r = 0; r < 20000; ++r)
            check(r);
        for (std::int64_t r = 19999; r >= 0; r -= 7)
            check(r);
        for (const std::int64_t r : {255, 256, 257, 9000, 1, 19999, 12345, 767, 768, 0})
            check(r);
        for (std::int64_t r = 9000; r < 14000; ++r) // reading on from a jump
            check(r);
        EXPECT_THROW(cursor.ReadRow(20000, row), Error);
    }
}

// A sequential read steps one statement from window to window (starting another after a
// stretch of windows): the same rows as reading window by window, a write through the
// dataset midway, and the database free for other connections' writes once it ends.
TEST_F(SqliteTest, SequentialReadGivesTheSameRowsAndUnlocksAtItsEnd)
{
    constexpr std::int64_t kRows = 70000; // more than one stream's stretch of windows
    m_db->Execute("CREATE TABLE k (id INTEGER PRIMARY KEY, name TEXT)");
    m_db->Execute("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < " +
                  std::to_string(kRows - 1) + ") INSERT INTO k SELECT 5 + i * 3, 'n' || i FROM s");
    auto t = m_db->OpenTable("k");
    SqliteConnection other(
        Alias{"other", {{"DRIVER", "SQLITE"}, {"DATABASE", m_dir.Path("test.sqlite")}}});
    other.Connect();
    other.Execute("PRAGMA busy_timeout = 0"); // a write refused at once while locked
    {
        SequentialReadScope reading(*t);
        std::int64_t r = 0;
        for (t->First(); !t->Eof(); t->Next(), ++r) {
            ASSERT_EQ(t->FieldByName("id").AsInteger(), 5 + r * 3) << r;
            const std::string name = r == 30000 ? "changed" : "n" + std::to_string(r);
            ASSERT_EQ(t->FieldByName("name").AsString(), name) << r;
            if (r == 29999) { // the next record, changed through the dataset while reading
                t->Next();
                t->Edit();
                t->FieldByName("name").SetAsString("changed");
                t->Post();
                t->Prior();
            }
        }
        EXPECT_EQ(r, kRows);
        // Stopped midway: a statement is still open to go on with.
        std::int64_t last = 0;
        for (t->First(); t->RecNo() <= 4000; t->Next())
            last = t->FieldByName("id").AsInteger();
        EXPECT_EQ(last, 5 + 3999 * 3);
    }
    EXPECT_NO_THROW(other.Execute("UPDATE k SET name = 'other' WHERE id = 5"));
    EXPECT_EQ(Rows("SELECT name FROM k WHERE id IN (5, 90005) ORDER BY id"),
              (std::vector<std::string>{"other", "changed"}));
}

// Statements are kept between cursors of one text, never across a change of the schema, be
// it made by this connection or by another one.
TEST_F(SqliteTest, KeptStatementsFollowTheSchema)
{
    const std::string sql = "SELECT * FROM people WHERE id > ?";
    auto columns = [&] {
        auto cursor = m_db->OpenCursor(sql, {Value::Int(1)});
        std::vector<Value> row;
        EXPECT_TRUE(cursor->TryReadSparse(0, row));
        EXPECT_EQ(row.size(), cursor->Fields().size());
        return cursor->Fields().size();
    };
    EXPECT_EQ(columns(), 6u);
    EXPECT_EQ(columns(), 6u); // the kept statement, with another binding
    m_db->Execute("ALTER TABLE people ADD COLUMN extra TEXT");
    EXPECT_EQ(columns(), 7u);
    SqliteConnection other(
        Alias{"other", {{"DRIVER", "SQLITE"}, {"DATABASE", m_dir.Path("test.sqlite")}}});
    other.Connect();
    other.Execute("ALTER TABLE people ADD COLUMN more TEXT");
    EXPECT_EQ(m_db->OpenCursor(sql, {Value::Int(1)})->Fields().size(), 8u); // asked first
    EXPECT_EQ(columns(), 8u);
    other.Execute("ALTER TABLE people ADD COLUMN most TEXT");
    EXPECT_EQ(columns(), 9u);
    // Two cursors of one text at once each have a statement of their own.
    auto a = m_db->OpenCursor(sql, {Value::Int(0)});
    auto b = m_db->OpenCursor(sql, {Value::Int(2)});
    std::vector<Value> rowA, rowB;
    ASSERT_TRUE(a->TryReadSparse(0, rowA));
    ASSERT_TRUE(b->TryReadSparse(0, rowB));
    EXPECT_EQ(rowA[0].ToInt(), 1);
    EXPECT_EQ(rowB[0].ToInt(), 3);
    // A cursor that outlives its connection ends without harm.
    m_db->Disconnect();
    a.reset();
}

TEST_F(SqliteTest, TableNamesAndMissingTables)
{
    m_db->Execute("CREATE VIEW parisians AS SELECT * FROM people WHERE city = 'Paris'");
    EXPECT_EQ(m_db->TableNames(), (std::vector<std::string>{"parisians", "people"}));
    const auto all = m_db->TableNames(true);
    EXPECT_EQ(all.front(), "sqlite_master");
    EXPECT_THROW(m_db->DescribeTable("nothing"), Error);
    EXPECT_THROW(m_db->OpenTable("nothing"), Error);
}

TEST(Session, OneSharedConnectionPerAliasIgnoringCase)
{
    TempFolder dir;
    AliasStore aliases;
    aliases.Set(Alias{"Books", {{"DRIVER", "SQLITE"}, {"DATABASE", dir.Path("b.sqlite")}}});
    Session session(aliases);
    SqlConnection &a = session.ConnectAlias("books");
    SqlConnection &b = session.ConnectAlias("BOOKS", "user", "secret");
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(session.FindConnection("bOoKs"), &a);
    EXPECT_EQ(a.Param(kParamUserName), "user");
    EXPECT_EQ(a.Name(), "Books");
    // A database name that is a folder works as an alias of its own.
    SqlConnection &folder = session.ConnectAlias(dir.Path());
    EXPECT_EQ(folder.DriverName(), "STANDARD");
    EXPECT_THROW(session.ConnectAlias("nothing"), Error);
    auto q = session.NewQuery("books", "SELECT 1 AS one");
    q->Open();
    EXPECT_EQ(q->FieldByName("one").AsInteger(), 1);
    session.CloseAll();
    EXPECT_EQ(session.FindConnection("books"), nullptr);
    // A query whose connection was freed fails clearly instead of using it.
    q->Close();
    EXPECT_THROW(q->Open(), Error);
}

} // namespace
