// The function tester on dBASE tables: a macro's variables and result record by record, its
// error position, and a plug-in function with and without a source field.
#include "core/impexp/func_tester.h"

#include "core/error.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace vellum;
using Move = core::FuncTester::Move;

namespace {

// Each test gets its own directory, named after the test. The source table has fields A and C and
// holds three records with A = 4, 5 and 6. The destination table has one field, B, and holds one
// record with B = 7.
class FuncTesterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("vellum_func_tester_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clearing first means Create always starts in an empty directory, even if files were left
        // behind.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        engine::DbfTable::Create((m_dir / "src.dbf").string(), engine::DbfFlavor::DBase3,
                                 {{"A", 'N', 6}, {"C", 'C', 10}}, 1250);
        engine::DbfTable::Create((m_dir / "dst.dbf").string(), engine::DbfFlavor::DBase3,
                                 {{"B", 'N', 6}}, 1250);
        m_src = Open("src.dbf");
        m_dst = Open("dst.dbf");
        // C is "x" only on the first record, so sC shows which source record a run read.
        for (int i = 4; i <= 6; ++i) {
            m_src->Append();
            m_src->FieldByName("A").SetAsInteger(i);
            m_src->FieldByName("C").SetAsString(i == 4 ? "x" : "y");
            m_src->Post();
        }
        m_dst->Append();
        m_dst->FieldByName("B").SetAsInteger(7);
        m_dst->Post();
    }
    void TearDown() override
    {
        // The datasets are destroyed before their files are removed.
        m_src.reset();
        m_dst.reset();
        fs::remove_all(m_dir);
    }
    std::unique_ptr<engine::DbfDataset> Open(const char *name)
    {
        auto ds = std::make_unique<engine::DbfDataset>();
        ds->SetFileName((m_dir / name).string());
        ds->Open();
        return ds;
    }

    fs::path m_dir;
    std::unique_ptr<engine::DbfDataset> m_src, m_dst;
};

TEST_F(FuncTesterTest, MacroShowsEveryVariableAfterTheRun)
{
    core::FuncTester tester(m_src.get(), m_dst.get());
    const std::string script = "result:=sA+1; END.";
    // On the first record A is 4, so result is 5. The output lists source fields with an "s"
    // prefix and destination fields with a "d" prefix, as name=value.
    const std::string first = tester.RunMacro(script, Move::First);
    EXPECT_FALSE(tester.Failed());
    EXPECT_NE(first.find("result=5"), std::string::npos) << first;
    EXPECT_NE(first.find("sC=\"x\""), std::string::npos) << first;
    EXPECT_NE(first.find("dB=7"), std::string::npos) << first;

    // Prior on the first record stays there; Next and Last move the real source.
    EXPECT_NE(tester.RunMacro(script, Move::Prior).find("result=5"), std::string::npos);
    // Next moves from record 1 to record 2 (A = 5, so result = 6). Last moves to A = 6 (result =
    // 7). The check below confirms the source dataset's own cursor moved.
    EXPECT_NE(tester.RunMacro(script, Move::Next).find("result=6"), std::string::npos);
    EXPECT_NE(tester.RunMacro(script, Move::Last).find("result=7"), std::string::npos);
    EXPECT_EQ(m_src->FieldByName("A").AsInteger(), 6);
    // Nothing reached the destination.
    EXPECT_EQ(m_dst->FieldByName("B").AsInteger(), 7);
}

TEST_F(FuncTesterTest, MacroErrorNamesItsPlace)
{
    core::FuncTester tester(m_src.get(), m_dst.get());
    // The operand after "+" is missing, so the macro cannot be parsed.
    tester.RunMacro("result:=sA+; END.", Move::First);
    EXPECT_TRUE(tester.Failed());
    EXPECT_FALSE(tester.ErrorText().empty());
    // A position above 1 places the error past the start of the script.
    EXPECT_GT(tester.ErrorPosition(), 1);
    // The next run starts clean.
    EXPECT_NE(tester.RunMacro("result:=1; END.", Move::None).find("result=1"), std::string::npos);
    EXPECT_FALSE(tester.Failed());
}

TEST_F(FuncTesterTest, MissingOrClosedDatasetGivesNothing)
{
    core::FuncTester noDest(m_src.get(), nullptr);
    // With no destination dataset the run returns an empty string instead of throwing.
    EXPECT_EQ(noDest.RunMacro("result:=1;", Move::First), "");
    m_dst->Close();
    core::FuncTester closed(m_src.get(), m_dst.get());
    // A closed destination also gives an empty result, this time for a plug-in run.
    EXPECT_EQ(closed.RunPlugin({VELLUM_SAMPLE_PLUGIN, "vellum_upper", "C"}, Move::First), "");
}

TEST_F(FuncTesterTest, PluginWithAndWithoutSourceField)
{
    core::FuncTester tester(m_src.get(), m_dst.get());
    const std::string stars(20, '*');
    // Each part starts with a header line ending in 20 stars, and parts are separated by CRLF.
    // vellum_upper receives C, which is "x" on the first record, and returns "X".
    EXPECT_EQ(tester.RunPlugin({VELLUM_SAMPLE_PLUGIN, "vellum_upper", "C"}, Move::First),
              "** Source variables: " + stars + "\r\n\r\n** Result variables: " + stars + "\r\nX");
    // With an empty source field the plug-in receives every field as a [Fields] section. Here
    // those are the values of record 2 (A=5, C=y), reached by Next.
    const std::string all =
        tester.RunPlugin({VELLUM_SAMPLE_PLUGIN, "vellum_field_count", ""}, Move::Next);
    EXPECT_EQ(
        all.rfind("** Source variables: " + stars + "\r\n\r\n[Fields]\r\nA=5\r\nC=y\r\n\r\n", 0),
        0u)
        << all;
    // Only the leading text of the result part is checked.
    EXPECT_NE(all.find("** Result variables: " + stars + "\r\n2@"), std::string::npos) << all;

    // Both an unknown function name and a file that is not a plug-in raise core::Error.
    EXPECT_THROW(tester.RunPlugin({VELLUM_SAMPLE_PLUGIN, "no_such", ""}, Move::None), core::Error);
    EXPECT_THROW(tester.RunPlugin({(m_dir / "src.dbf").string(), "f", ""}, Move::None),
                 core::Error);
}

} // namespace
