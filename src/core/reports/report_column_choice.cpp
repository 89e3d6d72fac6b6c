// The rows of the report builder's column chooser.
#include "core/reports/report_column_choice.h"

#include "core/error.h"
#include "core/string_helpers.h"

#include <charconv>

namespace vellum::core {

void ReportColumnChoice::Fill(const std::vector<GridColumnInfo> &columns)
{
    m_rows.clear();
    // A column without a field gets an empty label and width, so Columns skips it even when
    // flagged. A hidden or zero-width column starts unflagged.
    for (const GridColumnInfo &c : columns)
        m_rows.push_back({c.visible && c.widthPx != 0 ? "1" : "0",
                          c.fieldName.empty() ? "" : c.label,
                          c.fieldName.empty() ? "" : std::to_string(c.widthPx), c.fieldName});
}

void ReportColumnChoice::Toggle(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    std::string &flag = m_rows[static_cast<std::size_t>(row)].flag;
    // Any flag other than "1" becomes "1".
    flag = flag == "1" ? "0" : "1";
}

void ReportColumnChoice::InvertAll()
{
    for (int r = 0; r < RowCount(); ++r)
        Toggle(r);
}

void ReportColumnChoice::SetWidth(int row, const std::string &text)
{
    if (row >= 0 && row < RowCount())
        m_rows[static_cast<std::size_t>(row)].width = text;
}

std::vector<ReportColumn> ReportColumnChoice::Columns()
{
    std::vector<ReportColumn> columns;
    for (ReportChoiceRow &row : m_rows) {
        if (row.flag != "1" || row.fieldName.empty())
            continue;
        // The trimmed text is written back into the row, so the cell shows what was parsed.
        row.width = std::string(Trim(row.width));
        int pixels = 0;
        const char *end = row.width.data() + row.width.size();
        const auto [ptr, ec] = std::from_chars(row.width.data(), end, pixels);
        // from_chars must consume the whole trimmed text. "12px" and "" throw, "+5" throws, and
        // "-5" parses. Rows handled before the throwing one keep their trimmed widths.
        if (row.width.empty() || ec != std::errc() || ptr != end)
            throw Error("'" + row.width + "' is not a valid integer value");
        columns.push_back({row.fieldName, PixelsToMillimetres(pixels)});
    }
    return columns;
}

} // namespace vellum::core
