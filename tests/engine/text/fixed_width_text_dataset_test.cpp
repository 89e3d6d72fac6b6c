// The fixed-width text table: cutting lines by the layout, trimming, schema errors, read-only.
#include "common/dataset_rows.h"
#include "engine/error.h"
#include "engine/text/fixed_width_text_dataset.h"

#include <gtest/gtest.h>

using namespace vellum::engine;

namespace {

// The fixture is read in place, which works only because this table never writes.
std::string Fixture()
{
    return std::string(VELLUM_TEST_DATA_DIR) + "/engine/fixed_width.txt";
}

// Each record becomes one string, with fields joined by '|' and nulls shown as "<null>".
std::vector<std::string> Rows(Dataset &d)
{
    std::vector<std::string> out;
    for (d.First(); !d.Eof(); d.Next()) {
        std::string row;
        for (int i = 0; i < d.FieldCount(); ++i)
            row += (i ? "|" : "") + (d.FieldAt(i).IsNull() ? "<null>" : d.FieldAt(i).AsString());
        out.push_back(row);
    }
    return out;
}

} // namespace

TEST(FixedFormatDataSet, CutsLinesByTheLayout)
{
    TFixedFormatDataSet t;
    t.SetFileName(Fixture());
    // Widths count characters, not bytes. Each line is cut at 0–2, 3–7 and 8–9, so "áéí" fills A's
    // three places. A line that ends early leaves the later fields null.
    t.SetSchema({"A=3", "B=5", "C=2"});
    t.Open();
    EXPECT_EQ(Rows(t), (std::vector<std::string>{"ABC|DEFGH|IJ", "ABC|<null>|<null>",
                                                 "ABC|DEFGH|IJ", "áéí|óúőűÁ|ÉÍ", "  x|   y | z"}));
    EXPECT_EQ(t.FieldByName("B").Size(), 5);
    // The table is read-only, and Edit fails with kErrReadOnly.
    EXPECT_FALSE(t.CanModify());
    try {
        t.Edit();
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), kErrReadOnly);
    }
    t.Close();
    // Trimming is set while the table is closed and takes effect on the next Open. "  x" becomes
    // "x".
    t.SetTrimSpace(true);
    t.Open();
    t.Last();
    EXPECT_EQ(t.FieldAt(0).AsString(), "x");
    EXPECT_EQ(t.FieldAt(1).AsString(), "y");
    t.SetFilter("C = 'IJ'");
    t.SetFiltered(true);
    // Only the first and third lines have C = "IJ".
    EXPECT_EQ(t.RecordCount(), 2);
}

TEST(FixedFormatDataSet, SchemaLinesWithoutWidthAreSkippedBadWidthsFail)
{
    TFixedFormatDataSet t;
    t.SetFileName(Fixture());
    // "[x]", "CODE=0", "" and "REST=" give no field and take no characters. So CITY begins right
    // after NAME's 2 characters and reads "CDEF".
    t.SetSchema({"NAME=2", "[x]", "CODE=0", "", "CITY=4", "REST="});
    t.Open();
    EXPECT_EQ(t.FieldNames(), (std::vector<std::string>{"NAME", "CITY"}));
    EXPECT_EQ(t.FieldAt(1).AsString(), "CDEF");
    t.Close();
    t.SetSchema({"NAME=2", "CITY=x4"});
    try {
        t.Open();
        FAIL();
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("fixed_width.txt"), std::string::npos);
    }
    // An empty schema fails to open, and so does a missing file.
    t.SetSchema({});
    EXPECT_THROW(t.Open(), Error);
    t.SetSchema({"A=1"});
    t.SetFileName("/nonexistent/file.txt");
    EXPECT_THROW(t.Open(), Error);
}

TEST(FixedFormatDataSet, OpensWithoutAListAndValueAtReadsAsTheCursor)
{
    TFixedFormatDataSet t;
    t.SetFileName(Fixture());
    t.SetSchema({"A=3", "B=5"});
    t.SetTrimSpace(true);
    t.Open();
    EXPECT_TRUE(t.IdentityView());
    EXPECT_TRUE(t.Capabilities().cheapCount);
    const std::string rows = "ABC,DEFGH|ABC,<null>|ABC,DEFGH|áéí,óúőűÁ|x,y";
    EXPECT_EQ(vellum::test::RowsByValueAt(t), rows);
    EXPECT_EQ(vellum::test::RowsByCursor(t), rows);
}
