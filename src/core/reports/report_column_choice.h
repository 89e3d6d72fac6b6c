// The column chooser of the fast report builder: one row per column of the source grid with
// its print flag ("1"/"0"), display label and width in pixels; only the width is edited.
#pragma once

#include "core/reports/report_definition.h"

#include <string>
#include <vector>

namespace vellum::core {

// A column of the source grid as the builder sees it.
struct GridColumnInfo {
    std::string fieldName; // empty for a column without a field
    std::string label;
    int widthPx = 0;
    bool visible = true;
};

struct ReportChoiceRow {
    std::string flag;      // "1" prints the column
    std::string label;     // the field's display label
    std::string width;     // the width in pixels as typed
    std::string fieldName; // the grid column's field; empty when it has none
};

class ReportColumnChoice {
public:
    // One row per grid column: printed when it is visible and its width is not 0.
    void Fill(const std::vector<GridColumnInfo> &columns);
    const std::vector<ReportChoiceRow> &Rows() const { return m_rows; }
    int RowCount() const { return static_cast<int>(m_rows.size()); }

    void Toggle(int row);
    void InvertAll();
    // The width cell as typed; the builder keeps what the cell shows.
    void SetWidth(int row, const std::string &text);

    // The printed columns in order: the flagged rows with a field, widths trimmed (and
    // written back) and turned into millimetres. A width that is not a whole number throws
    // core::Error before anything is built.
    std::vector<ReportColumn> Columns();

private:
    std::vector<ReportChoiceRow> m_rows;
};

} // namespace vellum::core
