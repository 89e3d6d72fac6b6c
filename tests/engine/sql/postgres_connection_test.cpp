// The PostgreSQL driver against a real server started for this run: logins, types, keys and
// indexes, live results, cursors over large results, parameters and COPY bulk inserts.
#include "postgres_fixture.h"

#include "engine/error.h"
#include "engine/sql/postgres_connection.h"
#include "engine/sql/query_dataset.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vellum::engine;
using vellum::engine::test::PostgresFixture;
using vellum::engine::test::PostgresServer;

namespace {

// Each test rebuilds the people table on the shared server. It has a serial key, a unique
// descending index on name, and two rows. The second row is null apart from its name and paid.
class PostgresTest : public PostgresFixture {
protected:
    void SetUp() override
    {
        PostgresFixture::SetUp();
        // The fixture leaves m_db null when the test is skipped or the server did not start, so
        // the table setup is left out.
        if (!m_db)
            return;
        // The drops come first because the server and its database are shared by every test in the
        // run.
        m_db->Execute("DROP TABLE IF EXISTS people; DROP TABLE IF EXISTS log");
        m_db->Execute("CREATE TABLE people (id serial PRIMARY KEY, name varchar(20) NOT NULL, "
                      "city text, amount numeric(10,2), born date, seen timestamp, paid boolean, "
                      "photo bytea)");
        m_db->Execute("CREATE UNIQUE INDEX people_name ON people (name DESC)");
        m_db->Execute("INSERT INTO people (name, city, amount, born, seen, paid, photo) VALUES "
                      "('Smith', 'Paris', 12.5, '1980-05-17', '2024-01-02 03:04:05.678901', "
                      "true, '\\x00ff41'), ('Baker', 'Rome', NULL, NULL, NULL, false, NULL)");
    }

    // Flattens each row to its fields joined by "|" through AsString.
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
};

// A failed login leaves the connection object in the session under its alias, and a later
// ConnectAlias reuses that same object.
TEST_F(PostgresTest, WrongLoginCarriesTheServersMessageThenTheSameConnectionRetries)
{
    Session session(m_aliases);
    try {
        session.ConnectAlias("PG", PostgresServer::kUser, "wrong");
        FAIL() << "connected with a wrong password";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), kErrConnect);
        EXPECT_NE(std::string(e.what()).find("password authentication failed"), std::string::npos)
            << e.what();
    }
    // The alias is found as "pg", "Pg" and "PG", so alias names match without regard to case.
    SqlConnection *first = session.FindConnection("pg");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->Connected());
    // The retry passes an empty user name and still connects.
    SqlConnection &c = session.ConnectAlias("Pg", "", PostgresServer::kPassword);
    EXPECT_EQ(&c, first);
    EXPECT_TRUE(c.Connected());
}

TEST_F(PostgresTest, TableTypesValuesKeyAndIndexes)
{
    auto t = m_db->OpenTable("people");
    EXPECT_EQ(t->DriverName(), "POSTGRESQL");
    // id is the only column with a server-side default, which comes from serial.
    EXPECT_EQ(m_db->DescribeTable("people").defaultColumns, std::vector<std::string>{"id"});
    EXPECT_EQ(t->FieldByName("id").DataType(), FieldType::ftInteger);
    EXPECT_EQ(t->FieldByName("name").DataType(), FieldType::ftString);
    EXPECT_EQ(t->FieldByName("name").Size(), 20);
    EXPECT_EQ(t->FieldByName("amount").DataType(), FieldType::ftFMTBcd);
    // Precision() gives the 2 decimals of numeric(10,2), not its 10 total digits.
    EXPECT_EQ(t->FieldByName("amount").Precision(), 2);
    EXPECT_EQ(t->FieldByName("born").DataType(), FieldType::ftDate);
    EXPECT_EQ(t->FieldByName("seen").DataType(), FieldType::ftDateTime);
    EXPECT_EQ(t->FieldByName("paid").DataType(), FieldType::ftBoolean);
    EXPECT_EQ(t->FieldByName("photo").DataType(), FieldType::ftBlob);
    ASSERT_TRUE(t->Locate("name", Value::Str("Smith")));
    EXPECT_DOUBLE_EQ(t->FieldByName("amount").AsFloat(), 12.5);
    EXPECT_EQ(t->FieldByName("born").AsString(), "1980-05-17");
    // The timestamp's six fractional digits come back as three.
    EXPECT_EQ(t->FieldByName("seen").AsString(), "2024-01-02 03:04:05.678");
    EXPECT_TRUE(t->FieldByName("paid").AsBoolean());
    // bytea comes back as raw bytes. The expected string is built with an explicit length of 3
    // because it begins with a zero byte.
    EXPECT_EQ(t->FieldByName("photo").AsString(), std::string("\0\xff"
                                                              "A",
                                                              3));

    // The primary key comes first, then the unique name index with its descending flag kept.
    const auto indexes = t->IndexDefs();
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_TRUE(indexes[0].primary);
    EXPECT_EQ(indexes[0].FieldsText(), "id");
    EXPECT_TRUE(indexes[1].unique);
    EXPECT_FALSE(indexes[1].primary);
    EXPECT_TRUE(indexes[1].fields.at(0).descending);
    EXPECT_EQ(m_db->TableNames(), std::vector<std::string>{"people"});
}

