// SQL over a folder of table files: reading and joining delimited text tables by file name,
// changing them, and CREATE/DROP TABLE making and deleting files.
#include "temp_folder.h"

#include "engine/dbf/dbf_table.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/sql/local_sql_connection.h"
#include "engine/sql/query_dataset.h"

#include <gtest/gtest.h>

using namespace vellum::engine;
using vellum::engine::test::TempFolder;

namespace {

// Each test gets a fresh folder holding two comma-separated tables, one file whose extension no
// driver reads, and a STANDARD connection to that folder that is already connected.
class LocalSqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows end in CRLF, the first line gives the column names, and the second row has a
        // quoted value that contains a comma.
        WriteFileAtomically(m_dir.Path("people.csv"),
                            "ID,NAME,CITY\r\n1,Smith,P\r\n2,\"Baker, Jr.\",R\r\n3,Adams,P\r\n");
        WriteFileAtomically(m_dir.Path("Cities.txt"), "CODE,TITLE\r\nP,Paris\r\nR,Rome\r\n");
        WriteFileAtomically(m_dir.Path("notes.md"), "not a table");
        m_db = std::make_unique<LocalSqlConnection>(
            Alias{"folder", {{"DRIVER", "STANDARD"}, {"PATH", m_dir.Path()}}});
        m_db->Connect();
    }

    // Opens the statement and walks it from First to Eof. Each row becomes one string with the
    // fields joined by "|" through AsString, so a null field shows as nothing between two bars.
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
    std::unique_ptr<LocalSqlConnection> m_db;
};

TEST_F(LocalSqlTest, SelectsAndJoinsByFileNameWithOrWithoutExtension)
{
    // Only files that a driver reads are listed, with their extensions and sorted without regard
    // to case, so notes.md is left out.
    EXPECT_EQ(m_db->TableNames(), (std::vector<std::string>{"Cities.txt", "people.csv"}));
    // A table name matches a file with or without its extension and in any case: "cities.TXT"
    // reaches Cities.txt, and "people" reaches people.csv.
    EXPECT_EQ(Rows("SELECT p.NAME, c.TITLE FROM people p JOIN \"cities.TXT\" c "
                   "ON c.CODE = p.CITY WHERE p.ID >= 2 ORDER BY p.NAME"),
              (std::vector<std::string>{"Adams|Paris", "Baker, Jr.|Rome"}));
    EXPECT_EQ(Rows("SELECT count(*) FROM \"people.csv\""), std::vector<std::string>{"3"});
    // notes.md is not a table, so naming it in a query throws. A name with a parent-folder step is
    // refused in the same way.
    EXPECT_THROW(Rows("SELECT * FROM notes"), Error);
    EXPECT_THROW(Rows("SELECT * FROM \"../people\""), Error);
}

TEST_F(LocalSqlTest, ChangesAreWrittenToTheFile)
{
    // The parameters bind to the ? marks in order. Execute returns the number of rows it changed.
    EXPECT_EQ(m_db->Execute("UPDATE people SET CITY = ? WHERE NAME = ?",
                            {Value::Str("R"), Value::Str("Smith")}),
              1);
    // The ID is compared as the text '3' because values read from a text table are text.
    EXPECT_EQ(m_db->Execute("DELETE FROM people WHERE ID = '3'"), 1);
    EXPECT_EQ(m_db->Execute("INSERT INTO people (ID, NAME) VALUES ('4', 'New \"one\"')"), 1);
    // The whole file is rewritten. The deleted row is gone, the new row has an empty CITY, and the
    // inner quotes are doubled inside a quoted value. The comma-holding name is quoted again.
    EXPECT_EQ(ReadWholeFile(m_dir.Path("people.csv")),
              "ID,NAME,CITY\r\n1,Smith,R\r\n2,\"Baker, Jr.\",R\r\n4,\"New \"\"one\"\"\",\r\n");
}

