// The QPainter renderer of report pages.
#include "gui/reports/report_painter.h"

#include "core/error.h"
#include "engine/file_io.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace vellum::gui {

namespace {

// Passes the view's explicit length, so views that are not null-terminated work too, such as the
// substring that FirstLine cuts out.
QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Turns a rectangle in millimetres into report units. For example, x = 12.5 mm becomes 1250 units,
// which the scale in PaintReportPage then maps to device dots.
QRectF UnitsRect(double x, double y, double w, double h)
{
    return {x * kReportUnitsPerMm, y * kReportUnitsPerMm, w * kReportUnitsPerMm,
            h * kReportUnitsPerMm};
}

Qt::Alignment AlignmentOf(core::ReportAlign align)
{
    // Every alignment is centred vertically. Left, and any value not listed, falls through to the
    // left alignment below.
    switch (align) {
    case core::ReportAlign::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case core::ReportAlign::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case core::ReportAlign::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// A check box of 2.2 mm, centred in its cell, with a tick when the text is "1".
void PaintCheckBox(QPainter &painter, const core::ReportText &t)
{
    constexpr double kSize = 2.2;
    // Centres the box in its cell. For a cell 5 mm wide at x = 10, the box's left edge is 10 + (5
    // - 2.2) / 2 = 11.4 mm.
    const QRectF box =
        UnitsRect(t.x + (t.width - kSize) / 2, t.y + (t.height - kSize) / 2, kSize, kSize);
    painter.drawRect(box);
    if (t.text != "1")
        return;
    // u is the box's side in units (220). The tick's three points are fractions of that side, so
    // the tick scales with the box.
    const double u = box.width();
    painter.drawPolyline(QPolygonF{box.topLeft() + QPointF(u * 0.2, u * 0.5),
                                   box.topLeft() + QPointF(u * 0.42, u * 0.75),
                                   box.topLeft() + QPointF(u * 0.8, u * 0.25)});
}

// The first line of a text: a cell prints one line.
QString FirstLine(const std::string &text)
{
    // When there is no line break, find_first_of gives npos and substr keeps the whole text.
    // "a\r\nb" gives "a".
    const std::size_t end = text.find_first_of("\r\n");
    return Q(std::string_view(text).substr(0, end));
}

} // namespace

QFont ReportQFont(core::ReportFontRole role)
{
    const core::ReportFont &f = core::ReportFontOf(role);
    QFont font(QString::fromLatin1(f.family));
    // The pixel size is in report units, so a 3.5 mm font gets 350 pixels. Rounding to an int
    // loses less than 0.01 mm, and the painter's scale turns these pixels back into real size.
    font.setPixelSize(static_cast<int>(std::lround(f.sizeMm * kReportUnitsPerMm)));
    font.setBold(f.bold);
    // Measures must not change with the screen's hinting.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double QtReportMeasurer::LineHeightMm(core::ReportFontRole font) const
{
    // Measures with the unit-sized font and divides by 100 to get millimetres. Because the font is
    // 100 times larger than a millimetre-sized one, the fractional metrics keep their precision.
    return QFontMetricsF(ReportQFont(font)).height() / kReportUnitsPerMm;
}

double QtReportMeasurer::TextWidthMm(core::ReportFontRole font, std::string_view text) const
{
    return QFontMetricsF(ReportQFont(font)).horizontalAdvance(Q(text)) / kReportUnitsPerMm;
}

// Saves the painter's state first and restores it at the end, so the scale, pen, font and hints
// set here do not leak to the caller. The scale maps one report unit to dotsPerMm / 100 dots. For
// example, at 96 dpi (about 3.78 dots per mm) the scale is about 0.0378.
void PaintReportPage(QPainter &painter, const core::ReportPage &page, double dotsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(dotsPerMm / kReportUnitsPerMm, dotsPerMm / kReportUnitsPerMm);
    painter.fillRect(UnitsRect(0, 0, page.widthMm, page.heightMm), Qt::white);
    QPen pen(Qt::black);
    // The line width is 0.2 mm (20 units).
    pen.setWidthF(0.2 * kReportUnitsPerMm);
    painter.setBrush(Qt::NoBrush);
    // Caches the last font so that a QFont is built only when the role changes. fontSet forces the
    // first setFont, because currentFont's initial value was never applied to the painter.
    core::ReportFontRole currentFont = core::ReportFontRole::Detail;
    bool fontSet = false;
    for (const core::ReportBand &band : page.bands) {
        // Each text leaves its font colour in the pen, so the black line pen is set again before
        // the lines of every band and before every check box.
        painter.setPen(pen);
        for (const core::ReportLine &l : band.lines)
            painter.drawLine(QPointF(l.x1, l.y1) * kReportUnitsPerMm,
                             QPointF(l.x2, l.y2) * kReportUnitsPerMm);
        for (const core::ReportText &t : band.texts) {
            if (t.kind == core::ReportItemKind::CheckBox) {
                painter.setPen(pen);
                PaintCheckBox(painter, t);
                continue;
            }
            if (!fontSet || t.font != currentFont) {
                painter.setFont(ReportQFont(t.font));
                currentFont = t.font;
                fontSet = true;
            }
            painter.setPen(QColor::fromRgb(core::ReportFontOf(t.font).colour));
            painter.drawText(UnitsRect(t.x, t.y, t.width, t.height), AlignmentOf(t.align),
                             FirstLine(t.text));
        }
    }
    painter.restore();
}

void PaintReportPages(QPagedPaintDevice &device, const core::ReportDocument &report, int first,
                      int last, const core::ReportProgressFn &progress)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw core::Error("The report cannot be printed: the output device did not open");
    // Gets dots per millimetre from the device's logical resolution. A 1200 dpi printer gives
    // about 47.24.
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    const int count = last - first + 1;
    try {
        for (int i = first; i <= last; ++i) {
            // Progress counts from 0, so it reports 0 .. count - 1 and is called before the page
            // is painted.
            if (progress)
                progress(i - first, count);
            // begin() already opened the first page, so newPage is called only between pages.
            if (i > first)
                device.newPage();
            PaintReportPage(painter, report.Page(i), dotsPerMm);
        }
    } catch (...) {
        // Ends the painter before rethrowing, for instance core::Abort from progress, so the
        // device is closed and not left mid-page.
        painter.end();
        throw;
    }
    painter.end();
}

void WriteReportPdf(const core::ReportDocument &report, const std::string &fileName,
                    const core::ReportProgressFn &progress, int first, int last)
{
    const int count = report.PageCount();
    // Bounds the range to the report. With 5 pages, last = -1 or last = 9 both give 4, and first =
    // 7 is then clamped to 4.
    last = last < 0 ? count - 1 : std::min(last, count - 1);
    first = std::clamp(first, 0, last);
    const std::string temp = engine::CreateSiblingTempFile(fileName);
    try {
        {
            QPdfWriter writer(QString::fromStdString(temp));
            const core::ReportPage page = report.Page(first);
            // Every sheet is A4 with no margins, so the page origin is the sheet's corner. The
            // orientation follows the first printed page: wider than tall gives landscape.
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                             page.widthMm > page.heightMm ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait,
                                             QMarginsF()));
            writer.setTitle(QString::fromStdString(report.Title()));
            writer.setCreator(QStringLiteral("Vellum"));
            PaintReportPages(writer, report, first, last, progress);
        }
        engine::ReplaceFile(temp, fileName);
    } catch (...) {
        // Removes the temporary file through the error_code overload, so a failed removal does not
        // replace the exception being rethrown.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw;
    }
}

} // namespace vellum::gui
