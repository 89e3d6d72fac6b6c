// Table maintenance on real dBASE, FoxPro, text and SQLite tables with scripted answers.
#include "core/datasources/table_maintenance.h"

#include "core/datasources/data_source_descriptor.h"
#include "core/error.h"
#include "core/scripted_interaction.h"
#include "datasource_fixture.h"
#include "engine/error.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vellum;
using namespace vellum::core;
using vellum::core::test::MakeDbf;
using vellum::core::test::MakeSession;
using vellum::core::test::ReadText;
using vellum::core::test::TempFolder;
using vellum::core::test::WriteText;

namespace {

// Each test gets its own temporary folder, a session built on it and a fresh people.dbf, so files
// changed by one test never reach another. m_ui replays the answers and texts queued for it in
// order and records every message and question shown; the tests compare those word for word.
class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_session = MakeSession(m_folder);
        // The records are written in the order Smith, Baker, Adams with IDs 3, 1, 2, so sorting by
        // NAME or by ID visibly changes the physical order. The clone test also expects this file
        // to have an AMOUNT field with precision 2.
        MakeDbf(m_folder.Path("people.dbf"), {{3, "Smith"}, {1, "Baker"}, {2, "Adams"}});
    }

    // Settings are filled in before Open because the alias, table name and exclusive flag are read
    // when the table opens. Exclusive matters to EmptyDataSet, which zaps an exclusive dBASE table
    // but deletes record by record in a shared one.
    std::unique_ptr<TableSource> Table(const std::string &name, bool exclusive = false,
                                       const std::string &alias = "files")
    {
        auto t = std::make_unique<TableSource>(*m_session);
        t->Settings().databaseName = alias;
        t->Settings().tableName = name;
        t->Settings().exclusive = exclusive;
        t->Open();
        return t;
    }

    // Walks from First to Eof in the dataset's current order, so the result reflects the active
    // index or the physical order, and the cursor is left at Eof.
    std::vector<std::string> Names(engine::Dataset &d)
    {
        std::vector<std::string> names;
        for (d.First(); !d.Eof(); d.Next())
            names.push_back(d.FieldByName("NAME").AsString());
        return names;
    }

    // Reads bytes 4 and 5 of the dBASE header as a little-endian number, which is the low 16 bits
    // of the record count. Deleted records still count, and the value is exact only below 65536.
    // For example, bytes 03 00 give 3.
    static std::uint32_t HeaderCount(const std::string &path)
    {
        const std::string bytes = ReadText(path);
        return static_cast<std::uint8_t>(bytes[4]) | static_cast<std::uint8_t>(bytes[5]) << 8;
    }

    // Members are destroyed in reverse order, so m_ui and the session go before the folder is
    // removed.
    TempFolder m_folder;
    std::unique_ptr<engine::Session> m_session;
    ScriptedInteraction m_ui;
};

// The first call gets No and must return false with the file untouched. The second gets Yes and
// keeps only the header line. Both calls show the same question, and only the confirmed one adds
// "File cleared!".
TEST_F(MaintenanceTest, EmptyingATextFileKeepsExactlyItsFirstLine)
{
    const std::string file = m_folder.Path("t.csv");
    WriteText(file, "ID;NAME\n1;a\n2;b\n");
    engine::TSdfDataSet d;
    d.SetFileName(file);
    d.SetDelimiter(';');
    m_ui.PushAnswer(Answer::No);
    EXPECT_FALSE(EmptyDataSet(d, m_ui));
    EXPECT_EQ(ReadText(file), "ID;NAME\n1;a\n2;b\n");
    m_ui.PushAnswer(Answer::Yes);
    EXPECT_TRUE(EmptyDataSet(d, m_ui));
    // The kept header line ends in CR LF, although the file used bare LF.
    EXPECT_EQ(ReadText(file), "ID;NAME\r\n");
    EXPECT_EQ(m_ui.TakeTexts(),
              (std::vector<std::string>{"You clear the file.\rAre you sure?",
                                        "You clear the file.\rAre you sure?", "File cleared!"}));
    d.SetFileName(m_folder.Path("missing.csv"));
    // The same dataset pointed at a file that does not exist makes EmptyDataSet throw core::Error.
    EXPECT_THROW(EmptyDataSet(d, m_ui), core::Error);
}

