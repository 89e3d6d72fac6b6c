// Descriptor copies between holders, property grid cells and stored key field selections.
#include "core/datasources/project_descriptors.h"

#include <gtest/gtest.h>

namespace vellum::core {
namespace {

// Builds a holder straight from raw lines, bypassing the write hook.
TStringHolder Holder(std::vector<std::string> lines)
{
    TStringHolder h;
    h.Strings() = std::move(lines);
    return h;
}

// The dialog's old DbSource section is replaced, and its unrelated [Other] section stays first.
// The copy takes DbSource and the subsections named with its prefix, including the upper-case
// DBSOURCEDBS_BDEQFILTER, but not DbDest or ProjectType.
TEST(ProjectDescriptors, CopyTakesTheSubsectionsButNotTheOtherSide)
{
    const TStringHolder project =
        Holder({"[ProjectType]", "PT=2", "[DbSource]", "DBS_DBTYPE=2",
                "DBS_BDEQSQL=DbSourceDBS_BDEQSQL", "[DbSourceDBS_BDEQSQL]", "select *", "from t",
                "[DBSOURCEDBS_BDEQFILTER]", "ID > 1", "[DbDest]", "DBS_DBTYPE=1"});
    TStringHolder dialog = Holder({"[DbSource]", "old=1", "[Other]", "x"});
    int writes = 0;
    dialog.OnStringsWrite = [&](TStringHolder &) { ++writes; };
    CopyDescriptorSections(project, dialog, "DbSource");
    EXPECT_EQ(dialog.Strings(), (std::vector<std::string>{
                                    "[Other]", "x", "[DbSource]", "DBS_DBTYPE=2",
                                    "DBS_BDEQSQL=DbSourceDBS_BDEQSQL", "[DbSourceDBS_BDEQSQL]",
                                    "select *", "from t", "[DBSOURCEDBS_BDEQFILTER]", "ID > 1"}));
    EXPECT_GT(writes, 0); // the project is marked modified when copied into
}

// The header row comes from the grid section split at "|", and the data source row takes its
// caption from the panel items. Twelve rows means the header plus eleven properties.
TEST(ProjectDescriptors, PropertyGridShowsCaptionsAndTheFixedRow)
{
    const TStringHolder project =
        Holder({"[DbSource]", "DBS_DBTYPE=1", "DBS_BDETALIAS=files", "DBS_BDETNAME=a=b=c",
                "DBS_BDETNDXNAME=", "DBS_BDETTYPE=1", "DBS_BDETUPDMODE=0", "DBS_BDETAUREFRE=1",
                "DBS_BDETEXCL=0", "DBS_BDETFILTER=DbSourceDBS_BDETFILTER", "DBS_BDETFLTMODE1=1",
                "DBS_BDETFLTMODE2=0"});
    const TStringHolder ui =
        Holder({"[INHTORZS_STRGRIDDB]", "Property|Value", "[DBCHOOSE_PANELITEMS]",
                "P1|Source|Text|0", "P2|Source|Table|0", "P3|Source|SQL|0"});
    const auto cells = PropertyGridCells(project, "DbSource", ui);
    ASSERT_EQ(cells.size(), 12u);
    EXPECT_EQ(cells[0], (std::vector<std::string>{"Property", "Value"}));
    EXPECT_EQ(cells[1], (std::vector<std::string>{"Data source:", "Table"}));
    EXPECT_EQ(cells[2], (std::vector<std::string>{"Alias name:", "files"}));
    EXPECT_EQ(cells[3][1], "a"); // only up to a further "="
    // An empty index name gives an empty cell rather than dropping the row.
    EXPECT_EQ(cells[4][1], "");
    EXPECT_EQ(cells[5][1], "dBASE");
    EXPECT_EQ(cells[9][1], "DbSourceDBS_BDETFILTER");
    EXPECT_TRUE(NamesSubsection(cells[9][1], "DbSource"));
    EXPECT_FALSE(NamesSubsection(cells[9][1], "DbDest"));
    EXPECT_EQ(cells[10][1], "case-insensitively");
    // The last row is the fixed row and always shows "-".
    EXPECT_EQ(cells[11][1], "-");
}

TEST(ProjectDescriptors, PropertyGridOfAMissingDescriptorHasTwoRows)
{
    // With no descriptor and no captions, the grid still has its header row and the data source
    // row, both blank.
    const auto cells = PropertyGridCells(Holder({}), "DbDest", Holder({}));
    EXPECT_EQ(cells, (std::vector<std::vector<std::string>>{{"", ""}, {"", ""}}));
}

TEST(ProjectDescriptors, KeyFieldSelectionRoundTrip)
{
    struct Case {
        std::vector<std::string> section;
        std::vector<bool> expected; // over a list preselected {true, false, false, true}
    };
    // When the section has lines, every entry is cleared first and then only listed indexes are
    // set. " 1 " is trimmed, while blank, non-numeric and out-of-range lines are ignored.
    const Case cases[] = {
        {{}, {true, false, false, true}},                             // no section: kept
        {{"[LBoxSdbFields]"}, {true, false, false, true}},            // no lines: kept
        {{"[LBoxSdbFields]", "2", "5"}, {false, false, true, false}}, // 5 is past the list
        {{"[LBoxSdbFields]", " 1 ", "", "x"}, {false, true, false, false}},
    };
    for (const Case &c : cases) {
        std::vector<bool> selected{true, false, false, true};
        RestoreKeyFields(Holder(c.section), "LBoxSdbFields", selected);
        EXPECT_EQ(selected, c.expected);
    }

    // Storing replaces the section with the indexes of the true entries (1 and 2) and appends it
    // after the other sections.
    TStringHolder project = Holder({"[LBoxSdbFields]", "0", "[LBoxDdbFields]", "1"});
    StoreKeyFields(project, "LBoxSdbFields", {false, true, true});
    EXPECT_EQ(project.Strings(),
              (std::vector<std::string>{"[LBoxDdbFields]", "1", "[LBoxSdbFields]", "1", "2"}));
}

} // namespace
} // namespace vellum::core
