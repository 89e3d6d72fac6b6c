// Placing the columns and bands of a fast report.
#include "core/reports/report_layout.h"

#include <algorithm>
#include <cmath>

namespace vellum::core {

namespace {

// A landscape page is as wide as a portrait page is tall: 297 mm.
constexpr double kLandscapeWidth = ReportLayout::kPortraitHeight;
// Space between the page header's lines and its texts.
constexpr double kHeaderPadding = 0.5;

} // namespace

// At 96 pixels per inch: 96 pixels give 25.4 mm and 100 pixels give about 26.46 mm.
double PixelsToMillimetres(int pixels)
{
    return pixels / 96.0 * 25.4;
}

// Places every column once, which fixes the orientation, both band heights and the rows per page;
// Page then reuses these for every page.
ReportLayout::ReportLayout(ReportDefinition definition, std::vector<ReportLayoutColumn> columns,
                           const ReportTextMeasurer &measurer)
    : m_definition(std::move(definition)), m_measurer(measurer)
{
    if (m_definition.title.empty())
        m_definition.title = "Report";
    // A band is never lower than kMinBandHeight, however small the font measures.
    const double detailLine =
        std::max(kMinBandHeight, measurer.LineHeightMm(ReportFontRole::Detail));
    const double headerLine =
        std::max(kMinBandHeight, measurer.LineHeightMm(ReportFontRole::ColumnHeader));
    // Starts from the portrait width between the margins: 210 - 10 = 200 mm.
    double bandWidth = kPortraitWidth - 2 * kMargin;
    double x = kFirstColumnX;
    double y = 0;
    m_detailHeight = kMinBandHeight;
    m_headerHeight = kMinBandHeight;
    bool anyPlaced = false;
    for (ReportLayoutColumn &column : columns) {
        const double width = column.widthMm;
        // Zero, negative and NaN widths are skipped and take no place on the line.
        if (!(width > 0))
            continue;
        // The page turns landscape once; columns that still do not fit start a new line
        // below everything placed so far.
        if (bandWidth < x + width && !m_landscape) {
            m_landscape = true;
            bandWidth = kLandscapeWidth - 2 * kMargin;
        }
        // The very first column is placed even when it is wider than the band. With a 4.2 mm
        // detail line, a second line starts at y = round(4.2) = 4 and the detail height grows to
        // 8.2.
        if (x + width > bandWidth && anyPlaced) {
            x = kFirstColumnX;
            y += std::round(m_detailHeight);
        }
        m_placed.push_back({std::move(column), x, y});
        // Both band heights grow to the bottom of the lowest line of columns.
        m_detailHeight = std::max(m_detailHeight, y + detailLine);
        m_headerHeight = std::max(m_headerHeight, y + headerLine);
        anyPlaced = true;
        x += width + kColumnGap;
    }
    // Portrait with 4.2 mm header and detail bands: 297 - 10 - 13.49 - 4.2 = 269.31 mm, and 269.31
    // / 4.2 gives 64 rows.
    const double body = PageHeight() - 2 * kMargin - kPageHeaderHeight - m_headerHeight;
    // The small epsilon keeps an exact fit from losing a row to rounding; a page always takes at
    // least one row.
    m_rowsPerPage = std::max(1, static_cast<int>(std::floor(body / m_detailHeight + 1e-9)));
}

double ReportLayout::PageWidth() const
{
    return m_landscape ? kLandscapeWidth : kPortraitWidth;
}

double ReportLayout::PageHeight() const
{
    // A landscape page is 210 mm high.
    return m_landscape ? kPortraitWidth : kPortraitHeight;
}

int ReportLayout::PageCount(std::int64_t rowCount) const
{
    if (rowCount <= 0)
        return 1;
    // Rounds up: 130 rows at 64 per page give 3 pages.
    return static_cast<int>((rowCount + m_rowsPerPage - 1) / m_rowsPerPage);
}

ReportBand ReportLayout::PageHeader(int pageNumber) const
{
    ReportBand band;
    band.kind = ReportBandKind::PageHeader;
    band.top = kMargin;
    band.height = kPageHeaderHeight;
    const double left = kMargin;
    const double width = PageWidth() - 2 * kMargin;
    const double right = left + width;
    // Rules across the full width between the margins, at the band's top and at its bottom.
    band.lines.push_back({left, band.top, right, band.top});
    band.lines.push_back({left, band.top + band.height, right, band.top + band.height});

    const double infoLine = m_measurer.LineHeightMm(ReportFontRole::UserInfo);
    const double firstY = band.top + kHeaderPadding;
    const double secondY = firstY + infoLine;
    // User name and address share the left third of the band, one under the other.
    const double sideWidth = width / 3;
    auto text = [&](double x, double y, double w, double h, ReportFontRole font, ReportAlign align,
                    std::string s) {
        band.texts.push_back({x, y, w, h, font, align, ReportItemKind::Text, std::move(s)});
    };
    text(left, firstY, sideWidth, infoLine, ReportFontRole::UserInfo, ReportAlign::Left,
         m_definition.userName);
    text(left, secondY, sideWidth, infoLine, ReportFontRole::UserInfo, ReportAlign::Left,
         m_definition.userAddress);

    const double titleLine = m_measurer.LineHeightMm(ReportFontRole::Title);
    // The title is centred across the whole band width and vertically within the band, so it
    // shares space with the side texts.
    text(left, band.top + (band.height - titleLine) / 2, width, titleLine, ReportFontRole::Title,
         ReportAlign::Center, m_definition.title);

    // The creation time and the page number sit right-aligned to the band, each behind its
    // label; the labels line up at the wider of the two values.
    const std::string pageText = std::to_string(pageNumber);
    const double valueWidth =
        std::max(m_measurer.TextWidthMm(ReportFontRole::PageInfo, m_definition.made),
                 m_measurer.TextWidthMm(ReportFontRole::PageInfo, pageText));
    const double labelWidth =
        std::max(m_measurer.TextWidthMm(ReportFontRole::PageInfo, "Készült:"),
                 m_measurer.TextWidthMm(ReportFontRole::PageInfo, "Lapszám:"));
    const double gap = 1.0;
    // The values end at the right edge, and the labels sit one millimetre to their left.
    const double valueX = right - valueWidth;
    const double labelX = valueX - gap - labelWidth;
    text(labelX, firstY, labelWidth, infoLine, ReportFontRole::PageInfo, ReportAlign::Left,
         "Készült:");
    text(valueX, firstY, valueWidth, infoLine, ReportFontRole::PageInfo, ReportAlign::Right,
         m_definition.made);
    text(labelX, secondY, labelWidth, infoLine, ReportFontRole::PageInfo, ReportAlign::Left,
         "Lapszám:");
    text(valueX, secondY, valueWidth, infoLine, ReportFontRole::PageInfo, ReportAlign::Right,
         pageText);
    return band;
}

ReportBand ReportLayout::ColumnHeader(double top) const
{
    ReportBand band;
    band.kind = ReportBandKind::ColumnHeader;
    band.top = top;
    band.height = m_headerHeight;
    const double line =
        std::max(kMinBandHeight, m_measurer.LineHeightMm(ReportFontRole::ColumnHeader));
    // Each header text sits at its column's placed offset within the band, shifted right by the
    // margin.
    for (const Placed &p : m_placed)
        band.texts.push_back({kMargin + p.x, top + p.y, p.column.widthMm, line,
                              ReportFontRole::ColumnHeader, p.column.align, ReportItemKind::Text,
                              p.column.label});
    const double bottom = top + band.height;
    // A rule under the header band across the printable width.
    band.lines.push_back({kMargin, bottom, PageWidth() - kMargin, bottom});
    return band;
}

ReportBand ReportLayout::Detail(double top, const ReportRows &rows, std::int64_t row) const
{
    ReportBand band;
    band.kind = ReportBandKind::Detail;
    band.top = top;
    band.height = m_detailHeight;
    const double line = std::max(kMinBandHeight, m_measurer.LineHeightMm(ReportFontRole::Detail));
    // The column number passed to rows is the position among placed columns, so skipped zero-width
    // columns are not counted.
    for (std::size_t c = 0; c < m_placed.size(); ++c) {
        const Placed &p = m_placed[c];
        band.texts.push_back({kMargin + p.x, top + p.y, p.column.widthMm, line,
                              ReportFontRole::Detail, p.column.align, p.column.kind,
                              rows.Text(row, static_cast<int>(c))});
    }
    return band;
}

ReportPage ReportLayout::Page(int index, const ReportRows &rows) const
{
    ReportPage page;
    page.number = index + 1;
    page.widthMm = PageWidth();
    page.heightMm = PageHeight();
    page.bands.push_back(PageHeader(page.number));
    // The column header starts right below the page header.
    double y = kMargin + kPageHeaderHeight;
    page.bands.push_back(ColumnHeader(y));
    y += m_headerHeight;
    const std::int64_t count = rows.RowCount();
    // Page index 2 with 64 rows per page starts at row 128; the last page stops at RowCount and
    // may be shorter.
    const std::int64_t first = static_cast<std::int64_t>(index) * m_rowsPerPage;
    for (std::int64_t row = first; row < count && row < first + m_rowsPerPage; ++row) {
        page.bands.push_back(Detail(y, rows, row));
        y += m_detailHeight;
    }
    return page;
}

} // namespace vellum::core
