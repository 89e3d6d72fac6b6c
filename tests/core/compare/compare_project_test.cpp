// The compare project's stored pairs, stepping with found and continue positions, and the
// result file written through the delimited text dataset.
#include "core/compare/compare_project.h"

#include "compare_fixtures.h"
#include "core/program_dir.h"
#include "engine/error.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sqlite_connection.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellum::core {
namespace {

using test::CsvTable;
using test::ReadText;
using test::TempFolder;

FieldPairRow Row(const std::string &s, const std::string &d)
{
    return FieldPairRow{s, "ftString", d, "ftString"};
}

TEST(ComparePairs, StoredLinesHoldFourCellsEachFollowedByBar)
{
    TStringHolder holder;
    CompareProject project(holder);
    EXPECT_EQ(project.KeyFields().Rows().size(), 1u); // an untouched grid: one empty row
    project.KeyFields().Add(Row("ID", "CODE"));
    EXPECT_EQ(project.KeyFields().Rows().size(), 1u); // the empty first row is used
    project.KeyFields().Add(Row("SUB", "SUB"));
    project.SavePairs();
    TStringHolder::Lines keys, comps;
    holder.ReadSection(kKeyFieldsSection, keys);
    holder.ReadSection(kCompFieldsSection, comps);
    EXPECT_EQ(keys,
              (TStringHolder::Lines{"ID|ftString|CODE|ftString|", "SUB|ftString|SUB|ftString|"}));
    EXPECT_EQ(comps, (TStringHolder::Lines{"||||"}));

    CompareProject reloaded(holder);
    reloaded.LoadPairs();
    EXPECT_EQ(reloaded.KeyFields().Rows(), project.KeyFields().Rows());
    EXPECT_EQ(reloaded.KeyFields().Entries(false),
              (std::vector<std::string>{"ID;CODE", "SUB;SUB"}));
    // Compared pairs without a source name give no entry; key rows always do.
    EXPECT_EQ(reloaded.CompFields().Entries(true), std::vector<std::string>{});
    EXPECT_EQ(reloaded.CompFields().Entries(false), std::vector<std::string>{";"});

    reloaded.KeyFields().Delete(0);
    EXPECT_EQ(reloaded.KeyFields().Rows(), (std::vector<FieldPairRow>{Row("SUB", "SUB")}));
    reloaded.KeyFields().Delete(0);
    EXPECT_EQ(reloaded.KeyFields().Rows().size(), 1u);
}

class CompareProjectFiles : public testing::Test {
protected:
    void SetUp() override
    {
        m_oldProgramDir = ProgramDir();
        SetProgramDir(m_folder.Path("program"));
    }
    void TearDown() override { SetProgramDir(m_oldProgramDir); }

    // Source and destination of three records each: key 2 only in the source, key 4 only in
    // the destination, key 3 differs in NAME.
    void OpenTables()
    {
        m_source = CsvTable(m_folder, "src.csv",
                            {"ID;NAME;CITY", "1;Ann;Paris", "2;Bob;Rome", "3;Cid;Oslo"});
        m_dest = CsvTable(m_folder, "dst.csv",
                          {"CITY;ID;NAME", "Paris;1;Ann", "Oslo;3;Cyd", "Bern;4;Dan"});
        m_project.SetDataSets(m_source.get(), m_dest.get());
        m_project.KeyFields().Add(Row("ID", "id"));
    }

