// Table references (every kind of reference and the bad ones) and opening what they name.
#include "core/tables/table_opener.h"
#include "core/tables/table_reference.h"

#include "engine/file_io.h"
#include "common/temp_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vellum::core {
namespace {

class TableReferenceTest : public ::testing::Test {
protected:
    // Built in the constructor: empty files with each extension the parser tells apart, a
    // fixed-width f.txt with its f.sch schema beside it, a 'files' alias for the folder and a
    // 'lite' alias for the SQLite file.
    TableReferenceTest()
    {
        // Empty content is enough; lite.sqlite gets its table through SQL in the test that opens
        // it.
        for (const char *name : {"a.dbf", "b.db", "c.csv", "d.tsv", "e.txt", "lite.sqlite"})
            engine::WriteFileAtomically(m_folder.Path(name), "");
        engine::WriteFileAtomically(m_folder.Path("f.txt"), "Ann  12\r\nBob   7\r\n");
        // The schema's section name matches the data file's base name.
        engine::WriteFileAtomically(m_folder.Path("f.sch"),
                                    "[f]\r\nFILETYPE = FIXED\r\nCHARSET = ANSI\r\n"
                                    "FIELD1 = NAME,CHAR,5,00,00\r\nFIELD2 = QTY,LONG,2,00,05\r\n");
        engine::Alias files{"files", {}};
        files.SetParam(engine::kParamDriver, std::string(engine::kDriverStandard));
        files.SetParam(engine::kParamPath, m_folder.Path());
        m_aliases.Set(files);
        engine::Alias lite{"lite", {}};
        lite.SetParam(engine::kParamDriver, std::string(engine::kDriverSqlite));
        lite.SetParam(engine::kParamDatabase, m_folder.Path("lite.sqlite"));
        m_aliases.Set(lite);
    }

    test::TempFolder m_folder;
    engine::AliasStore m_aliases;
};

TEST_F(TableReferenceTest, EveryKindOfReference)
{
    const std::string dir = m_folder.Path() + "/";
    // text and type are the input; path, database, table and driver are what the parse must yield,
    // with empty strings where a part does not apply.
    struct Case {
        std::string text, type;
        std::string path, database, table, driver;
    };
    // The cases show the rules: the extension picks the driver, a .txt is ASCII only with a schema
    // beside it, the type option overrides the extension, an unknown extension leaves the driver
    // empty, a colon inside a full path stays part of it, aliases and file names match regardless
    // of case, an alias resolves to the file with that table name and its extension, and after a
    // .sqlite path the rest, colons included, is the table.
    const Case cases[] = {
        {dir + "a.dbf", "", dir + "a.dbf", "", "", "DBASE"},
        {dir + "b.db", "", dir + "b.db", "", "", "PARADOX"},
        {dir + "c.csv", "", dir + "c.csv", "", "", "DELIMITED"},
        {dir + "d.tsv", "", dir + "d.tsv", "", "", "TAB"},
        {dir + "e.txt", "", dir + "e.txt", "", "", "DELIMITED"}, // no schema beside it
        {dir + "f.txt", "", dir + "f.txt", "", "", "ASCII"},     // f.sch beside it
        {dir + "e.txt", "fixed", dir + "e.txt", "", "", "FIXED"},
        {dir + "f.txt", "csv", dir + "f.txt", "", "", "DELIMITED"},
        {dir + "new.xyz", "", dir + "new.xyz", "", "", ""}, // unknown: OpenTable says so
        {dir + "no:such.csv", "", dir + "no:such.csv", "", "", "DELIMITED"},
        {"files:a", "", dir + "a.dbf", "", "", "DBASE"},
        {"FILES:C.CSV", "", dir + "c.csv", "", "", "DELIMITED"},
        {"lite:people", "", "", "lite", "people", ""},
        {dir + "lite.sqlite:my:t", "", "", dir + "lite.sqlite", "my:t", ""},
    };
    for (const Case &c : cases) {
        // The trace carries the type too, since the same file appears with different types.
        SCOPED_TRACE(c.text + " --type " + c.type);
        TableOpenOptions options;
        options.type = c.type;
        const TableReference ref = ParseTableReference(c.text, m_aliases, options);
        EXPECT_EQ(ref.path, c.path);
        EXPECT_EQ(ref.database, c.database);
        EXPECT_EQ(ref.table, c.table);
        EXPECT_EQ(ref.driver, c.driver);
    }
}

// The relative name only finds the file from inside the folder, so the working directory is moved
// there for the parse and put back straight after, before any check runs.
TEST_F(TableReferenceTest, AnExistingFileWithAColonIsAPath)
{
    // "files" is an alias, yet the file of that exact name wins.
    const std::string odd = m_folder.Path("files:c.csv");
    engine::WriteFileAtomically(odd, "A\r\n");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.Path());
    const TableReference ref = ParseTableReference("files:c.csv", m_aliases);
    std::filesystem::current_path(before);
    EXPECT_EQ(ref.path, "files:c.csv");
    // The reference names a file, not a table of a database.
    EXPECT_FALSE(ref.IsSql());
}

TEST_F(TableReferenceTest, BadReferencesSayWhatIsWrong)
{
    struct Case {
        std::string text, type, message;
    };
    // Each message is a substring looked for in the error text: blank input, a missing half around
    // the colon, an unknown alias, a SQLite path that does not exist, a file type forced on a
    // database table, and an unknown type.
    const Case cases[] = {
        {"  ", "", "No table given"},
        {"files:", "", "write ALIAS:TABLE"},
        {":people", "", "write ALIAS:TABLE"},
        {"nosuch:people", "", "Unknown database alias 'nosuch'"},
        {m_folder.Path("gone.db3") + ":people", "", "there is no SQLite file"},
        {"lite:people", "csv", "is a table of a database"},
        {m_folder.Path("c.csv"), "xls", "Unknown table type \"xls\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TableOpenOptions options;
        options.type = c.type;
        // An error of any type other than std::runtime_error escapes the catch and fails the test.
        try {
            ParseTableReference(c.text, m_aliases, options);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(TableReferenceTest, OpensWhatTheReferenceNames)
{
    engine::Session session(m_aliases);
    // Made through the alias and read below through the file path: both name the same SQLite file.
    session.ConnectAlias("lite").Execute(
        "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT); "
        "INSERT INTO people VALUES (1, 'Ann'), (2, 'Bob')");
    const auto sqlite = OpenTable(session, ParseTableReference(
                                               m_folder.Path("lite.sqlite") + ":people", m_aliases));
    EXPECT_EQ(sqlite->RecordCount(), 2);
    EXPECT_EQ(sqlite->FieldNames(), (std::vector<std::string>{"id", "name"}));

    // An ASCII table's fields come from its schema, not from a first line of names.
    const auto ascii = OpenTable(session, ParseTableReference(m_folder.Path("f.txt"), m_aliases));
    EXPECT_EQ(ascii->FieldNames(), (std::vector<std::string>{"NAME", "QTY"}));
    EXPECT_EQ(ascii->RecordCount(), 2);

    // Both names parse, as the empty driver for new.xyz above shows; the failure comes from
    // OpenTable, and its message must name the file.
    for (const char *name : {"new.xyz", "missing.dbf"}) {
        SCOPED_TRACE(name);
        try {
            OpenTable(session, ParseTableReference(m_folder.Path(name), m_aliases));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace vellum::core