TEST_F(MaintenanceTest, SharedDbaseTableIsEmptiedRecordByRecordExclusiveOneIsZapped)
{
    // A shared table is emptied record by record, so the records vanish from the dataset while the
    // header still counts them.
    auto shared = Table("people.dbf");
    m_ui.PushAnswer(Answer::Yes);
    EXPECT_TRUE(EmptyDataSet(*shared, m_ui));
    EXPECT_EQ(shared->Dataset().RecordCount(), 0);
    EXPECT_EQ(HeaderCount(m_folder.Path("people.dbf")), 3u); // marked deleted, still in file
    shared->Close();

    // The name is given without .dbf, yet the checks read people.dbf. Opened exclusively, the file
    // is zapped: the header count drops to 0 and the table stays open.
    auto exclusive = Table("people", true);
    m_ui.PushAnswer(Answer::Yes);
    EXPECT_TRUE(EmptyDataSet(*exclusive, m_ui));
    EXPECT_TRUE(exclusive->Active());
    EXPECT_EQ(HeaderCount(m_folder.Path("people.dbf")), 0u);
    EXPECT_EQ(m_ui.TakeTexts().back(), "The table is empty!");
}

// The table name holds double quotes, which SQL writes as "my ""odd"" table"; the table empties
// only if EmptyDataSet quotes the name the same way. The second table is emptied through a query.
TEST_F(MaintenanceTest, SqliteTableAndQueryAreEmptiedByQuotedDeleteFrom)
{
    m_session->ConnectAlias("lite").Execute(
        R"(CREATE TABLE "my ""odd"" table" (id INTEGER PRIMARY KEY, NAME TEXT); )"
        R"(INSERT INTO "my ""odd"" table" VALUES (1, 'a'), (2, 'b'); )"
        "CREATE TABLE other (id INTEGER); INSERT INTO other VALUES (1);");
    auto table = Table("my \"odd\" table", false, "lite");
    m_ui.PushAnswer(Answer::Yes);
    EXPECT_TRUE(EmptyDataSet(*table, m_ui));
    EXPECT_EQ(table->Dataset().RecordCount(), 0);

    QuerySource q(*m_session);
    q.Settings().databaseName = "lite";
    // The SQL is split over two lines, with FROM in upper case. Emptying this query deletes every
    // row of the table named after FROM, and the message says query instead of table.
    q.Settings().sql = {"select *", "FROM other"};
    q.Open();
    m_ui.PushAnswer(Answer::Yes);
    EXPECT_TRUE(EmptyDataSet(q, m_ui));
    EXPECT_EQ(q.Dataset().RecordCount(), 0);
    EXPECT_EQ(m_ui.TakeTexts().back(), "The query is empty!");

    // A statement without FROM names no table, so EmptyDataSet returns false even after a Yes
    // answer.
    q.Settings().sql = {"select 1"};
    m_ui.PushAnswer(Answer::Yes);
    EXPECT_FALSE(EmptyDataSet(q, m_ui));
}

// PackTable returns nothing. Success shows as the reopened table and the message; failure shows as
// a thrown error.
TEST_F(MaintenanceTest, PackDropsDeletedRecordsAndFoxProIsNotSupported)
{
    auto t = Table("people.dbf");
    t->Dataset().First();
    // Delete only marks Smith; the header count stays 3 until the pack rewrites the file with the
    // two remaining records.
    t->Dataset().Delete();
    PackTable(*t, m_ui);
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(HeaderCount(m_folder.Path("people.dbf")), 2u);
    EXPECT_EQ(m_ui.TakeTexts(), std::vector<std::string>{"Pack DBASE table is succesful!"});

    // The same call on a Visual FoxPro file must throw engine::Error with code 12289. FAIL catches
    // the case where it returns normally.
    MakeDbf(m_folder.Path("fox.dbf"), {{1, "a"}}, engine::DbfFlavor::VisualFoxPro);
    auto fox = Table("fox.dbf");
    try {
        PackTable(*fox, m_ui);
        FAIL() << "no error";
    } catch (const engine::Error &e) {
        EXPECT_EQ(e.code(), 12289);
    }
}

