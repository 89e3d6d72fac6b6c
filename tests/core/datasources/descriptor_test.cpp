// Descriptors: separators, text, table and query descriptors applied to real datasets,
// describe/apply round trips, grid rows, SQL table names and field type names.
#include "core/datasources/data_source.h"
#include "core/datasources/data_source_descriptor.h"
#include "core/datasources/dataset_helpers.h"
#include "core/datasources/descriptor_grid.h"
#include "core/error.h"
#include "core/scripted_interaction.h"
#include "core/string_helpers.h"
#include "datasource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vellum;
using namespace vellum::core;
using vellum::core::test::MakeDbf;
using vellum::core::test::MakeSession;
using vellum::core::test::TempFolder;
using vellum::core::test::WriteText;

namespace {

TEST(TextDescriptor, SeparatorWordsAndFirstCharacter)
{
    const struct {
        const char *stored;
        char expected;
    } cases[] = {{"TAB", '\t'}, {"Esc", 27}, {"space", ' '}, {";x", ';'}, {"", '\0'}};
    for (const auto &c : cases) {
        TStringHolder h;
        h.ClearSection("DbSource");
        h.WriteString("DbSource", DBS_DBTYPE, "0");
        h.WriteString("DbSource", DBS_TCSVSEPCHAR, c.stored);
        engine::TSdfDataSet d;
        // Applying a text descriptor only configures the dataset; the next test shows it stays
        // closed until Open.
        ApplyTextDescriptor(h, "DbSource", d);
        EXPECT_EQ(d.Delimiter(), c.expected) << c.stored;
    }
}

// Sizes come from the section named after the descriptor plus DBS_TCSVFLDSIZE, one NAME=size line
// per field. The header line supplies the schema, so three lines give two records.
TEST(TextDescriptor, OpensTheFileWithTheSchemaAndDescribesItBack)
{
    TempFolder folder;
    WriteText(folder.Path("p.csv"), "ID;NAME\r\n1;Smith\r\n2;Baker\r\n");
    TStringHolder h;
    h.ClearSection("DbSource");
    h.WriteString("DbSource", DBS_DBTYPE, "0");
    h.WriteString("DbSource", DBS_TCSVFILENAME, folder.Path("p.csv"));
    h.WriteString("DbSource", DBS_TCSVSEPCHAR, ";");
    // Appending after ClearSection puts the two size lines into that newly added last section.
    h.ClearSection(std::string("DbSource") + DBS_TCSVFLDSIZE);
    h.Strings().push_back("ID=5");
    h.Strings().push_back("NAME=20");

    engine::TSdfDataSet d;
    ApplyTextDescriptor(h, "DbSource", d);
    EXPECT_FALSE(d.Active());
    d.Open();
    EXPECT_EQ(d.RecordCount(), 2);
    EXPECT_EQ(d.FieldByName("NAME").Size(), 20);

    TStringHolder out;
    // Describing under another name writes every section under that name: DbDest and DbDest plus
    // DBS_TCSVFLDSIZE, carrying the sizes the dataset was opened with.
    DescribeDataSet(out, "DbDest", d);
    std::vector<std::string> lines;
    out.ReadSection("DbDest", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"DBS_DBTYPE = 0",
                                               "DBS_TCSVFILENAME = " + folder.Path("p.csv"),
                                               "DBS_TCSVSEPCHAR = ;"}));
    out.ReadSection(std::string("DbDest") + DBS_TCSVFLDSIZE, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"ID=5", "NAME=20"}));
}

TEST(TextDescriptor, TabSeparatorIsDescribedAsAWordThatReadsBack)
{
    engine::TSdfDataSet d;
    d.SetDelimiter('\t');
    TStringHolder h;
    DescribeDataSet(h, "DbSource", d);
    // A tab is written as the word "tab", not as the raw character, and applying it gives the tab
    // back.
    EXPECT_EQ(h.ReadString("DbSource", DBS_TCSVSEPCHAR, "?"), "tab");
    engine::TSdfDataSet again;
    ApplyTextDescriptor(h, "DbSource", again);
    EXPECT_EQ(again.Delimiter(), '\t');
}