// WhereKeyOnly finds the row by its key alone, so the city changed by the other writer survives
// the post.
TEST_F(PostgresTest, LiveResultWritesBackByKey)
{
    auto q = m_db->NewQuery("SELECT id, name, city, paid FROM people ORDER BY id");
    q->SetRequestLive(true);
    q->SetUpdateMode(UpdateMode::WhereKeyOnly);
    q->Open();
    ASSERT_TRUE(q->Live());
    EXPECT_EQ(q->FieldByName("name").AsString(), "Smith");
    m_db->Execute("UPDATE people SET city = 'Lyon' WHERE id = 1"); // another writer
    q->Edit();
    q->FieldByName("name").SetAsString("O'Neil");
    q->FieldByName("paid").SetAsBoolean(false);
    q->Post();
    // The appended row gets an explicit id, and its city and paid stay null.
    q->Append();
    q->FieldByName("id").SetAsInteger(7);
    q->FieldByName("name").SetAsString("New");
    q->Post();
    // First then Next moves to the second row by id, which is Baker.
    q->First();
    q->Next();
    q->Delete(); // Baker
    EXPECT_EQ(Rows("SELECT id, name, city, paid FROM people ORDER BY id"),
              (std::vector<std::string>{"1|O'Neil|Lyon|False", "7|New||"}));

    q->Close();
    // With WhereAll the fetched values must still match. The city changed after the fetch, so Post
    // finds no row and throws kErrRecordChanged.
    q->SetUpdateMode(UpdateMode::WhereAll);
    q->Open();
    EXPECT_EQ(q->FieldByName("city").AsString(), "Lyon");
    m_db->Execute("UPDATE people SET city = 'Nice' WHERE id = 1");
    q->Edit();
    q->FieldByName("name").SetAsString("Lost");
    try {
        q->Post();
        FAIL() << "no conflict";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), kErrRecordChanged);
    }
    // Cancel drops the failed edit, and the row keeps O'Neil.
    q->Cancel();
    EXPECT_EQ(Rows("SELECT name FROM people WHERE id = 1"), std::vector<std::string>{"O'Neil"});
}

TEST_F(PostgresTest, LargeResultThroughACursorWithParameters)
{
    // $1 takes the row count from SetParams. RecordCount reports all 20000 rows, and SetRecNo is
    // 1-based when it jumps far ahead and back.
    auto q = m_db->NewQuery("SELECT n, 'row ' || n AS label FROM generate_series(1, $1) AS n");
    q->SetParams({Value::Int(20000)});
    q->Open();
    EXPECT_EQ(q->RecordCount(), 20000);
    q->SetRecNo(15001);
    EXPECT_EQ(q->FieldByName("label").AsString(), "row 15001");
    q->SetRecNo(2);
    EXPECT_EQ(q->FieldByName("n").AsInteger(), 2);
    // The filter works on top of the fetched result, leaving n from 1 to 10.
    q->SetFilter("n < 11");
    q->SetFiltered(true);
    EXPECT_EQ(q->RecordCount(), 10);

    auto show = m_db->NewQuery("SHOW server_encoding"); // not a cursor statement
    show->Open();
    EXPECT_EQ(show->FieldAt(0).AsString(), "UTF8");
    // The value goes as a parameter, so its quote and semicolon are stored as text. The table
    // still exists for the query that follows.
    EXPECT_EQ(m_db->Execute("UPDATE people SET city = $1 WHERE name = $2",
                            {Value::Str("x'; DROP TABLE people; --"), Value::Str("Baker")}),
              1);
    EXPECT_EQ(Rows("SELECT city FROM people WHERE name = 'Baker'"),
              std::vector<std::string>{"x'; DROP TABLE people; --"});
}

TEST_F(PostgresTest, BulkInsertThroughCopy)
{
    m_db->Execute("CREATE TABLE log (n integer, msg text, at date)");
    {
        auto bulk = m_db->BeginBulkInsert("log", {"n", "msg", "at"});
        // Tab, newline and backslash, which COPY's text format treats specially, come back
        // unchanged.
        bulk->Add({Value::Int(1), Value::Str("tab\there\nnew line \\ back"), Value::Date(36526)});
        // Value() is null, and the null text and date read back as empty.
        bulk->Add({Value::Int(2), Value(), Value()});
        for (int i = 3; i <= 1000; ++i)
            bulk->Add({Value::Int(i), Value::Str("m"), Value()});
        bulk->Finish();
        EXPECT_EQ(bulk->Count(), 1000);
    }
    EXPECT_EQ(Rows("SELECT msg, at FROM log WHERE n <= 2 ORDER BY n"),
              (std::vector<std::string>{"tab\there\nnew line \\ back|2000-01-01", "|"}));
    {
        auto bulk = m_db->BeginBulkInsert("log", {"n", "msg", "at"});
        bulk->Add({Value::Int(5000), Value::Str("dropped"), Value()});
    } // not finished: rolled back
    // The unfinished insert leaves no transaction open, and the count stays at 1000, so the row
    // 5000 was not stored.
    EXPECT_FALSE(m_db->InTransaction());
    EXPECT_EQ(Rows("SELECT count(*) FROM log"), std::vector<std::string>{"1000"});
}

} // namespace
