// The saved report file (.qrp): the laid-out pages of a report in a text format of our own
// (see report_file_format.txt), read back page by page when shown.
#pragma once

#include "core/reports/report_page.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vellum::core {

inline constexpr const char *kReportFileExtension = "qrp";

// Writes a report output file through a temporary file beside it, renamed over fileName when
// write has finished (a failure or a stop leaves the old file).
void WriteReportOutput(const std::string &fileName,
                       const std::function<void(std::ostream &)> &write);

// Writes every page of the report (through a temporary file renamed over the target).
void SaveReportFile(const ReportDocument &report, const std::string &fileName,
                    const ReportProgressFn &progress = {});

// A saved report: its pages are found once and read when asked for.
class SavedReport : public ReportDocument {
public:
    // Throws core::Error naming the file when it cannot be read or is no report file. A
    // report without a title takes the file's name.
    explicit SavedReport(const std::string &fileName);
    std::string Title() const override { return m_title; }
    int PageCount() const override { return static_cast<int>(m_pageOffsets.size()); }
    ReportPage Page(int index) const override;

private:
    std::string m_fileName;
    std::string m_title;
    std::vector<std::int64_t> m_pageOffsets;
    mutable std::ifstream m_in;
};

} // namespace vellum::core