TEST_F(LocalSqlTest, StatementsOverManyRowsAndChangesMadeByOthers)
{
    // The UPDATE has no WHERE clause, so it changes all three rows. The DELETE then removes the
    // two rows whose city is P.
    EXPECT_EQ(m_db->Execute("UPDATE people SET NAME = NAME || '!'"), 3);
    EXPECT_EQ(m_db->Execute("DELETE FROM people WHERE CITY = 'P'"), 2);
    EXPECT_EQ(Rows("SELECT NAME FROM people"), std::vector<std::string>{"Baker, Jr.!"});
    // Another program rewrites the file: the next statement reads it again.
    WriteFileAtomically(m_dir.Path("people.csv"), "ID,NAME,CITY\r\n7,Other,X\r\n8,More,Y\r\n");
    EXPECT_EQ(Rows("SELECT NAME FROM people ORDER BY ID"),
              (std::vector<std::string>{"Other", "More"}));
}

// Edits made through a live result over a text table reach the file and are seen by a new query.
TEST_F(LocalSqlTest, LiveQueryOverAFileTable)
{
    auto q = m_db->NewQuery("SELECT ID, NAME FROM people WHERE CITY = 'P'");
    q->SetRequestLive(true);
    q->Open();
    ASSERT_TRUE(q->Live());
    ASSERT_EQ(q->RecordCount(), 2);
    // Of the two rows in city P, the last in file order is Adams, ID 3.
    q->Last();
    q->Edit();
    q->FieldByName("NAME").SetAsString("Adamson");
    q->Post();
    EXPECT_EQ(Rows("SELECT NAME FROM people WHERE ID = '3'"), std::vector<std::string>{"Adamson"});
}

TEST_F(LocalSqlTest, CreateAndDropTableMakeAndDeleteFiles)
{
    // On this alias, CREATE TABLE writes a .csv file holding only the header line. The column name
    // that contains a comma is quoted.
    m_db->Execute("CREATE TABLE \"new table\" (A INTEGER, \"B,2\" TEXT)");
    EXPECT_EQ(ReadWholeFile(m_dir.Path("new table.csv")), "A,\"B,2\"\r\n");
    m_db->Execute("INSERT INTO \"new table\" VALUES (1, 'x')");
    EXPECT_EQ(Rows("SELECT * FROM \"new table\""), std::vector<std::string>{"1|x"});
    // Creating a table that already exists throws. With IF NOT EXISTS the same statement passes
    // without an error.
    EXPECT_THROW(m_db->Execute("CREATE TABLE \"new table\" (C TEXT)"), Error);
    m_db->Execute("CREATE TABLE IF NOT EXISTS \"new table\" (C TEXT)");
    m_db->Execute("DROP TABLE \"new table\"");
    EXPECT_FALSE(FileExists(m_dir.Path("new table.csv")));
    // DROP TABLE finds Cities.txt by its name without the extension and deletes only that file.
    m_db->Execute("DROP TABLE Cities");
    EXPECT_FALSE(FileExists(m_dir.Path("Cities.txt")));
    EXPECT_TRUE(FileExists(m_dir.Path("people.csv")));
}

// The alias's default driver has no way to create a table, so CREATE TABLE fails with
// kErrNotSupported rather than making a file.
TEST_F(LocalSqlTest, CreateTableOfADriverWithoutCreationIsNotSupported)
{
    FileTableDriver readOnly;
    readOnly.names = {"READONLY"};
    readOnly.extensions = {".ro"};
    // Only the names, the extensions and the open function are set on this driver.
    readOnly.open = [](const std::string &) -> std::unique_ptr<RecordDataset> { return nullptr; };
    FileTableDrivers drivers;
    drivers.Add(readOnly);
    auto folder = std::make_unique<LocalSqlConnection>(
        Alias{"d",
              {{"DRIVER", "STANDARD"}, {"PATH", m_dir.Path()}, {"DEFAULT DRIVER", "READONLY"}}},
        drivers);
    try {
        folder->Execute("CREATE TABLE t (A TEXT)");
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), kErrNotSupported);
    }
}

// dBASE and FoxPro tables: read, joined with a text table, changed, and made and dropped by SQL
// with the alias's default driver.
class LocalSqlDbfTest : public LocalSqlTest, public ::testing::WithParamInterface<const char *> {};

