// The data source chooser's model: reading and writing descriptors, the field list from a
// text file, creating files and the drop-down contents.
#include "core/datasources/data_source_chooser.h"

#include "core/abort.h"
#include "core/datasources/data_source_keys.h"
#include "core/error.h"
#include "core/scripted_interaction.h"
#include "datasource_fixture.h"

#include <gtest/gtest.h>

using namespace vellum;
using namespace vellum::core;
using vellum::core::test::MakeDbf;
using vellum::core::test::MakeSession;
using vellum::core::test::ReadText;
using vellum::core::test::TempFolder;
using vellum::core::test::WriteText;

namespace {

// Returns the lines that ReadSection gives for one section, so whole sections can be compared in a
// single EXPECT_EQ.
std::vector<std::string> Section(const TStringHolder &h, const std::string &name)
{
    std::vector<std::string> lines;
    h.ReadSection(name, lines);
    return lines;
}

// Field names come from the file's first line, split on the separator. Reading stops at the empty
// third name, so CITY, which follows it, is not written. Each written name gets the field size 60
// that Show filled in as the default.
TEST(DataSourceChooser, TextPageWritesFieldsUpToTheFirstBlankName)
{
    TempFolder folder;
    WriteText(folder.Path("a.csv"), "ID;NAME;;CITY\r\n1;x;;y\r\n");
    DataSourceChooser c;
    // The descriptor name is the section Ok writes; the field sizes go to that name with
    // DBS_TCSVFLDSIZE appended.
    c.DescriptorName() = "DbSource";
    // Show runs before the state is edited because it loads defaults into the state (separator ";"
    // and size 60 here); NoSourceShowsTheDefaults shows it also clears values left in the state.
    c.Show();
    EXPECT_EQ(c.State().separator, ";");
    EXPECT_EQ(c.State().fieldSize, 60);
    c.State().page = 0;
    c.State().textFileName = folder.Path("a.csv");
    c.Ok();
    EXPECT_TRUE(c.Confirmed());
    EXPECT_EQ(
        Section(c.SaveStringHolder(), "DbSource"),
        (std::vector<std::string>{"DBS_DBTYPE = 0", "DBS_TCSVFILENAME = " + folder.Path("a.csv"),
                                  "DBS_TCSVSEPCHAR = ;", "DBS_TCSVFLDSIZE = 60"}));
    EXPECT_EQ(Section(c.SaveStringHolder(), "DbSourceDBS_TCSVFLDSIZE"),
              (std::vector<std::string>{"ID=60", "NAME=60"}));
    // The names were taken from the file, so the typed field list was never filled.
    EXPECT_TRUE(c.State().fields.empty());
}

// Ok throws before writing anything: the holder stays empty and Confirmed stays false. A
// descriptor is therefore only stored once the text file has been read.
TEST(DataSourceChooser, MissingTextFileLeavesTheHolderAndTheDialogOpen)
{
    DataSourceChooser c;
    c.Show();
    c.State().textFileName = "/nonexistent/a.csv";
    EXPECT_THROW(c.Ok(), core::Error);
    EXPECT_FALSE(c.Confirmed());
    EXPECT_TRUE(c.SaveStringHolder().Strings().empty());
}

// A query descriptor makes Show choose page 2. The SQL section's lines are joined with CRLF into
// sqlText, and DBS_BDEQREQLIVE fills queryRequestLive.
TEST(DataSourceChooser, OkOnTheTablePageTurnsAQueryIntoATable)
{
    DataSourceChooser c;
    c.DescriptorName() = "DbDest";
    TStringHolder &h = c.SaveStringHolder();
    h.ClearSection("DbDest");
    h.WriteString("DbDest", DBS_DBTYPE, "2");
    h.WriteString("DbDest", DBS_BDEQALIAS, "lite");
    h.WriteString("DbDest", DBS_BDEQREQLIVE, "1");
    h.ClearSection("DbDestDBS_BDEQSQL");
    // Appending at the end of the lines puts these two lines into the section ClearSection just
    // added last, making them the SQL text.
    h.Strings().insert(h.Strings().end(), {"select *", "from t"});
    c.Show();
    EXPECT_EQ(c.State().page, 2);
    EXPECT_EQ(c.State().sqlText, "select *\r\nfrom t");
    EXPECT_EQ(c.State().queryRequestLive, 1);

    // Snapshot of every line, so the check after Cancel covers the whole holder, not just one
    // section.
    const std::vector<std::string> before = h.Strings();
    c.Cancel();
    EXPECT_FALSE(c.Confirmed());
    EXPECT_EQ(h.Strings(), before);

    c.State().page = 1;
    c.State().tableAlias = "files";
    c.State().tableName = "p.dbf";
    c.State().tableFilter = "ID > 1";
    c.State().tableNoPartialCompare = true;
    // Ok on page 1 replaces the whole query section with the eleven table keys, written in a fixed
    // order. The filter text moves to its own section, and the key stores only that section's
    // name. Setting tableNoPartialCompare gives FLTMODE2 = 1, while FLTMODE1 stays 0. The type 2
    // and auto-refresh 1 match the defaults checked in NoSourceShowsTheDefaults.
    c.Ok();
    EXPECT_EQ(
        Section(h, "DbDest"),
        (std::vector<std::string>{"DBS_DBTYPE = 1", "DBS_BDETALIAS = files", "DBS_BDETNAME = p.dbf",
                                  "DBS_BDETNDXNAME = ", "DBS_BDETTYPE = 2", "DBS_BDETUPDMODE = 0",
                                  "DBS_BDETAUREFRE = 1", "DBS_BDETEXCL = 0",
                                  "DBS_BDETFILTER = DbDestDBS_BDETFILTER", "DBS_BDETFLTMODE1 = 0",
                                  "DBS_BDETFLTMODE2 = 1"}));
    EXPECT_EQ(Section(h, "DbDestDBS_BDETFILTER"), std::vector<std::string>{"ID > 1"});
}

TEST(DataSourceChooser, EnteringTheFieldListReadsAnExistingFileOnly)
{
    TempFolder folder;
    DataSourceChooser c;
    c.State().textFileName = folder.Path("new.csv");
    c.State().fields = {"TYPED"};
    c.RefreshFieldList(); // not made yet: the typed names stay for "Create file"
    EXPECT_EQ(c.State().fields, std::vector<std::string>{"TYPED"});
    WriteText(folder.Path("new.csv"), "A;B\r\n");
    c.RefreshFieldList();
    // Once the file exists, its header line replaces the typed names entirely.
    EXPECT_EQ(c.State().fields, (std::vector<std::string>{"A", "B"}));
}

TEST(DataSourceChooser, AFileNamedOnEveryPage)
{
    DataSourceChooser c;
    // The path is split at its last slash. The folder, with its space, becomes both aliases, and
    // the rest becomes the table name. In the SQL the name is wrapped in double quotes with each
    // inner quote doubled, so my "best" table.dbf becomes "my ""best"" table.dbf".
    c.NameFileOnEveryPage("/data/sales 2024/my \"best\" table.dbf");
    const ChooserState &s = c.State();
    EXPECT_EQ(s.textFileName, "/data/sales 2024/my \"best\" table.dbf");
    EXPECT_EQ(s.tableAlias, "/data/sales 2024");
    EXPECT_EQ(s.tableName, "my \"best\" table.dbf");
    EXPECT_EQ(s.queryAlias, "/data/sales 2024");
    EXPECT_EQ(s.sqlText, "select *\r\nfrom \"my \"\"best\"\" table.dbf\"");
}

// Only SQL aliases get a connection: the folder alias "files" leaves the session without
// connections, while "lite" is created and connected.
TEST(DataSourceChooser, ConnectTableAliasConnectsSqlAliasesOnly)
{
    TempFolder folder;
    auto session = MakeSession(folder);
    session->Aliases().Set(engine::Alias{
        "broken", {{"DRIVER", "SQLITE"}, {"DATABASE", folder.Path("missing/x.sqlite")}}});
    DataSourceChooser c;
    ScriptedInteraction ui;
    MemorySecretStore secrets;
    c.State().tableAlias = "files";
    c.ConnectTableAlias(*session, secrets, ui);
    EXPECT_TRUE(session->ConnectionNames().empty());
    c.State().tableAlias = "lite";
    c.ConnectTableAlias(*session, secrets, ui);
    ASSERT_NE(session->FindConnection("lite"), nullptr);
    EXPECT_TRUE(session->FindConnection("lite")->Connected());
    // A failed connect shows the error and asks for a login; cancelling it aborts.
    c.State().tableAlias = "broken";
    ui.PushLogin(std::nullopt);
    // The pushed nullopt is the cancelled login that turns the failed connect into Abort; exactly
    // one question and one login request are recorded before it.
    EXPECT_THROW(c.ConnectTableAlias(*session, secrets, ui), Abort);
    EXPECT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(ui.LoginRequests().size(), 1u);
    // Connecting never writes a descriptor, even when it aborts.
    EXPECT_TRUE(c.SaveStringHolder().Strings().empty());
}

// With a type of -1, Show opens page 0, clears the table name left over in the state, and loads
// the table page defaults.
TEST(DataSourceChooser, NoSourceShowsTheDefaults)
{
    DataSourceChooser c;
    c.SaveStringHolder().ClearSection("DBSource");
    c.SaveStringHolder().WriteString("DBSource", DBS_DBTYPE, "-1");
    c.State().tableName = "left over";
    c.Show();
    EXPECT_EQ(c.State().page, 0);
    EXPECT_EQ(c.State().tableType, 2);
    EXPECT_EQ(c.State().tableAutoRefresh, 1);
    EXPECT_TRUE(c.State().tableName.empty());
}

// The separator word TAB is written as a tab character between the names, and no line break
// follows the last name. On the second call the file exists, so a question is asked; answering No
// returns false and leaves the first content in place.
TEST(DataSourceChooser, CreateFileAsksBeforeOverwriting)
{
    TempFolder folder;
    DataSourceChooser c;
    ScriptedInteraction ui;
    c.State().textFileName = folder.Path("new.txt");
    c.State().separator = "TAB";
    c.State().fields = {"A", "B"};
    EXPECT_TRUE(c.CreateFile(ui));
    EXPECT_EQ(ReadText(folder.Path("new.txt")), "A\tB");
    ui.PushAnswer(Answer::No);
    c.State().fields = {"C"};
    EXPECT_FALSE(c.CreateFile(ui));
    EXPECT_EQ(ReadText(folder.Path("new.txt")), "A\tB");
    // TakeTexts returns the texts shown to the user, in order: the success message of the first
    // call, then the overwrite question, which contains the full path.
    EXPECT_EQ(ui.TakeTexts(), (std::vector<std::string>{"File created succesfully!",
                                                        "File is exists!\r\nOverwrite " +
                                                            folder.Path("new.txt") + " it?"}));
}

TEST(DataSourceChooser, DropDownsListAliasesTablesAndReportOpenErrors)
{
    TempFolder folder;
    MakeDbf(folder.Path("p.dbf"), {{1, "a"}});
    auto session = MakeSession(folder);
    DataSourceChooser c;
    ScriptedInteraction ui;
    // AliasNames is static and lists every alias the session knows, not only connected ones.
    EXPECT_EQ(DataSourceChooser::AliasNames(*session), (std::vector<std::string>{"files", "lite"}));
    c.State().tableAlias = "files";
    EXPECT_EQ(c.TableNames(*session), std::vector<std::string>{"p.dbf"});
    c.State().tableName = "p.dbf";
    // p.dbf has no index, so the list is empty and no question is asked.
    EXPECT_TRUE(c.IndexNames(*session, ui).empty());
    EXPECT_TRUE(ui.Questions().empty());
    c.State().tableName = "missing.dbf";
    EXPECT_TRUE(c.IndexNames(*session, ui).empty());
    ASSERT_EQ(ui.Questions().size(), 1u);
    // A table that fails to open also gives an empty list, but the failure is reported through a
    // question rather than thrown; rfind at position 0 checks only the prefix of that text.
    EXPECT_EQ(ui.Questions()[0].text.rfind("Table open error! ", 0), 0u);
}

// The Yes answer is queued before ClearTable runs. The record count is then read through a
// separate DbfDataset on the same file, so it shows what is stored on disk.
TEST(DataSourceChooser, ClearTableEmptiesTheTablePageTable)
{
    TempFolder folder;
    MakeDbf(folder.Path("p.dbf"), {{1, "a"}, {2, "b"}});
    auto session = MakeSession(folder);
    DataSourceChooser c;
    ScriptedInteraction ui;
    c.State().tableAlias = "files";
    c.State().tableName = "p.dbf";
    c.State().tableExclusive = 1;
    ui.PushAnswer(Answer::Yes);
    EXPECT_TRUE(c.ClearTable(*session, ui));
    engine::DbfDataset d;
    d.SetFileName(folder.Path("p.dbf"));
    d.Open();
    EXPECT_EQ(d.RecordCount(), 0);
}

} // namespace