// With soft deletes off, the deleted Smith is hidden. The first UndeleteRecord offers to turn soft
// deletes on; answered Yes, it does so but returns false, which is why RecordCount is 3 again.
TEST_F(MaintenanceTest, UndeleteOffersSoftDeletesThenRecalls)
{
    auto t = Table("people.dbf");
    t->Dataset().First();
    t->Dataset().Delete(); // Smith
    m_ui.PushAnswer(Answer::Yes);
    EXPECT_FALSE(UndeleteRecord(*t, m_ui));
    EXPECT_EQ(m_ui.TakeTexts(), std::vector<std::string>{"Soft deletes is not on!\r\nSet it on?"});
    EXPECT_EQ(t->Dataset().RecordCount(), 3);
    // The first record is now the visible, deleted Smith, and the second call recalls it. Soft
    // deletes are then turned off; all three names still read in file order, which shows the mark
    // is gone.
    t->Dataset().First();
    EXPECT_TRUE(UndeleteRecord(*t, m_ui));
    SetSoftDelete(*t, false);
    EXPECT_EQ(Names(t->Dataset()), (std::vector<std::string>{"Smith", "Baker", "Adams"}));
}

// Byte 28 of the dBASE header is the table flags byte. The file is patched on disk before the
// table opens, and RemoveIndexFlag must write 0 back there while leaving the table open.
TEST_F(MaintenanceTest, RemoveIndexFlagClearsTheHeaderBit)
{
    std::string bytes = ReadText(m_folder.Path("people.dbf"));
    bytes[28] = 1;
    WriteText(m_folder.Path("people.dbf"), bytes);
    auto t = Table("people.dbf");
    t->Settings().indexName = "";
    EXPECT_TRUE(RemoveIndexFlag(*t, m_ui));
    EXPECT_EQ(ReadText(m_folder.Path("people.dbf"))[28], 0);
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(m_ui.TakeTexts(), std::vector<std::string>{"Flag removed!"});
}

// A nullopt answer to the name prompt means cancel: RenameTable returns false and changes nothing.
// The answer "persons" gets the old extension, the file moves on disk, and the open table follows
// the new name.
TEST_F(MaintenanceTest, RenameAsksForTheNameThenDeleteRemovesTheTable)
{
    auto t = Table("people.dbf");
    m_ui.PushText(std::nullopt);
    EXPECT_FALSE(RenameTable(*t, m_ui));
    m_ui.PushText("persons");
    EXPECT_TRUE(RenameTable(*t, m_ui));
    EXPECT_EQ(m_ui.TextRequests()[0],
              std::make_pair(std::string("Rename table: people.dbf"), std::string("New name: ")));
    EXPECT_EQ(t->Settings().tableName, "persons.dbf");
    EXPECT_TRUE(t->Active());
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path("persons.dbf")));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("people.dbf")));
    // DeleteTable removes the file and clears tableName, so the TableSource names no table
    // afterwards.
    EXPECT_TRUE(DeleteTable(*t, m_ui));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("persons.dbf")));
    EXPECT_TRUE(t->Settings().tableName.empty());
    EXPECT_EQ(m_ui.TakeTexts(), (std::vector<std::string>{"Table is succesfully renamed!",
                                                          "Table is succesfully deleted!"}));
}