// Runs once for each default driver given at the INSTANTIATE line. The created table is then
// checked field by field through DbfTable.
TEST_P(LocalSqlDbfTest, DbfTablesAreReadChangedCreatedAndDropped)
{
    const std::string kind = GetParam();
    auto db = std::make_unique<LocalSqlConnection>(
        Alias{"d", {{"DRIVER", "STANDARD"}, {"PATH", m_dir.Path()}, {"DEFAULT DRIVER", kind}}});
    db->Execute("CREATE TABLE orders (NO INTEGER, CITY VARCHAR(1), TOTAL DECIMAL(8,2), "
                "PAID BOOLEAN, DAY DATE, NOTE MEMO)");
    {
        DbfTable made;
        made.Open(m_dir.Path("orders.dbf"));
        EXPECT_EQ(made.header().IsFoxPro(), kind == "FOXPRO");
        std::string layout;
        for (const DbfFieldDescriptor &f : made.fields())
            layout += f.name + ":" + f.type + std::to_string(f.length) + "." +
                      std::to_string(f.decimals) + " ";
        // The SQL types are stored as N20.0 for INTEGER, C1 for VARCHAR(1), N8.2 for DECIMAL(8,2),
        // L1 for BOOLEAN, D8 for DATE and M10 for MEMO.
        EXPECT_EQ(layout,
                  "NO:N20.0 CITY:C1.0 TOTAL:N8.2 PAID:L1.0 DAY:D8.0 NOTE:" + std::string("M10.0 "));
    }
    // One INSERT with three value lists reports 3 rows.
    EXPECT_EQ(db->Execute("INSERT INTO orders VALUES (1, 'P', 12.5, 1, '2024-02-29', 'first'), "
                          "(2, 'R', 7.25, 0, NULL, NULL), (3, 'P', 1, 0, NULL, 'third')"),
              3);
    // The two rows in city P are doubled, from 12.5 to 25 and from 1 to 2. Row 3 is then deleted
    // through the upper-case file name with its extension.
    EXPECT_EQ(db->Execute("UPDATE orders SET TOTAL = TOTAL * 2 WHERE CITY = 'P'"), 2);
    EXPECT_EQ(db->Execute("DELETE FROM \"ORDERS.DBF\" WHERE NO = 3"), 1);
    auto q = db->NewQuery("SELECT o.NO, c.TITLE, o.TOTAL, o.PAID, o.DAY, o.NOTE FROM orders o "
                          "JOIN Cities c ON c.CODE = o.CITY ORDER BY o.NO");
    q->Open();
    std::vector<std::string> rows;
    for (q->First(); !q->Eof(); q->Next()) {
        std::string line;
        for (int i = 0; i < q->FieldCount(); ++i)
            line += (i ? "|" : "") + q->FieldAt(i).AsString();
        rows.push_back(line);
    }
    // TOTAL 25 prints without decimals, and the NULL date and memo print as nothing.
    EXPECT_EQ(rows, (std::vector<std::string>{"1|Paris|25|1|2024-02-29|first", "2|Rome|7.25|0||"}));
    q.reset();
    EXPECT_EQ(db->TableNames(),
              (std::vector<std::string>{"Cities.txt", "orders.dbf", "people.csv"}));
    // The memo field gets its own file, .fpt for FoxPro and .dbt for dBASE.
    EXPECT_TRUE(FileExists(m_dir.Path(kind == "FOXPRO" ? "orders.fpt" : "orders.dbt")));
    // The table was used under two names: the drop closes both, and the other name opens the
    // new table of that name.
    db->Execute("DROP TABLE orders");
    // The drop deletes both the table file and its memo file.
    EXPECT_FALSE(FileExists(m_dir.Path("orders.dbf")));
    EXPECT_FALSE(FileExists(m_dir.Path(kind == "FOXPRO" ? "orders.fpt" : "orders.dbt")));
    EXPECT_THROW(db->Execute("DELETE FROM \"ORDERS.DBF\""), Error);
    db->Execute("CREATE TABLE orders (NO INTEGER)");
    // After the table is created again, the name with the extension opens the new file.
    EXPECT_EQ(db->Execute("INSERT INTO \"ORDERS.DBF\" VALUES (5)"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LocalSqlDbfTest, ::testing::Values("DBASE", "FOXPRO"));

} // namespace
