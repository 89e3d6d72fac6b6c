// The column chooser: rows from the grid's columns, toggling and inverting flags, and the
// printed columns with their widths in millimetres.
#include "core/error.h"
#include "core/reports/report_column_choice.h"

#include <gtest/gtest.h>

using namespace vellum::core;

namespace {

ReportColumnChoice Choice()
{
    ReportColumnChoice choice;
    choice.Fill({{"ID", "Id", 100, true},
                 {"NAME", "Name", 0, true},
                 {"", "", 40, true},
                 {"CITY", "City", 60, false},
                 {"AMOUNT", "Amount", 75, true}});
    return choice;
}

std::string Flags(const ReportColumnChoice &choice)
{
    std::string flags;
    for (const ReportChoiceRow &row : choice.Rows())
        flags += row.flag;
    return flags;
}

} // namespace

TEST(ReportColumnChoice, FlagsFollowVisibilityAndWidth)
{
    ReportColumnChoice choice = Choice();
    EXPECT_EQ(Flags(choice), "10101");
    EXPECT_EQ(choice.Rows()[2].label, ""); // a column without a field shows nothing
    choice.Toggle(1);
    EXPECT_EQ(Flags(choice), "11101");
    choice.InvertAll();
    EXPECT_EQ(Flags(choice), "00010");
    choice.InvertAll();
    EXPECT_EQ(Flags(choice), "11101");
}

TEST(ReportColumnChoice, PrintedColumnsInMillimetres)
{
    ReportColumnChoice choice = Choice();
    choice.SetWidth(4, " 96 ");
    const std::vector<ReportColumn> columns = choice.Columns();
    ASSERT_EQ(columns.size(), 2u); // the column without a field is not printed
    EXPECT_EQ(columns[0].fieldName, "ID");
    EXPECT_NEAR(columns[0].widthMm, 26.4583, 1e-4);
    EXPECT_DOUBLE_EQ(columns[1].widthMm, 25.4);
    EXPECT_EQ(choice.Rows()[4].width, "96"); // trimmed and written back
}

TEST(ReportColumnChoice, WidthThatIsNoWholeNumberIsAnError)
{
    for (const char *bad : {"", "12a", "1.5", "x"}) {
        ReportColumnChoice choice = Choice();
        choice.SetWidth(0, bad);
        EXPECT_THROW(choice.Columns(), Error) << bad;
    }
}
