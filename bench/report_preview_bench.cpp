// The report preview over a big dBASE table (the path given, e.g. made by report_bench.sh):
// the time from handing the report to the preview control to its first page drawn, a jump to
// the last page, and the process's resident memory. Prints the figures; judges nothing.
#include "big_table.h"
#include "core/reports/report_dataset.h"
#include "engine/dbf/dbf_dataset.h"
#include "gui/reports/report_painter.h"
#include "gui/reports/report_preview_control.h"

#include <QApplication>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    using namespace vellum;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_report_preview TABLE.dbf\n");
        return 2;
    }
    const Clock::time_point start = Clock::now();
    engine::DbfDataset table;
    table.SetFileName(argv[1]);
    table.SetReadOnly(true);
    table.Open();
    const double openMs = MillisecondsSince(start);

    core::ReportDefinition definition;
    definition.title = "Preview bench";
    for (int i = 0; i < table.FieldCount(); ++i)
        definition.columns.push_back({table.FieldAt(i).FieldName(), 30});
    const gui::QtReportMeasurer measurer;
    gui::TFURQRPreview preview;
    preview.resize(1000, 700);
    preview.show();

    Clock::time_point step = Clock::now();
    const auto report = core::MakeDatasetReport(definition, table, measurer);
    preview.SetReport(report.get());
    preview.repaint();
    const double firstMs = MillisecondsSince(step);
    step = Clock::now();
    preview.ShowPage(report->PageCount());
    preview.repaint();
    const double lastMs = MillisecondsSince(step);

    std::printf("records %lld, pages %d\n", static_cast<long long>(table.RowCount()),
                report->PageCount());
    std::printf("open table            %8.1f ms\n", openMs);
    std::printf("first page shown      %8.1f ms\n", firstMs);
    std::printf("last page shown       %8.1f ms\n", lastMs);
    std::printf("resident memory       %8.1f MB (without mapped file pages %.1f MB)\n",
                bench::ResidentMb(), bench::AnonymousResidentMb());
    return 0;
}
