// SQL over a folder of table files: reading and joining delimited text tables by file name,
// changing them, and CREATE/DROP TABLE making and deleting files.
#include "temp_folder.h"

#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/local_sql_connection.h"
#include "engine/query_dataset.h"

#include <gtest/gtest.h>

using namespace vellum::engine;
using vellum::engine::test::TempFolder;

namespace {

class LocalSqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFileAtomically(m_dir.Path("people.csv"),
                            "ID,NAME,CITY\r\n1,Smith,P\r\n2,\"Baker, Jr.\",R\r\n3,Adams,P\r\n");
        WriteFileAtomically(m_dir.Path("Cities.txt"), "CODE,TITLE\r\nP,Paris\r\nR,Rome\r\n");
        WriteFileAtomically(m_dir.Path("notes.md"), "not a table");
        m_db = std::make_unique<LocalSqlConnection>(
            Alias{"folder", {{"DRIVER", "STANDARD"}, {"PATH", m_dir.Path()}}});
        m_db->Connect();
    }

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
    EXPECT_EQ(m_db->TableNames(), (std::vector<std::string>{"Cities.txt", "people.csv"}));
    EXPECT_EQ(Rows("SELECT p.NAME, c.TITLE FROM people p JOIN \"cities.TXT\" c "
                   "ON c.CODE = p.CITY WHERE p.ID >= 2 ORDER BY p.NAME"),
              (std::vector<std::string>{"Adams|Paris", "Baker, Jr.|Rome"}));
    EXPECT_EQ(Rows("SELECT count(*) FROM \"people.csv\""), std::vector<std::string>{"3"});
    EXPECT_THROW(Rows("SELECT * FROM notes"), Error);
    EXPECT_THROW(Rows("SELECT * FROM \"../people\""), Error);
}

TEST_F(LocalSqlTest, ChangesAreWrittenToTheFile)
{
    EXPECT_EQ(m_db->Execute("UPDATE people SET CITY = ? WHERE NAME = ?",
                            {Value::Str("R"), Value::Str("Smith")}),
              1);
    EXPECT_EQ(m_db->Execute("DELETE FROM people WHERE ID = '3'"), 1);
    EXPECT_EQ(m_db->Execute("INSERT INTO people (ID, NAME) VALUES ('4', 'New \"one\"')"), 1);
    EXPECT_EQ(ReadWholeFile(m_dir.Path("people.csv")),
              "ID,NAME,CITY\r\n1,Smith,R\r\n2,\"Baker, Jr.\",R\r\n4,\"New \"\"one\"\"\",\r\n");
}

TEST_F(LocalSqlTest, LiveQueryOverAFileTable)
{
    auto q = m_db->NewQuery("SELECT ID, NAME FROM people WHERE CITY = 'P'");
    q->SetRequestLive(true);
    q->Open();
    ASSERT_TRUE(q->Live());
    ASSERT_EQ(q->RecordCount(), 2);
    q->Last();
    q->Edit();
    q->FieldByName("NAME").SetAsString("Adamson");
    q->Post();
    EXPECT_EQ(Rows("SELECT NAME FROM people WHERE ID = '3'"), std::vector<std::string>{"Adamson"});
}

TEST_F(LocalSqlTest, CreateAndDropTableMakeAndDeleteFiles)
{
    m_db->Execute("CREATE TABLE \"new table\" (A INTEGER, \"B,2\" TEXT)");
    EXPECT_EQ(ReadWholeFile(m_dir.Path("new table.csv")), "A,\"B,2\"\r\n");
    m_db->Execute("INSERT INTO \"new table\" VALUES (1, 'x')");
    EXPECT_EQ(Rows("SELECT * FROM \"new table\""), std::vector<std::string>{"1|x"});
    EXPECT_THROW(m_db->Execute("CREATE TABLE \"new table\" (C TEXT)"), Error);
    m_db->Execute("CREATE TABLE IF NOT EXISTS \"new table\" (C TEXT)");
    m_db->Execute("DROP TABLE \"new table\"");
    EXPECT_FALSE(FileExists(m_dir.Path("new table.csv")));
    m_db->Execute("DROP TABLE Cities");
    EXPECT_FALSE(FileExists(m_dir.Path("Cities.txt")));
    EXPECT_TRUE(FileExists(m_dir.Path("people.csv")));
}

TEST_F(LocalSqlTest, CreateTableOfADriverWithoutCreationIsNotSupported)
{
    auto dbase = std::make_unique<LocalSqlConnection>(
        Alias{"d", {{"DRIVER", "STANDARD"}, {"PATH", m_dir.Path()}, {"DEFAULT DRIVER", "DBASE"}}});
    try {
        dbase->Execute("CREATE TABLE t (A TEXT)");
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), kErrNotSupported);
    }
}

} // namespace