// The case-insensitive filter NAME = 'S*' keeps only Smith out of three rows. Describe writes the
// eleven table keys in a fixed order, and the filter key holds the name of the filter section, not
// the text.
TEST(TableDescriptor, DescribeThenApplyReproducesEverySetting)
{
    TempFolder folder;
    MakeDbf(folder.Path("people.dbf"), {{1, "Smith"}, {2, "Baker"}, {3, "Adams"}});
    auto session = MakeSession(folder);

    TableSource first(*session);
    TableSettings &s = first.Settings();
    s.databaseName = "files";
    s.tableName = "people.dbf";
    s.tableType = TableType::DBase;
    s.updateMode = engine::UpdateMode::WhereKeyOnly;
    s.autoRefresh = true;
    s.exclusive = true;
    s.filter = "NAME = 'S*'";
    s.filterOptions.caseInsensitive = true;
    first.Open();
    EXPECT_EQ(first.Dataset().RecordCount(), 1);

    TStringHolder h;
    DescribeDataSet(h, "DbSource", first);
    std::vector<std::string> keys;
    h.ReadSection("DbSource", keys);
    ASSERT_EQ(keys.size(), 11u);
    EXPECT_EQ(keys[0], "DBS_DBTYPE = 1");
    EXPECT_EQ(keys[4], "DBS_BDETTYPE = 1");
    EXPECT_EQ(keys[8], "DBS_BDETFILTER = DbSourceDBS_BDETFILTER");
    // The first source opened the file with exclusive set, so it is closed before the second
    // source opens the same table.
    first.Close();

    TableSource second(*session);
    ApplyTableDescriptor(h, "DbSource", second);
    const TableSettings &t = second.Settings();
    EXPECT_EQ(t.databaseName, "files");
    EXPECT_EQ(t.tableName, "people.dbf");
    EXPECT_EQ(t.tableType, TableType::DBase);
    EXPECT_EQ(t.updateMode, engine::UpdateMode::WhereKeyOnly);
    EXPECT_TRUE(t.autoRefresh);
    EXPECT_TRUE(t.exclusive);
    // The filter comes back from its section with each line ending in CRLF, which is why the
    // round-trip test below trims it.
    EXPECT_EQ(t.filter, "NAME = 'S*'\r\n");
    EXPECT_TRUE(t.filterOptions.caseInsensitive);
    EXPECT_FALSE(t.filterOptions.noPartialCompare);
    second.Open();
    EXPECT_EQ(second.Dataset().RecordCount(), 1);
    EXPECT_EQ(second.Dataset().FieldByName("NAME").AsString(), "Smith");
}