// A Paradox table spans several files. The .DB file and its .PX, .MB and .X06 companions are
// copied from the test data, and pack, rename and delete must carry all of them along.
TEST_F(MaintenanceTest, ParadoxTableIsPackedRenamedAndDeletedWithItsCompanions)
{
    namespace fs = std::filesystem;
    for (const char *name : {"CUSTOMER.DB", "CUSTOMER.PX", "CUSTOMER.MB", "CUSTOMER.X06"})
        fs::copy_file(std::string(VELLUM_TEST_DATA_DIR) + "/paradox/" + name, m_folder.Path(name));
    auto t = Table("CUSTOMER.DB");
    const std::int64_t before = t->Dataset().RecordCount();
    t->Dataset().First();
    t->Dataset().Delete();
    PackTable(*t, m_ui);
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->Dataset().RecordCount(), before - 1);

    m_ui.PushText("clients");
    EXPECT_TRUE(RenameTable(*t, m_ui));
    // Only the main file takes its extension in lower case, clients.db; the companions keep their
    // upper-case extensions under the new stem.
    EXPECT_EQ(t->Settings().tableName, "clients.db");
    EXPECT_EQ(t->Dataset().RecordCount(), before - 1);
    for (const char *gone : {"CUSTOMER.DB", "CUSTOMER.PX", "CUSTOMER.MB", "CUSTOMER.X06"})
        EXPECT_FALSE(fs::exists(m_folder.Path(gone))) << gone;
    for (const char *moved : {"clients.db", "clients.PX", "clients.MB", "clients.X06"})
        EXPECT_TRUE(fs::exists(m_folder.Path(moved))) << moved;

    EXPECT_TRUE(DeleteTable(*t, m_ui));
    for (const char *gone : {"clients.db", "clients.PX", "clients.MB", "clients.X06"})
        EXPECT_FALSE(fs::exists(m_folder.Path(gone))) << gone;
    EXPECT_EQ(m_ui.TakeTexts(), (std::vector<std::string>{"Pack PARADOX table is succesful!",
                                                          "Table is succesfully renamed!",
                                                          "Table is succesfully deleted!"}));
}

// The destinations are left closed, and CloneTable creates them. Each call is answered Yes, so the
// question is shown even for the null destination, which is then refused with false.
TEST_F(MaintenanceTest, CloneCreatesTheDestinationWithTheSourceFields)
{
    auto source = Table("people.dbf");
    TableSource dbfCopy(*m_session);
    dbfCopy.Settings().databaseName = "files";
    dbfCopy.Settings().tableName = "copy.dbf";
    TableSource sqlCopy(*m_session);
    sqlCopy.Settings().databaseName = "lite";
    sqlCopy.Settings().tableName = "copy";

    m_ui.PushAnswer(Answer::Yes);
    EXPECT_FALSE(CloneTable(source.get(), nullptr, m_ui));
    m_ui.PushAnswer(Answer::Yes);
    EXPECT_TRUE(CloneTable(source.get(), &dbfCopy, m_ui));
    m_ui.PushAnswer(Answer::Yes);
    EXPECT_TRUE(CloneTable(source.get(), &sqlCopy, m_ui));
    EXPECT_EQ(m_ui.TakeTexts(),
              (std::vector<std::string>{"Want you clone the table?",
                                        "Source and destination must be a table!",
                                        "Want you clone the table?", "Table clone is done!",
                                        "Want you clone the table?", "Table clone is done!"}));
    // Both clones, dBASE and SQLite, must open with the source's three fields and no records. On
    // the dBASE copy, AMOUNT also keeps its two decimals.
    for (TableSource *copy : {&dbfCopy, &sqlCopy}) {
        copy->Open();
        EXPECT_EQ(copy->Dataset().FieldNames(), (std::vector<std::string>{"ID", "NAME", "AMOUNT"}));
        EXPECT_EQ(copy->Dataset().RecordCount(), 0);
    }
    EXPECT_EQ(dbfCopy.Dataset().FieldByName("AMOUNT").Precision(), 2);
}

