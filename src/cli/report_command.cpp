// vellum-cli report: a table's records as a fast report in a PDF file, laid out and painted by
// the same code as the desktop program's preview.
#include "cli/report_program.h"
#include "cli/table_options.h"

#include "core/error.h"
#include "core/reports/report_dataset.h"
#include "core/string_helpers.h"
#include "engine/field.h"
#include "gui/reports/report_painter.h"

#include <QGuiApplication>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <memory>

namespace vellum::cli {

namespace {

// path names the table as a file, ALIAS:TABLE or FILE.sqlite:TABLE. columns, title and pages hold
// raw option text that is parsed in RunReport.
struct ReportOptions {
    std::string path;
    core::TableOpenOptions open;
    RecordViewOptions view;
    std::string out;
    std::string columns;
    std::string title;
    std::string pages;
};

// A column without a width prints 2 mm per character of its field's display width, within
// 8 and 80 mm.
double DefaultWidthMm(const engine::Field &field)
{
    // DisplayWidth is clamped to 4..40 and then doubled: 10 gives 20 mm, 100 gives 80 mm, 1 gives
    // 8 mm.
    return std::clamp(field.DisplayWidth(), 4, 40) * 2.0;
}

// "A,B:30,C": the fields to print (all when empty), each with an optional width in mm.
std::vector<core::ReportColumn> ColumnsOf(const std::string &text, const engine::Dataset &table)
{
    std::vector<core::ReportColumn> columns;
    // Blank text prints every field, in table order, with default widths.
    if (core::IsBlank(text)) {
        for (int i = 0; i < table.FieldCount(); ++i)
            columns.push_back({table.FieldAt(i).FieldName(), DefaultWidthMm(table.FieldAt(i))});
        return columns;
    }
    for (const std::string &piece : core::SplitText(text, ',')) {
        const std::size_t colon = piece.find(':');
        // A piece without a colon is all field name; the name is trimmed before the lookup.
        const std::string name(core::Trim(piece.substr(0, colon)));
        const engine::Field *field = table.FindField(name);
        if (!field)
            throw core::Error("No field named \"" + name + "\" in the table");
        double width = DefaultWidthMm(*field);
        if (colon != std::string::npos) {
            const std::string w(core::Trim(piece.substr(colon + 1)));
            // from_chars must consume the whole trimmed width and give a value above 0. "30" and
            // "12.5" pass. "30mm", "0" and an empty width fail, and NaN fails the !(width > 0)
            // test.
            const auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), width);
            if (ec != std::errc() || ptr != w.data() + w.size() || !(width > 0))
                throw core::Error("Bad column width \"" + w + "\" (millimetres above 0)");
        }
        // The column takes the table's spelling of the name, not the text as typed.
        columns.push_back({field->FieldName(), width});
    }
    return columns;
}

// "N" or "N-M": the pages to write, from 1; both ends 0-based on return (-1: to the end).
std::pair<int, int> PageRangeOf(const std::string &text)
{
    // Blank text means every page: first page 0, last -1.
    if (core::IsBlank(text))
        return {0, -1};
    const std::size_t dash = text.find('-');
    auto number = [&](const std::string &piece) {
        int value = 0;
        const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (ec != std::errc() || ptr != piece.data() + piece.size() || value < 1)
            throw core::Error("Bad page range \"" + text + "\" (N or N-M, from 1)");
        return value - 1;
    };
    // Examples: "3" gives {2,2} and "2-5" gives {1,4}. "5-2", "0" and "3-" throw, the last because
    // its empty end is not a number.
    const int first = number(text.substr(0, dash));
    const int last = dash == std::string::npos ? first : number(text.substr(dash + 1));
    if (last < first)
        throw core::Error("Bad page range \"" + text + "\" (N or N-M, from 1)");
    return {first, last};
}

std::string NowText()
{
    using namespace std::chrono;
    const auto now = system_clock::to_time_t(system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    // The format yields 19 characters, such as year.month.day hours:minutes:seconds, which fit the
    // 32-byte buffer.
    std::strftime(buffer, sizeof buffer, "%Y.%m.%d %H:%M:%S", &local);
    return buffer;
}

void RunReport(const ReportOptions &o)
{
    // Fonts and PDF writing need Qt's GUI module; the offscreen platform needs no display.
    static int argc = 3;
    static char arg0[] = "vellum-cli", arg1[] = "-platform", arg2[] = "offscreen";
    static char *argv[] = {arg0, arg1, arg2, nullptr};
    QGuiApplication app(argc, argv);

    const std::unique_ptr<engine::Dataset> table =
        OpenCliTableView(TableReferenceOf(o.path, o.open), o.view);
    core::ReportDefinition definition;
    if (!core::IsBlank(o.title))
        definition.title = o.title;
    definition.columns = ColumnsOf(o.columns, *table);
    definition.made = NowText();
    const gui::QtReportMeasurer measurer;
    const auto report = core::MakeDatasetReport(definition, *table, measurer);
    const auto [first, last] = PageRangeOf(o.pages);
    // Only the first page is checked against the page count; the last page is passed on to
    // WriteReportPdf as given.
    if (first >= report->PageCount())
        throw core::Error("The report has " + std::to_string(report->PageCount()) + " pages");
    gui::WriteReportPdf(*report, o.out, {}, first, last);
}

} // namespace

void RegisterReportCommand(CLI::App &app)
{
    auto opts = std::make_shared<ReportOptions>();
    // main sends an argv[1] equal to this name to RunReportProgram before the main app parses
    // anything.
    CLI::App *cmd = app.add_subcommand(kReportCommand, kReportCommandSummary);
    cmd->add_option("TABLE", opts->path, "Table file, ALIAS:TABLE or FILE.sqlite:TABLE")
        ->required();
    AddTableOptions(*cmd, opts->open);
    cmd->add_option("--out", opts->out, "The PDF file to write")->required();
    cmd->add_option("--columns", opts->columns,
                    "Fields to print in order, each optionally with its width in mm: A,B:30,C "
                    "(default: every field)");
    cmd->add_option("--title", opts->title, "Report title (default: Report)");
    cmd->add_option("--pages", opts->pages, "Pages to write: N or N-M (default: every page)");
    AddRecordViewOptions(*cmd, opts->view);
    // The callback builds the Qt application inside RunReport, so it exists only while this
    // subcommand runs.
    cmd->callback([opts] { RunReport(*opts); });
}

} // namespace vellum::cli