// Describe a table, apply the descriptor to another source: same settings, same records.
TEST(TableDescriptor, RoundTripForEveryTableKind)
{
    // Covers every table kind the descriptor can name: FoxPro, Paradox files copied from the test
    // data, a comma-separated text file, an ASCII file described by a .sch schema, and a SQLite
    // table with a unique index.
    TempFolder folder;
    // A FoxPro table with a memo (without one its header reads as dBASE III).
    engine::DbfTable::Create(folder.Path("fox.dbf"), engine::DbfFlavor::FoxPro,
                             {{"ID", 'N', 5, 0, false, false},
                              {"NAME", 'C', 10, 0, false, false},
                              {"NOTE", 'M', 0, 0, false, false}},
                             1250);
    {
        // The scope closes the FoxPro dataset before the session opens the file again.
        engine::DbfDataset fox;
        fox.SetFileName(folder.Path("fox.dbf"));
        fox.Open();
        for (const char *name : {"Smith", "Baker"}) {
            fox.Append();
            fox.FieldByName("NAME").SetAsString(name);
            fox.FieldByName("NOTE").SetAsString(std::string("note of ") + name);
            fox.Post();
        }
    }
    for (const char *name : {"CUSTOMER.DB", "CUSTOMER.PX", "CUSTOMER.MB", "CUSTOMER.X06"})
        std::filesystem::copy_file(std::string(VELLUM_TEST_DATA_DIR) + "/paradox/" + name,
                                   folder.Path(name));
    WriteText(folder.Path("people.csv"), "ID,NAME\r\n1,Smith\r\n2,Baker\r\n3,Sims\r\n");
    WriteText(folder.Path("staff.sch"), "[staff]\r\nFiletype=VARYING\r\nDelimiter=\"\r\n"
                                        "Separator=,\r\nCharSet=ANSIINTL\r\n"
                                        "Field1=ID,Long,6,00,1\r\nField2=NAME,Char,20,00,2\r\n");
    WriteText(folder.Path("staff.txt"), "1,\"Smith\"\r\n2,\"Baker\"\r\n3,\"Sims\"\r\n");
    auto session = MakeSession(folder);
    session->ConnectAlias("lite").Execute(
        "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT); "
        "CREATE UNIQUE INDEX by_name ON people(name); "
        "INSERT INTO people VALUES (1, 'Smith'), (2, 'Baker'), (3, 'Sims')");

    // Each case gives the alias, the table, the type, the index and filter, the driver name the
    // opened dataset reports, and the record count after filtering. For people.csv, NAME = 'S*'
    // keeps Smith and Sims, so the count is 2.
    const struct {
        const char *alias, *table;
        TableType type;
        const char *index, *filter, *driver;
        std::int64_t records;
    } cases[] = {
        {"files", "fox.dbf", TableType::FoxPro, "", "NAME = 'B*'", "FOXPRO", 1},
        {"files", "customer", TableType::Paradox, "X06", "City = 'Santa Cruz'", "PARADOX", 5},
        {"files", "people.csv", TableType::Default, "", "NAME = 'S*'", "SDF", 2},
        {"files", "staff.txt", TableType::Ascii, "", "NAME = 'S*'", "ASCII", 2},
        {"lite", "people", TableType::Default, "by_name", "name = 'S*'", "SQLITE", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        TableSource first(*session);
        TableSettings &s = first.Settings();
        s.databaseName = c.alias;
        s.tableName = c.table;
        s.tableType = c.type;
        s.indexName = c.index;
        s.updateMode = engine::UpdateMode::WhereChanged;
        s.readOnly = true;
        s.filter = c.filter;
        s.filterOptions.noPartialCompare = false;
        first.Open();
        EXPECT_EQ(first.Dataset().DriverName(), c.driver);
        EXPECT_EQ(first.Dataset().RecordCount(), c.records);

        TStringHolder h;
        // The descriptor is written under DbDest and applied from DbDest, so the section name has
        // no effect on the settings that come back.
        DescribeDataSet(h, "DbDest", first);
        TableSource second(*session);
        ApplyTableDescriptor(h, "DbDest", second);
        const TableSettings &t = second.Settings();
        EXPECT_EQ(t.databaseName, c.alias);
        EXPECT_EQ(t.tableName, c.table);
        EXPECT_EQ(t.tableType, c.type);
        EXPECT_EQ(t.indexName, c.index);
        EXPECT_EQ(t.updateMode, engine::UpdateMode::WhereChanged);
        // Trimmed because the filter returns with a trailing CRLF.
        EXPECT_EQ(Trim(t.filter), c.filter);
        second.Open();
        engine::Dataset &a = first.Dataset();
        engine::Dataset &b = second.Dataset();
        ASSERT_EQ(b.RecordCount(), c.records);
        EXPECT_EQ(b.FieldNames(), a.FieldNames());
        // Walks both datasets in step and compares every field as a string, so the two must yield
        // the same rows in the same order.
        for (a.First(), b.First(); !a.Eof(); a.Next(), b.Next())
            for (int i = 0; i < a.FieldCount(); ++i)
                EXPECT_EQ(b.FieldAt(i).AsString(), a.FieldAt(i).AsString());
    }
}

// A filter section holding only whitespace gives an empty filter and an unfiltered dataset. A
// folder path works in place of an alias name, the name PEOPLE with no extension opens the two-row
// people.dbf, and a missing type key gives TableType::Default.
TEST(TableDescriptor, BlankFilterSectionOpensUnfiltered)
{
    TempFolder folder;
    MakeDbf(folder.Path("people.dbf"), {{1, "Smith"}, {2, "Baker"}});
    auto session = MakeSession(folder);
    TStringHolder h;
    h.ClearSection("DbDest");
    h.WriteString("DbDest", DBS_DBTYPE, "1");
    h.WriteString("DbDest", DBS_BDETALIAS, folder.Path()); // a folder works as an alias
    h.WriteString("DbDest", DBS_BDETNAME, "PEOPLE");
    h.ClearSection(std::string("DbDest") + DBS_BDETFILTER);
    h.Strings().push_back("   ");
    TableSource table(*session);
    ApplyTableDescriptor(h, "DbDest", table);
    EXPECT_TRUE(table.Settings().filter.empty());
    EXPECT_EQ(table.Settings().tableType, TableType::Default);
    table.Open();
    EXPECT_FALSE(table.Dataset().Filtered());
    EXPECT_EQ(table.Dataset().RecordCount(), 2);
}

TEST(TableDescriptor, NonNumericTypeIsAConversionError)
{
    TStringHolder h;
    h.ClearSection("DbSource");
    h.WriteString("DbSource", DBS_BDETTYPE, "dbase");
    engine::Session session;
    TableSource table(session);
    // A type value that is not a number makes the apply throw core::Error rather than fall back to
    // a default.
    EXPECT_THROW(ApplyTableDescriptor(h, "DbSource", table), core::Error);
    // An empty holder has no section to read, so the kind is None.
    EXPECT_EQ(ReadSourceKind(TStringHolder(), "DbSource"), SourceKind::None);
}

TEST(QueryDescriptor, SqliteQueryRoundTripAndLiveResult)
{
    TempFolder folder;
    auto session = MakeSession(folder);
    session->ConnectAlias("lite").Execute(
        "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT); "
        "INSERT INTO people VALUES (1, 'Smith'), (2, 'Baker')");

    QuerySource q(*session);
    // The alias is given in upper case while the session registered "lite", and the query still
    // opens under it.
    q.Settings().databaseName = "LITE";
    q.Settings().sql = {"select id, name", "FROM people", "order by id"};
    q.Settings().requestLive = true;
    q.Settings().updateMode = engine::UpdateMode::WhereChanged;
    q.Settings().filter = "name = 'B*'";
    q.Settings().filterOptions.noPartialCompare = true;
    TStringHolder h;
    DescribeDataSet(h, "DbSource", q);
    // noPartialCompare is stored as DBS_BDEQFLTMODE2 with the value "1".
    EXPECT_EQ(h.ReadString("DbSource", DBS_BDEQFLTMODE2, ""), "1");

    QuerySource back(*session);
    ApplyQueryDescriptor(h, "DbSource", back);
    EXPECT_EQ(back.Settings().sql, q.Settings().sql);
    EXPECT_TRUE(back.Settings().requestLive);
    EXPECT_EQ(back.Settings().updateMode, engine::UpdateMode::WhereChanged);
    EXPECT_TRUE(back.Settings().filterOptions.noPartialCompare);
    // The filter is cleared so that all rows are counted; with it, 'B*' would leave only Baker.
    back.Settings().filter.clear();
    back.Open();
    EXPECT_TRUE(back.Dataset().Live());
    EXPECT_EQ(back.Dataset().RecordCount(), 2);
    // TableNameFromSQL finds the word after FROM whatever its case.
    EXPECT_EQ(TableNameFromSQL(back.Settings().sql), "people");

    // Making the source read-only turns off the live result.
    SetDataSetReadOnly(back, true);
    EXPECT_FALSE(back.Dataset().Live());
}

// DBS_DBTYPE picks the kind: 1 gives a table, 0 a text file and 2 a query. A missing section gives
// None, whose Open leaves the dataset null. No case asks the user anything.
TEST(DataSource, OpensEachKindFromItsDescriptor)
{
    TempFolder folder;
    MakeDbf(folder.Path("people.dbf"), {{1, "Smith"}, {2, "Baker"}});
    WriteText(folder.Path("p.csv"), "ID;NAME\r\n1;Smith\r\n");
    auto session = MakeSession(folder);
    session->ConnectAlias("lite").Execute("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (7)");
    TStringHolder h;
    h.ClearSection("DbSource");
    h.WriteString("DbSource", DBS_DBTYPE, "1");
    h.WriteString("DbSource", DBS_BDETALIAS, "files");
    h.WriteString("DbSource", DBS_BDETNAME, "people");
    h.ClearSection("DbDest");
    h.WriteString("DbDest", DBS_DBTYPE, "0");
    h.WriteString("DbDest", DBS_TCSVFILENAME, folder.Path("p.csv"));
    h.WriteString("DbDest", DBS_TCSVSEPCHAR, ";");
    h.ClearSection("Third");
    h.WriteString("Third", DBS_DBTYPE, "2");
    h.WriteString("Third", DBS_BDEQALIAS, "lite");
    h.ClearSection("ThirdDBS_BDEQSQL");
    h.Strings().push_back("select a from t");
    MemorySecretStore secrets;
    ScriptedInteraction ui;
    const struct {
        const char *name;
        SourceKind kind;
        std::int64_t records;
    } cases[] = {{"DbSource", SourceKind::Table, 2},
                 {"DbDest", SourceKind::Text, 1},
                 {"Third", SourceKind::Query, 1}};
    for (const auto &c : cases) {
        DataSource source(*session);
        source.Load(h, c.name, secrets, ui);
        EXPECT_EQ(source.Kind(), c.kind) << c.name;
        source.Open();
        ASSERT_TRUE(source.Active()) << c.name;
        EXPECT_EQ(source.Dataset()->RecordCount(), c.records) << c.name;
    }
    DataSource none(*session);
    none.Load(h, "Missing", secrets, ui);
    EXPECT_EQ(none.Kind(), SourceKind::None);
    none.Open();
    EXPECT_EQ(none.Dataset(), nullptr);
    EXPECT_TRUE(ui.Questions().empty());
}

TEST(DatasetHelpers, TableNameFromSql)
{
    // The table name is the single word after FROM, so the where clause that follows it is not
    // included.
    EXPECT_EQ(TableNameFromSQL({"select *", "FROM customers where x = 1"}), "customers");
    // Without FROM the result is empty.
    EXPECT_EQ(TableNameFromSQL({"select 1"}), "");
    // When FROM ends a line, the name is taken from the start of the next line, with leading
    // spaces skipped.
    EXPECT_EQ(TableNameFromSQL({"select a from", "  orders"}), "orders");
}

// One item per field in table order. Fields in the primary key (a) and in a unique index (c) are
// selected; a field in a plain index (d) or in no index (b) is not.
TEST(DatasetHelpers, KeyFieldListSelectsPrimaryAndUniqueIndexFields)
{
    TempFolder folder;
    auto session = MakeSession(folder);
    session->ConnectAlias("lite").Execute(
        "CREATE TABLE t (a INTEGER, b TEXT, c TEXT, d TEXT, PRIMARY KEY (a)); "
        "CREATE UNIQUE INDEX t_c ON t (c); CREATE INDEX t_d ON t (d)");
    TableSource table(*session);
    table.Settings().databaseName = "lite";
    table.Settings().tableName = "t";
    table.Open();
    const std::vector<KeyFieldItem> items = FillKeyFieldList(table);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].selected);
    EXPECT_FALSE(items[1].selected);
    EXPECT_TRUE(items[2].selected);
    EXPECT_FALSE(items[3].selected);
}