// The source has an integer primary key, a UNIQUE column, and an index whose name contains a comma
// and a blank, with a NOCASE collation and a descending part. The destination name contains double
// quotes.
TEST_F(MaintenanceTest, CloneOfAnSqlTableGetsItsKeyAndIndexes)
{
    engine::SqlConnection &lite = m_session->ConnectAlias("lite");
    lite.Execute(
        "CREATE TABLE \"order lines\" (id INTEGER PRIMARY KEY, code TEXT UNIQUE, "
        "name TEXT, day DATE); "
        "CREATE INDEX \"by name, day\" ON \"order lines\" (name COLLATE NOCASE, day DESC)");
    auto source = Table("order lines", false, "lite");
    TableSource copy(*m_session);
    copy.Settings().databaseName = "lite";
    copy.Settings().tableName = "copy \"1\"";
    m_ui.PushAnswer(Answer::Yes);
    ASSERT_TRUE(CloneTable(source.get(), &copy, m_ui));

    // The primary key is part of CREATE TABLE (SQLite's own index of it has no SQL).
    auto q = lite.NewQuery("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                           "tbl_name = 'copy \"1\"' AND sql IS NOT NULL ORDER BY name");
    q->Open();
    std::vector<std::string> indexes;
    for (q->First(); !q->Eof(); q->Next())
        indexes.push_back(q->FieldAt(0).AsString() + ": " + q->FieldAt(1).AsString());
    // SQLite reserves index names starting with sqlite_. The automatic index of the unique column
    // therefore comes back as an explicit CREATE UNIQUE INDEX, named from the destination plus the
    // rest of the automatic name. The named index becomes the destination name, an underscore and
    // its own name, with its collation and order kept. Every identifier is quoted with doubled
    // quotes.
    EXPECT_EQ(indexes,
              (std::vector<std::string>{
                  "copy \"1\"_autoindex_order lines_1: CREATE UNIQUE INDEX "
                  "\"copy \"\"1\"\"_autoindex_order lines_1\" ON \"copy \"\"1\"\"\" (\"code\")",
                  "copy \"1\"_by name, day: CREATE INDEX \"copy \"\"1\"\"_by name, day\" ON "
                  "\"copy \"\"1\"\"\" (\"name\" COLLATE NOCASE, \"day\" DESC)"}));
    copy.Open();
    EXPECT_EQ(copy.Dataset().FieldNames(), (std::vector<std::string>{"id", "code", "name", "day"}));
    // The key and the unique index hold on the clone.
    lite.Execute("INSERT INTO \"copy \"\"1\"\"\" (id, code) VALUES (1, 'a')");
    EXPECT_THROW(lite.Execute("INSERT INTO \"copy \"\"1\"\"\" (id, code) VALUES (1, 'b')"),
                 engine::Error);
    EXPECT_THROW(lite.Execute("INSERT INTO \"copy \"\"1\"\"\" (id, code) VALUES (2, 'a')"),
                 engine::Error);
}

// SortTable throws engine::Error for a closed table and for one with index field names set.
// Otherwise it rewrites the file and returns true.
TEST_F(MaintenanceTest, SortRewritesTheFileInOrder)
{
    auto t = Table("people.dbf");
    t->Close();
    EXPECT_THROW(SortTable(*t, "NAME", false), engine::Error);
    t->Open();
    t->Dataset().SetIndexFieldNames("ID");
    EXPECT_THROW(SortTable(*t, "NAME", false), engine::Error);
    t->Dataset().SetIndexFieldNames("");
    // With false, Smith, Baker, Adams is rewritten as Adams, Baker, Smith. The IDs are then Adams
    // 2, Baker 1, Smith 3, so the SortField on ID gives Smith, Adams, Baker: its second member
    // selects descending order.
    EXPECT_TRUE(SortTable(*t, "NAME", false));
    EXPECT_EQ(Names(t->Dataset()), (std::vector<std::string>{"Adams", "Baker", "Smith"}));
    EXPECT_TRUE(SortTable(*t, std::vector<SortField>{{"ID", true, false}}));
    EXPECT_EQ(Names(t->Dataset()), (std::vector<std::string>{"Smith", "Adams", "Baker"}));
}

} // namespace
