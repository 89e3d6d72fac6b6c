// Database info contents: column types of the CREATE TABLE text, the text of a delimited text
// file, a query and a dataset without fields, and the separator shown in the properties.
#include "temp_folder.h"

#include "core/datasources/db_info.h"
#include "engine/memory_dataset.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"
#include "engine/text/delimited_text_dataset.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vellum;
using engine::FieldType;
using vellum::test::TempFolder;

// Only string and fixed-char types use their size. ftBCD becomes INTEGER whatever its size,
// ftBytes and ftGuid get CHAR(?), and ftFMTBcd uses the size and the precision 2 that every def
// below carries, giving NUMERIC(9,2).
TEST(DbInfo, ColumnTypesOfTheCreateTableText)
{
    const struct {
        FieldType type;
        int size;
        const char *text;
    } cases[] = {
        {FieldType::ftString, 20, "CHAR(20)"},
        {FieldType::ftFixedChar, 3, "CHAR(3)"},
        {FieldType::ftSmallint, 0, "SMALLINT"},
        {FieldType::ftBCD, 10, "INTEGER"},
        {FieldType::ftWord, 0, "UNSIGNED SMALLINT"},
        {FieldType::ftAutoInc, 0, "UNSIGNED INTEGER"},
        {FieldType::ftLargeint, 0, "BIGINT"},
        {FieldType::ftBoolean, 0, "LOGICAL"},
        {FieldType::ftFloat, 0, "REAL"},
        {FieldType::ftCurrency, 0, "DOUBLE"},
        {FieldType::ftDateTime, 0, "TIMESTAMP"},
        {FieldType::ftGraphic, 0, "BLOB"},
        {FieldType::ftFmtMemo, 0, "MEMO"},
        {FieldType::ftBytes, 4, "CHAR(?)"},
        {FieldType::ftGuid, 38, "CHAR(?)"},
        {FieldType::ftFMTBcd, 9, "NUMERIC(9,2)"},
    };
    std::vector<engine::FieldDef> defs;
    for (const auto &c : cases)
        defs.push_back({"F" + std::to_string(defs.size()), c.type, c.size, 2});
    engine::MemoryDataset dataset(defs);
    dataset.Open();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(core::CreateTableColumnType(dataset.FieldAt(static_cast<int>(i))), cases[i].text);
    // A dataset of no known kind gets its field lines without a first line.
    const std::vector<std::string> lines = core::CreateTableLines(dataset);
    // One line per field plus the closing ");". Field lines are indented by two spaces and end in
    // a comma except the last.
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    EXPECT_EQ(lines.front(), "  F0 CHAR(20),");
    EXPECT_EQ(lines[lines.size() - 2], "  F15 NUMERIC(9,2)");
    EXPECT_EQ(lines.back(), ");");
}

TEST(DbInfo, DelimitedTextFileShowsItsSeparatorAndQuotedName)
{
    TempFolder dir;
    // The first line is the header, so only one data record follows it.
    std::ofstream(dir.Path("people.csv")) << "NAME;CITY\r\nSmith;Paris\r\n";
    engine::TSdfDataSet text;
    text.SetFileName(dir.Path("people.csv"));
    text.SetDelimiter(';');
    text.SetFirstLineAsSchema(true);
    text.Open();
    const std::vector<core::DescriptorGridRow> rows =
        core::DbInfoProperties({"DbSource", &text, nullptr}, {});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value, "Separated text");
    EXPECT_EQ(rows[1].value, dir.Path("people.csv"));
    EXPECT_EQ(rows[2].value, ";   (Alt+59)");
    const std::vector<std::string> lines = core::CreateTableLines(text);
    ASSERT_FALSE(lines.empty());
    // The table name in the CREATE TABLE line is the file name without its folder, in double
    // quotes.
    EXPECT_EQ(lines.front(), "CREATE TABLE \"people.csv\" (");
    EXPECT_TRUE(core::DbInfoIndexRows(text).empty());
    // Statistics are two lines, the record count first and the field count second.
    EXPECT_EQ(core::DbInfoStatistics(text),
              (std::vector<std::string>{"Record count = 1", "Field count = 2"}));
}

TEST(DbInfo, QueryAndDatasetWithoutFields)
{
    TempFolder dir;
    engine::SqliteConnection db(
        engine::Alias{"t", {{"DRIVER", "SQLITE"}, {"DATABASE", dir.Path("t.sqlite")}}});
    db.Connect();
    auto query = db.NewQuery("SELECT 1 AS a, 'x' AS b");
    query->Open();
    EXPECT_EQ(core::DbInfoKindOf(*query), core::DbInfoKind::Query);
    // A query has no table name, so the first line uses the placeholder tbl_name.
    EXPECT_EQ(core::CreateTableLines(*query).front(), "CREATE TABLE tbl_name (");
    EXPECT_TRUE(core::DbInfoIndexRows(*query).empty());
    EXPECT_FALSE(core::DbInfoFieldFlagColumn(*query, 1, 3));
    EXPECT_TRUE(core::DbInfoFieldFlagColumn(*query, 1, 4)); // a query shows mode 0 in mode 1

    // A dataset with no fields gives no CREATE TABLE lines at all, not even the opening or closing
    // line, but its statistics still come out.
    engine::MemoryDataset empty({});
    empty.Open();
    EXPECT_TRUE(core::CreateTableLines(empty).empty());
    EXPECT_EQ(core::DbInfoStatistics(empty)[1], "Field count = 0");
}