    TempFolder m_folder;
    std::string m_oldProgramDir;
    TStringHolder m_holder;
    CompareProject m_project{m_holder};
    std::unique_ptr<engine::TSdfDataSet> m_source, m_dest;
};

TEST_F(CompareProjectFiles, ResultFileHasTitleAndOneRowPerDifference)
{
    OpenTables();
    m_project.CompFields().Add(Row("NAME", "NAME"));
    m_project.CompFields().Add(Row("CITY", "CITY"));
    const std::string path = m_project.StartCompareToDataset();
    EXPECT_EQ(std::filesystem::path(path).parent_path().string() + "/",
              ProgramDir() + "Temp/CompareDBs/");
    EXPECT_EQ(m_project.ResultRows(), 3);
    EXPECT_EQ(ReadText(path), "db_compstate\ts_ID\td_id\ts_NAME\ts_CITY\td_CITY\td_NAME\r\n"
                              "2\t2\t\tBob\tRome\t\t\r\n"
                              "3\t3\t3\tCid\tOslo\tOslo\tCyd\r\n"
                              "1\t\t4\t\t\tBern\tDan\r\n");
    // The result dataset stays open on the file.
    EXPECT_EQ(m_project.ResultDataSet().RecordCount(), 3);
}

TEST_F(CompareProjectFiles, IdenticalTablesGiveTheTitleOnlyAndEachRunANewFile)
{
    OpenTables();
    const std::string first = m_project.StartCompareToDataset();
    m_project.SetDataSets(m_source.get(), m_source.get());
    m_project.KeyFields() = FieldPairList();
    m_project.KeyFields().Add(Row("ID", "ID"));
    m_project.CompFields().Add(Row("NAME", "NAME"));
    const std::string second = m_project.StartCompareToDataset();
    EXPECT_NE(first, second);
    EXPECT_EQ(m_project.ResultRows(), 0);
    EXPECT_EQ(ReadText(second), "db_compstate\ts_ID\td_ID\ts_NAME\ts_CITY\td_NAME\td_CITY\r\n");
    // Without compared pairs only records missing on one side were written.
    EXPECT_EQ(ReadText(first).substr(ReadText(first).find('\n') + 1),
              "2\t2\t\tBob\tRome\t\t\r\n1\t\t4\t\t\tBern\tDan\r\n");
}

TEST_F(CompareProjectFiles, OutFileIsWrittenAndErrorsKeepTheEngineInLocateMode)
{
    OpenTables();
    m_project.CompFields().Add(Row("NAME", "NOPE"));
    const std::string out = m_folder.Path("out.tsv");
    EXPECT_THROW(m_project.StartCompareToDataset(out), engine::Error);
    EXPECT_FALSE(m_project.Engine().ContinueLocate());
    EXPECT_TRUE(static_cast<bool>(m_project.Engine().OnFind));
    EXPECT_EQ(ReadText(out), "db_compstate\ts_ID\td_id\ts_NAME\ts_CITY\td_CITY\td_NAME\r\n");
}

TEST_F(CompareProjectFiles, SteppingStandsOnTheReportedRecords)
{
    OpenTables();
    m_project.CompFields().Add(Row("NAME", "NAME"));
    auto at = [&] {
        return m_source->FieldByName("ID").AsString() + "/" + m_dest->FieldByName("ID").AsString();
    };
    EXPECT_EQ(m_project.StepFirst(), TFindResult::frDestinationEmpty);
    EXPECT_EQ(at(), "2/3");
    EXPECT_EQ(m_project.StatusText(), "Cél táblából hiányzik");
    EXPECT_EQ(m_project.StepNext(), TFindResult::frValueNotEquals);
    EXPECT_EQ(at(), "3/3");
    EXPECT_EQ(m_project.StatusText(), "Érték nem egyezik");
    EXPECT_EQ(m_project.StepNext(), TFindResult::frSourceEmpty);
    EXPECT_EQ(at(), "3/4");
    EXPECT_EQ(m_project.StatusText(), "Forrás táblából hiányzik");
    // Nothing further: back on the last difference, which the next step does not repeat.
    EXPECT_EQ(m_project.StepNext(), std::nullopt);
    EXPECT_EQ(at(), "3/4");
    EXPECT_EQ(m_project.StatusText(), "");
    // Prior goes back from where the engine stopped, just past the last difference.
    EXPECT_EQ(m_project.StepPrior(), TFindResult::frSourceEmpty);
    EXPECT_EQ(at(), "3/4");
    EXPECT_EQ(m_project.StepPrior(), TFindResult::frValueNotEquals);
    EXPECT_EQ(at(), "3/3");
    EXPECT_EQ(m_project.StepLast(), TFindResult::frSourceEmpty);
    EXPECT_EQ(at(), "3/4");
}

TEST_F(CompareProjectFiles, ContinuingPastTheSourcesEndDoesNotReportItsLastRecord)
{
    // The source is exhausted when the destination's B is found; the next step must go on
    // with the destination's C, not take the source's last record A for a new one.
    auto source = CsvTable(m_folder, "s.csv", {"K", "A"});
    auto dest = CsvTable(m_folder, "d.csv", {"K", "A", "B", "C"});
    m_project.SetDataSets(source.get(), dest.get());
    m_project.KeyFields().Add(Row("K", "K"));
    EXPECT_EQ(m_project.StepFirst(), TFindResult::frSourceEmpty);
    EXPECT_EQ(dest->FieldByName("K").AsString(), "B");
    EXPECT_EQ(m_project.StepNext(), TFindResult::frSourceEmpty);
    EXPECT_EQ(dest->FieldByName("K").AsString(), "C");
    EXPECT_EQ(m_project.StepNext(), std::nullopt);
}

TEST_F(CompareProjectFiles, ARunThatStartsOverWritesEachDifferenceOnce)
{
    // The destination's row ids follow its keys up to key 5, then key 3 comes: the run has
    // written differences when it finds that out, takes the primary key's order and starts
    // over.
    engine::SqliteConnection db(
        engine::Alias{"cmp", {{"DRIVER", "SQLITE"}, {"DATABASE", m_folder.Path("cmp.sqlite")}}});
    db.Connect();
    db.Execute("CREATE TABLE s (ID INT PRIMARY KEY, NAME TEXT)");
    db.Execute("INSERT INTO s VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e')");
    db.Execute("CREATE TABLE d (ID INT PRIMARY KEY, NAME TEXT)");
    db.Execute("INSERT INTO d VALUES (1, 'A'), (2, 'b'), (5, 'e'), (3, 'c'), (6, 'f')");
    auto source = db.OpenTable("s");
    auto dest = db.OpenTable("d");
    m_project.SetDataSets(source.get(), dest.get());
    m_project.KeyFields().Add(Row("ID", "ID"));
    m_project.CompFields().Add(Row("NAME", "NAME"));
    m_project.Engine().SetOrderByKeys(true);
    const std::string path = m_project.StartCompareToDataset(m_folder.Path("out.tsv"));
    EXPECT_EQ(m_project.ResultRows(), 3);
    EXPECT_EQ(ReadText(path), "db_compstate\ts_ID\td_ID\ts_NAME\td_NAME\r\n"
                              "3\t1\t1\ta\tA\r\n"
                              "2\t4\t\td\t\r\n"
                              "1\t\t6\t\tf\r\n");
    EXPECT_EQ(m_project.ResultDataSet().RecordCount(), 3);
}

} // namespace
} // namespace vellum::core
