// The exports of a fast report's pages: plain text, separated values and HTML. Each walks the
// pages one at a time and writes the column header once and every record's cells in order.
#pragma once

#include "core/reports/report_page.h"

#include <string>
#include <vector>

namespace vellum::core {

enum class ReportExportFormat { Text, Csv, Html };

// The header cells (from the first page) and every record's cells, page after page.
class ReportRecordWalker {
public:
    explicit ReportRecordWalker(const ReportDocument &report) : m_report(report) {}
    std::vector<std::string> Header() const;
    // Calls fn(cells) for each record; progress is told before each page.
    template <class Fn> void Walk(const ReportProgressFn &progress, Fn fn) const
    {
        const int count = m_report.PageCount();
        for (int i = 0; i < count; ++i) {
            if (progress)
                progress(i, count);
            const ReportPage page = m_report.Page(i);
            for (const ReportBand &band : page.bands)
                if (band.kind == ReportBandKind::Detail)
                    fn(Cells(band));
        }
    }
    static std::vector<std::string> Cells(const ReportBand &band);

private:
    const ReportDocument &m_report;
};

// Writes the report in the format (the separator is used by Csv only).
void ExportReport(const ReportDocument &report, ReportExportFormat format,
                  const std::string &fileName, char separator = ',',
                  const ReportProgressFn &progress = {});

} // namespace vellum::core
