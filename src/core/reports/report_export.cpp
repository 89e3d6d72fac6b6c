// Text, separated-value and HTML exports of a report's pages.
#include "core/reports/report_export.h"

#include "core/datasources/record_transfer.h"
#include "core/reports/report_file.h"
#include "engine/text/text_fields.h"
#include "engine/unicode.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace vellum::core {

namespace {

// A plain-text column is as many characters wide as 2 mm go into its printed width.
constexpr double kTextCharMm = 2.0;

// Padding counts UTF-8 characters, not bytes, so accented text lines up. A cell longer than the
// width is kept whole and pushes later columns right.
void PadTo(std::string &line, const std::string &cell, std::size_t width)
{
    line += cell;
    const std::size_t length = engine::Utf8Length(cell);
    if (length < width)
        line.append(width - length, ' ');
}

// Widths come only from the column-header band of page 0. A 30 mm header gives round(30 / 2) = 15
// characters; a 0.5 mm header rounds to 0 and is raised to 1.
std::vector<std::size_t> TextWidths(const ReportDocument &report)
{
    std::vector<std::size_t> widths;
    const ReportPage first = report.Page(0);
    for (const ReportBand &band : first.bands)
        if (band.kind == ReportBandKind::ColumnHeader)
            for (const ReportText &t : band.texts)
                widths.push_back(
                    static_cast<std::size_t>(std::max(1.0, std::round(t.width / kTextCharMm))));
    return widths;
}

std::string TextLine(const std::vector<std::string> &cells, const std::vector<std::size_t> &widths)
{
    std::string line;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0)
            line += ' ';
        // The last cell is never padded, so lines carry no trailing blanks. A cell beyond the
        // known widths gets width 0, that is, no padding.
        if (c + 1 == cells.size())
            line += cells[c];
        else
            PadTo(line, cells[c], c < widths.size() ? widths[c] : 0);
    }
    return line;
}

std::string CsvLine(const std::vector<std::string> &cells, char separator)
{
    std::string line;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0)
            line += separator;
        engine::AppendDelimitedField(line, cells[c], separator);
    }
    return line;
}

std::string HtmlRow(const std::vector<std::string> &cells, const char *tag)
{
    std::string line = "<tr>";
    for (const std::string &cell : cells) {
        line += '<';
        line += tag;
        line += '>';
        // Cell text is escaped by AppendXmlText; the tag name is written as given.
        AppendXmlText(line, cell);
        line += "</";
        line += tag;
        line += '>';
    }
    return line + "</tr>";
}

} // namespace

std::vector<std::string> ReportRecordWalker::Cells(const ReportBand &band)
{
    // The result has one cell per text of the band, in band order, taken as they are.
    std::vector<std::string> cells;
    for (const ReportText &t : band.texts)
        cells.push_back(t.text);
    return cells;
}

std::vector<std::string> ReportRecordWalker::Header() const
{
    // The first ColumnHeader band of page 0 is used. A report without one gives an empty header,
    // which writes an empty line in text and CSV and "<tr></tr>" in HTML.
    const ReportPage first = m_report.Page(0);
    for (const ReportBand &band : first.bands)
        if (band.kind == ReportBandKind::ColumnHeader)
            return Cells(band);
    return {};
}

void ExportReport(const ReportDocument &report, ReportExportFormat format,
                  const std::string &fileName, char separator, const ReportProgressFn &progress)
{
    const ReportRecordWalker walker(report);
    // WriteReportOutput supplies the stream. Each format writes its header first, then Walk feeds
    // each record's cells in turn and reports progress.
    WriteReportOutput(fileName, [&](std::ostream &out) {
        switch (format) {
        case ReportExportFormat::Text: {
            const std::vector<std::size_t> widths = TextWidths(report);
            // Text and CSV lines end in CR LF, while HTML lines end in LF.
            out << report.Title() << "\r\n\r\n" << TextLine(walker.Header(), widths) << "\r\n";
            walker.Walk(progress, [&](const std::vector<std::string> &cells) {
                out << TextLine(cells, widths) << "\r\n";
            });
            break;
        }
        case ReportExportFormat::Csv:
            out << CsvLine(walker.Header(), separator) << "\r\n";
            walker.Walk(progress, [&](const std::vector<std::string> &cells) {
                out << CsvLine(cells, separator) << "\r\n";
            });
            break;
        case ReportExportFormat::Html: {
            std::string title;
            // The title is escaped once and reused in both the title element and the heading.
            AppendXmlText(title, report.Title());
            out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" << title
                << "</title>\n</head>\n<body>\n<h1>" << title << "</h1>\n<table border=\"1\">\n"
                << HtmlRow(walker.Header(), "th") << '\n';
            walker.Walk(progress, [&](const std::vector<std::string> &cells) {
                out << HtmlRow(cells, "td") << '\n';
            });
            out << "</table>\n</body>\n</html>\n";
            break;
        }
        }
    });
}

} // namespace vellum::core
