// The banded layout: where columns land (turning the page and wrapping lines), which columns
// are left out, how records spread over pages, and the first two pages of a fixed table
// against a golden file.
#include "core/reports/report_dataset.h"
#include "core/reports/report_layout.h"
#include "engine/file_io.h"
#include "report_test_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace vellum;
using namespace vellum::core;

namespace {

// Where a column header text lies, in millimetres, measured from the left margin (x) and from the
// top of its band (y).
struct Placement {
    double x, y;
};

// The places of the column header texts of page 1.
std::vector<Placement> HeaderPlaces(const ReportLayout &layout)
{
    // With zero rows, page 0 carries only the header bands, so the column header texts can be
    // collected without any record bands.
    class NoRows : public ReportRows {
        std::int64_t RowCount() const override { return 0; }
        std::string Text(std::int64_t, int) const override { return {}; }
    } rows;
    const ReportPage page = layout.Page(0, rows);
    std::vector<Placement> places;
    for (const ReportBand &band : page.bands)
        if (band.kind == ReportBandKind::ColumnHeader)
            for (const ReportText &t : band.texts)
                places.push_back({t.x - ReportLayout::kMargin, t.y - band.top});
    return places;
}

} // namespace

TEST(ReportLayout, ColumnsTurnThePageOnceThenWrap)
{
    struct Case {
        const char *name;
        std::vector<double> widths;
        bool landscape;
        std::vector<Placement> places;
    };
    // Controls 4 mm high: the second line starts at 4, the third at 4 + the band's 8.
    const Case cases[] = {
        {"fits portrait", {50, 60}, false, {{1, 0}, {54, 0}}},
        {"turns landscape", {100, 100}, true, {{1, 0}, {104, 0}}},
        {"wraps twice",
         {100, 100, 100, 100, 100},
         true,
         {{1, 0}, {104, 0}, {1, 4}, {104, 4}, {1, 12}}},
        {"zero width left out", {50, 0, 60}, false, {{1, 0}, {54, 0}}},
    };
    // Every line is 4 mm high, which the y values of the cases rely on. Going by the cases, a
    // column starts 3 mm after the end of the one before it: 1 + 50 + 3 = 54.
    const test::FixedMeasurer measurer(4.0);
    for (const Case &c : cases) {
        std::vector<ReportLayoutColumn> columns;
        for (const double w : c.widths)
            columns.push_back({"C", w});
        // The layout gets an empty definition, so only the column widths and the measurer shape
        // the header.
        const ReportLayout layout({}, columns, measurer);
        // Two 100 mm columns are too wide for portrait but fit in landscape. Five still do not fit
        // in landscape, so they wrap onto further lines instead of changing the orientation again.
        EXPECT_EQ(layout.Landscape(), c.landscape) << c.name;
        const std::vector<Placement> places = HeaderPlaces(layout);
        ASSERT_EQ(places.size(), c.places.size()) << c.name;
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_DOUBLE_EQ(places[i].x, c.places[i].x) << c.name << " column " << i;
            EXPECT_DOUBLE_EQ(places[i].y, c.places[i].y) << c.name << " column " << i;
        }
    }
}

// Fields are matched by exact name: "name" misses NAME, ID is dropped for its zero width and
// MISSING has no field. This leaves NAME, PAID and AMOUNT in definition order.
TEST(ReportLayout, MatchesFieldsExactlyAndPrintsTaggedTextAsCheckBox)
{
    auto table = test::NumberedTable(1);
    // Tag 1 makes a text field print as a check box; tag 3, set further down, leaves it as text.
    table->FieldByName("NAME").SetTag(1);
    ReportDefinition definition;
    definition.columns = {{"name", 20},    {"NAME", 20}, {"ID", 0},
                          {"MISSING", 20}, {"PAID", 10}, {"AMOUNT", 15}};
    const ReportFieldColumns matched = MatchReportColumns(definition, *table);
    ASSERT_EQ(matched.columns.size(), 3u);
    EXPECT_EQ(matched.columns[0].kind, ReportItemKind::CheckBox); // NAME, tag 1
    EXPECT_EQ(matched.columns[1].kind, ReportItemKind::CheckBox); // PAID, Boolean
    EXPECT_EQ(matched.columns[1].align, ReportAlign::Center);
    EXPECT_EQ(matched.columns[2].align, ReportAlign::Right); // AMOUNT, float
    table->FieldByName("NAME").SetTag(3);
    EXPECT_EQ(MatchReportColumns(definition, *table).columns[0].kind, ReportItemKind::Text);
}

TEST(ReportLayout, RecordsSpreadOverPagesInOrder)
{
    auto table = test::NumberedTable(100);
    const test::FixedMeasurer measurer;
    const auto report = MakeDatasetReport(test::FixedDefinition(), *table, measurer);
    // The bounds make sure the 100 records spread over more than one page, with more than one
    // record on each.
    const int perPage = report->Layout().RowsPerPage();
    ASSERT_GT(perPage, 1);
    ASSERT_LT(perPage, 100);
    // Ceiling division: with 30 rows per page, (100 + 29) / 30 gives 4 pages.
    EXPECT_EQ(report->PageCount(), (100 + perPage - 1) / perPage);
    int expected = 1;
    for (int p = 0; p < report->PageCount(); ++p) {
        const ReportPage page = report->Page(p);
        EXPECT_EQ(page.number, p + 1);
        EXPECT_EQ(page.bands[0].kind, ReportBandKind::PageHeader);
        EXPECT_EQ(page.bands[1].kind, ReportBandKind::ColumnHeader);
        double bottom = 0;
        // Bands from index 2 on are record bands, one per record; each one's first text is the ID,
        // which must count up across pages.
        for (std::size_t b = 2; b < page.bands.size(); ++b) {
            EXPECT_EQ(page.bands[b].texts[0].text, std::to_string(expected++));
            bottom = page.bands[b].top + page.bands[b].height;
        }
        // The last record band must end inside the bottom margin; the 1e-9 allows for
        // floating-point rounding of the summed heights.
        EXPECT_LE(bottom, page.heightMm - ReportLayout::kMargin + 1e-9);
    }
    EXPECT_EQ(expected, 101);
    // An empty table still prints one page with its headers.
    auto empty = test::NumberedTable(0);
    const auto none = MakeDatasetReport(test::FixedDefinition(), *empty, measurer);
    EXPECT_EQ(none->PageCount(), 1);
    EXPECT_EQ(none->Page(0).bands.size(), 2u);
}

// tests/data/reports/layout_100_records.txt holds pages 1 and 2 of the fixed table; run with
// VELLUM_UPDATE_GOLDEN=1 to write it anew after a deliberate change of the layout.
TEST(ReportLayout, FirstTwoPagesMatchGoldenFile)
{
    auto table = test::NumberedTable(100);
    const test::FixedMeasurer measurer;
    const auto report = MakeDatasetReport(test::FixedDefinition(), *table, measurer);
    // The textual descriptions of both pages are joined and compared as one string.
    const std::string actual = DescribePage(report->Page(0)) + DescribePage(report->Page(1));
    const std::string golden =
        std::string(VELLUM_TEST_DATA_DIR) + "/reports/layout_100_records.txt";
    // When the variable is set, the file is written and the test is skipped, so it never compares
    // the file against itself.
    if (std::getenv("VELLUM_UPDATE_GOLDEN")) {
        // Binary mode writes the text without newline translation, so the bytes match what is
        // compared on the next run.
        std::ofstream(golden, std::ios::binary) << actual;
        GTEST_SKIP() << "wrote " << golden;
    }
    EXPECT_EQ(actual, engine::ReadWholeFile(golden));
}
