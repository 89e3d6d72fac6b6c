// The banded layout of a fast report: a page header (user name and address, title, creation
// time, page number), a column header band and one detail band per record, with the columns
// placed left to right, the page turned landscape once when they do not fit, and further
// columns wrapped onto new lines. Pages are laid out one at a time from their rows, so a
// report of any size costs the records of one page.
#pragma once

#include "core/reports/report_definition.h"
#include "core/reports/report_page.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::core {

// Text sizes as the output device measures them; the renderer supplies it.
class ReportTextMeasurer {
public:
    virtual ~ReportTextMeasurer() = default;
    virtual double LineHeightMm(ReportFontRole font) const = 0;
    virtual double TextWidthMm(ReportFontRole font, std::string_view text) const = 0;
};

// The cells of the printed records: row 0 .. RowCount() - 1, column as placed.
class ReportRows {
public:
    virtual ~ReportRows() = default;
    virtual std::int64_t RowCount() const = 0;
    virtual std::string Text(std::int64_t row, int column) const = 0;
};

// A column ready to place: its header text, width, alignment and kind.
struct ReportLayoutColumn {
    std::string label;
    double widthMm = 0;
    ReportAlign align = ReportAlign::Left;
    ReportItemKind kind = ReportItemKind::Text;
};

class ReportLayout {
public:
    // Page and band measures in millimetres.
    static constexpr double kMargin = 5.0;
    static constexpr double kPageHeaderHeight = 13.49;
    static constexpr double kMinBandHeight = 2.65;
    static constexpr double kFirstColumnX = 1.0;
    static constexpr double kColumnGap = 3.0;
    static constexpr double kPortraitWidth = 210.0;
    static constexpr double kPortraitHeight = 297.0;

    ReportLayout(ReportDefinition definition, std::vector<ReportLayoutColumn> columns,
                 const ReportTextMeasurer &measurer);

    const ReportDefinition &Definition() const { return m_definition; }
    bool Landscape() const { return m_landscape; }
    double PageWidth() const;
    double PageHeight() const;
    // The records on one page (at least 1).
    int RowsPerPage() const { return m_rowsPerPage; }
    // Pages for a row count; a report without records still prints one page.
    int PageCount(std::int64_t rowCount) const;
    // The page at index, its detail bands filled from rows.
    ReportPage Page(int index, const ReportRows &rows) const;

private:
    struct Placed {
        ReportLayoutColumn column;
        double x, y;
    };
    ReportBand PageHeader(int pageNumber) const;
    ReportBand ColumnHeader(double top) const;
    ReportBand Detail(double top, const ReportRows &rows, std::int64_t row) const;

    ReportDefinition m_definition;
    const ReportTextMeasurer &m_measurer;
    std::vector<Placed> m_placed;
    bool m_landscape = false;
    double m_headerHeight = kMinBandHeight;
    double m_detailHeight = kMinBandHeight;
    int m_rowsPerPage = 1;
};

// A report laid out page by page over its rows.
class LaidOutReport : public ReportDocument {
public:
    LaidOutReport(std::unique_ptr<ReportLayout> layout, std::unique_ptr<ReportRows> rows)
        : m_layout(std::move(layout)), m_rows(std::move(rows))
    {
    }
    std::string Title() const override { return m_layout->Definition().title; }
    int PageCount() const override { return m_layout->PageCount(m_rows->RowCount()); }
    ReportPage Page(int index) const override { return m_layout->Page(index, *m_rows); }
    const ReportLayout &Layout() const { return *m_layout; }

private:
    std::unique_ptr<ReportLayout> m_layout;
    std::unique_ptr<ReportRows> m_rows;
};

} // namespace vellum::core