TEST(DatasetHelpers, FieldTypeNameReadsTheUiTextLine)
{
    TStringHolder ui;
    ui.ClearSection("FIELDDTYPE");
    ui.Strings().insert(ui.Strings().end(), {"Unknown", "String", "Smallint"});
    // The number is the zero-based line of the FIELDDTYPE section, so 1 is the second line.
    EXPECT_EQ(FieldTypeName(ui, 1), "String");
    EXPECT_EQ(FieldTypeName(ui, 2), "Smallint");
    // A number past the last line or below zero gives an empty name rather than an error.
    EXPECT_EQ(FieldTypeName(ui, 36), "");
    EXPECT_EQ(FieldTypeName(ui, -1), "");
    // FieldTypeText gives the built-in text for a type code and whether a size is shown with it; a
    // code it does not know gives "?".
    const auto t = FieldTypeText(526, false);
    EXPECT_EQ(t.text, "aut increment");
    EXPECT_TRUE(t.sizeApplies);
    EXPECT_EQ(FieldTypeText(999, true).text, "?");
}

// One row per key, in the order written. List-valued keys are shown as texts rather than numbers:
// the table type, the update mode, Yes or No for the flags, and the two filter modes, where a 0
// mode shows "-".
TEST(DescriptorGrid, TableRowsShowCaptionsAndListTexts)
{
    TStringHolder h;
    const std::string n = "DbSource";
    h.ClearSection(n);
    for (const auto &[k, v] :
         std::vector<std::pair<const char *, std::string>>{{DBS_DBTYPE, "1"},
                                                           {DBS_BDETALIAS, "files"},
                                                           {DBS_BDETNAME, "p.dbf"},
                                                           {DBS_BDETNDXNAME, ""},
                                                           {DBS_BDETTYPE, "4"},
                                                           {DBS_BDETUPDMODE, "1"},
                                                           {DBS_BDETAUREFRE, "1"},
                                                           {DBS_BDETEXCL, "0"},
                                                           {DBS_BDETFILTER, n + "F"},
                                                           {DBS_BDETFLTMODE1, "1"},
                                                           {DBS_BDETFLTMODE2, "0"}})
        h.WriteString(n, k, v);
    const std::vector<DescriptorGridRow> rows = ShowDescriptorGrid(h, n);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0].caption, "Data source:");
    EXPECT_EQ(rows[0].value, "Table");
    EXPECT_EQ(rows[1].caption, "Alias name:");
    EXPECT_EQ(rows[4].caption, "Table type:");
    EXPECT_EQ(rows[4].value, "Paradox");
    EXPECT_EQ(rows[5].value, "Where changed");
    EXPECT_EQ(rows[6].value, "Yes");
    EXPECT_EQ(rows[7].value, "No");
    EXPECT_EQ(rows[9].value, "case-insensitively");
    EXPECT_EQ(rows[10].value, "-");
}

TEST(DescriptorGrid, UiTextsReplaceTheDefaults)
{
    TStringHolder ui;
    ui.ClearSection("DBCHOOSE_PANELITEMS");
    // An entry is a single line of parts separated by "|"; this one changes the value shown for
    // the text source kind.
    ui.Strings().insert(ui.Strings().end(), {"AdvScr_DBS1|Adatforrás|Tagolt szöveg|3"});
    TStringHolder h;
    h.ClearSection("DbDest");
    h.WriteString("DbDest", DBS_DBTYPE, "0");
    h.WriteString("DbDest", DBS_TCSVFILENAME, "a.csv");
    const auto rows = ShowDescriptorGrid(h, "DbDest", ChooserTexts::FromUiTexts(ui));
    // A text descriptor with two keys gives two rows. The filename caption, which the UI texts do
    // not cover, keeps its built-in text.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value, "Tagolt szöveg");
    EXPECT_EQ(rows[1].caption, "Text filename:");
    EXPECT_EQ(rows[1].value, "a.csv");
}

} // namespace
