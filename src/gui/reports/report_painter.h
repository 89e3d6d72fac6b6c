// Drawing report pages with QPainter: the fonts and text sizes of the layout, one page onto
// any painter, and the pages of a report onto a paged device (PDF writer or printer).
#pragma once

#include "core/reports/report_layout.h"
#include "core/reports/report_page.h"

#include <QFont>

#include <string>

class QPagedPaintDevice;
class QPainter;

namespace vellum::gui {

// Report fonts are sized in hundredths of a millimetre, so that measures do not depend on the
// screen's resolution.
inline constexpr double kReportUnitsPerMm = 100.0;
QFont ReportQFont(core::ReportFontRole role);

// Measures texts with Qt's fonts (a QGuiApplication must exist).
class QtReportMeasurer : public core::ReportTextMeasurer {
public:
    double LineHeightMm(core::ReportFontRole font) const override;
    double TextWidthMm(core::ReportFontRole font, std::string_view text) const override;
};

// Paints the page with its top left corner at the painter's origin, dotsPerMm device dots to
// a millimetre; the background is white.
void PaintReportPage(QPainter &painter, const core::ReportPage &page, double dotsPerMm);

// Paints pages first .. last (indexes from 0) onto a new page of the device each; progress is
// told before each page and may stop the walk with core::Abort.
void PaintReportPages(QPagedPaintDevice &device, const core::ReportDocument &report, int first,
                      int last, const core::ReportProgressFn &progress = {});

// Writes pages first .. last of the report (last -1: to the end) as a PDF file, through a
// temporary file renamed over fileName, so that a failure or a stop leaves the old file.
void WriteReportPdf(const core::ReportDocument &report, const std::string &fileName,
                    const core::ReportProgressFn &progress = {}, int first = 0, int last = -1);

} // namespace vellum::gui
