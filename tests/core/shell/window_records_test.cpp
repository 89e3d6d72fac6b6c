// The window handle browser's sort orders and grid rows.
#include "core/shell/window_records.h"

#include <gtest/gtest.h>

namespace vellum::core {
namespace {

// Collects the captions in record order, so a test can compare orders as plain strings.
std::vector<std::string> Captions(const std::vector<WndhandleRec> &records)
{
    std::vector<std::string> captions;
    for (const WndhandleRec &r : records)
        captions.push_back(r.caption);
    return captions;
}

// Records are given by position: the two flags appear as the first two grid cells, and the last
// string as the fourth.
const std::vector<WndhandleRec> kRecords{
    {1, false, false, "Options", "TFPar_Options", "nil"},
    {2, true, true, "Vellum", "TFAlt_MainForm", "MdiArea"},
    {3, false, true, "Database info", "TFToolDBInfo", "CBDBNames"},
    {4, false, false, "About", "TFAlt_Intro", "BtnOK"},
};

struct SortCase {
    const char *name;
    WindowSortOrder order;
    std::vector<std::string> captions;
};

class SortWindows : public testing::TestWithParam<SortCase> {};

// Each case sorts its own copy, so kRecords keeps its given order for the next case.
TEST_P(SortWindows, OrdersTheRecords)
{
    std::vector<WndhandleRec> records = kRecords;
    SortWindowRecords(records, GetParam().order);
    EXPECT_EQ(Captions(records), GetParam().captions);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SortWindows,
    testing::Values(
        SortCase{
            "Unsorted", WindowSortOrder::Unsorted, {"Options", "Vellum", "Database info", "About"}},
        // Hidden windows follow the visible ones and keep their order among themselves.
        SortCase{
            "Visible", WindowSortOrder::Visible, {"Database info", "Vellum", "Options", "About"}},
        SortCase{
            "Caption", WindowSortOrder::Caption, {"About", "Database info", "Options", "Vellum"}},
        SortCase{"ControlName",
                 WindowSortOrder::ControlName,
                 {"About", "Database info", "Vellum", "Options"}}),
    [](const testing::TestParamInfo<SortCase> &i) { return std::string(i.param.name); });

TEST(WindowRecords, GridCellsShowTheFlagsAsDigits)
{
    // true is shown as "1" and false as "0".
    EXPECT_EQ(WindowGridCells(kRecords[1]),
              (std::array<std::string, 4>{"1", "1", "Vellum", "MdiArea"}));
    EXPECT_EQ(WindowGridCells(kRecords[0]),
              (std::array<std::string, 4>{"0", "0", "Options", "nil"}));
}

} // namespace
} // namespace vellum::core
