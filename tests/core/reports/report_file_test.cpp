// Saved report files give back the pages that were saved; damaged or missing files are clear
// errors; the exports write the header and every record in order.
#include "common/temp_folder.h"
#include "core/error.h"
#include "core/reports/report_dataset.h"
#include "core/reports/report_export.h"
#include "core/reports/report_file.h"
#include "engine/file_io.h"
#include "report_test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace vellum;
using namespace vellum::core;

namespace {

// Lines splits at '\n' and drops one trailing '\r' from each line, so an export written with CRLF
// endings still compares equal to the expected strings; getline also keeps a last line that has no
// break.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(ReportFile, SavedPagesComeBackTheSame)
{
    test::TempFolder folder;
    auto table = test::NumberedTable(100);
    // The label holds a tab, a backslash and a line break, so the pages compare equal after
    // loading only if the saved file's tab-separated text carries these characters through
    // unchanged.
    table->FieldByName("NAME").SetDisplayLabel("Name\twith tab \\ and\nbreak");
    const test::FixedMeasurer measurer;
    const auto report = MakeDatasetReport(test::FixedDefinition(), *table, measurer);
    const std::string path = folder.Path() + "/result.qrp";
    std::vector<int> told;
    // Only the first argument of the progress callback is kept; the next check expects one call
    // per page.
    SaveReportFile(*report, path, [&](int done, int) { told.push_back(done); });
    EXPECT_EQ(static_cast<int>(told.size()), report->PageCount());

    // The title comes back from the file; it was set to "Payments" by FixedDefinition.
    const SavedReport saved(path);
    EXPECT_EQ(saved.Title(), "Payments");
    ASSERT_EQ(saved.PageCount(), report->PageCount());
    // Pages read in any order.
    for (int p = saved.PageCount() - 1; p >= 0; --p)
        EXPECT_TRUE(saved.Page(p) == report->Page(p)) << DescribePage(saved.Page(p));
}

TEST(ReportFile, MissingOrDamagedFilesAreErrors)
{
    test::TempFolder folder;
    const std::string missing = folder.Path() + "/none.qrp";
    // A try/catch is used rather than EXPECT_THROW so the message text, with the full path of the
    // missing file, can be checked.
    try {
        SavedReport report(missing);
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(std::string(e.what()), "Unable load selected file: " + missing);
    }
    // Each text goes wrong at a different place: no header line, no END line, no PAGE record, and
    // a BAND record with "x" where a number is expected.
    const std::string damaged[] = {
        "not a report\n",
        "VELLUMREPORT\t1\nTITLE\tx\nPAGE\t1\t210\t297\n",                // no END
        "VELLUMREPORT\t1\nTITLE\tx\nEND\n",                              // no pages
        "VELLUMREPORT\t1\nPAGE\t1\t210\t297\nBAND\tDetail\tx\t1\nEND\n", // bad number
    };
    for (const std::string &text : damaged) {
        const std::string path = folder.Path() + "/bad.qrp";
        // Every case writes over the same path, so each loop pass reads only its own text.
        engine::WriteFileAtomically(path, text);
        // Opening and reading page 0 share one block, so the case passes whether the damage is
        // noticed when the file is opened or only when a page is read.
        EXPECT_THROW(
            {
                SavedReport report(path);
                report.Page(0);
            },
            Error)
            << text;
    }
}

TEST(ReportExport, RecordsInOrder)
{
    test::TempFolder folder;
    auto table = test::NumberedTable(100);
    const test::FixedMeasurer measurer;
    const auto report = MakeDatasetReport(test::FixedDefinition(), *table, measurer);
    // The separator goes to every export, but only the two CSV cases differ by it; the Html and
    // Text cases pass ',' and expect none in their lines.
    struct Case {
        ReportExportFormat format;
        char separator;
        std::string header, record7;
    };
    const Case cases[] = {
        {ReportExportFormat::Csv, ';', "ID;NAME;AMOUNT;PAID", "7;Name 7;10.5;0"},
        {ReportExportFormat::Csv, ',', "ID,NAME,AMOUNT,PAID", "7,Name 7,10.5,0"},
        {ReportExportFormat::Html, ',',
         "<tr><th>ID</th><th>NAME</th><th>AMOUNT</th><th>PAID</th></tr>",
         "<tr><td>7</td><td>Name 7</td><td>10.5</td><td>0</td></tr>"},
        {ReportExportFormat::Text, ',', "ID      NAME                 AMOUNT      PAID",
         "7       Name 7               10.5        0"},
    };
    for (const Case &c : cases) {
        const std::string path = folder.Path() + "/out";
        ExportReport(*report, c.format, path, c.separator);
        const std::vector<std::string> lines = Lines(engine::ReadWholeFile(path));
        // The header is searched for rather than taken from a fixed line, so any lines the export
        // writes before it do not matter.
        const auto header = std::find(lines.begin(), lines.end(), c.header);
        ASSERT_NE(header, lines.end()) << engine::ReadWholeFile(path);
        // At least 101 lines from the header on, so the header plus 100 record lines can be
        // indexed below.
        ASSERT_GE(lines.end() - header, 101);
        // Record 7 has AMOUNT 7 * 1.5 = 10.5, and PAID is false because 7 is odd, which prints as
        // 0.
        EXPECT_EQ(*(header + 7), c.record7);
        // Each record line names its number in order.
        for (int i = 1; i <= 100; ++i)
            EXPECT_NE((header + i)->find(std::to_string(i)), std::string::npos) << i;
    }
}
