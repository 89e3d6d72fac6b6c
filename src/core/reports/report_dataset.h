// A fast report over a dataset: the chosen columns matched to its fields, and its records read
// by row number (Dataset::ValueAt), so laying out a page never moves the cursor and reads only
// that page's records.
#pragma once

#include "core/reports/report_layout.h"
#include "engine/dataset.h"

#include <memory>
#include <vector>

namespace vellum::core {

// The dataset fields of the definition's columns, in order. A column is left out when no
// field has its name exactly, when the field's type cannot be printed (var bytes, OLE,
// cursor) or when its width is not above 0.
struct ReportFieldColumns {
    std::vector<ReportLayoutColumn> columns;
    std::vector<int> fieldIndexes;
};
ReportFieldColumns MatchReportColumns(const ReportDefinition &definition,
                                      const engine::Dataset &dataset);

// The records of an open dataset in its current order and filter.
class DatasetReportRows : public ReportRows {
public:
    DatasetReportRows(const engine::Dataset &dataset, std::vector<int> fieldIndexes)
        : m_dataset(dataset), m_fields(std::move(fieldIndexes))
    {
    }
    std::int64_t RowCount() const override;
    std::string Text(std::int64_t row, int column) const override;

private:
    const engine::Dataset &m_dataset;
    std::vector<int> m_fields;
};

// The report of definition over dataset (not owned; it must stay open while the report is
// used), measured by measurer (not owned either).
std::unique_ptr<LaidOutReport> MakeDatasetReport(const ReportDefinition &definition,
                                                 const engine::Dataset &dataset,
                                                 const ReportTextMeasurer &measurer);

} // namespace vellum::core
