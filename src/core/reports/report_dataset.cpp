// Matching report columns to dataset fields and reading their cells.
#include "core/reports/report_dataset.h"

#include "engine/field.h"
#include "engine/field_type.h"

namespace vellum::core {

namespace {

using engine::FieldType;

// A type refused here makes MatchReportColumns drop the column.
bool Printable(FieldType type)
{
    return type != FieldType::ftVarBytes && type != FieldType::ftParadoxOle &&
           type != FieldType::ftDBaseOle && type != FieldType::ftCursor;
}

// A Boolean field, or a text or whole-number field tagged exactly 1, prints as a check box.
bool PrintsAsCheckBox(const engine::Field &field)
{
    switch (field.DataType()) {
    case FieldType::ftBoolean:
        return true;
    case FieldType::ftString:
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
        return field.Tag() == 1;
    default:
        return false;
    }
}

ReportAlign AlignOf(FieldType type)
{
    // Whole numbers, float, currency, BCD, bytes and auto-increment align right. Boolean,
    // date/time, blob, graphic and typed binary are centred. Every other type, text and memo among
    // them, aligns left.
    switch (type) {
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
    case FieldType::ftBCD:
    case FieldType::ftBytes:
    case FieldType::ftAutoInc:
        return ReportAlign::Right;
    case FieldType::ftBoolean:
    case FieldType::ftDate:
    case FieldType::ftTime:
    case FieldType::ftDateTime:
    case FieldType::ftBlob:
    case FieldType::ftGraphic:
    case FieldType::ftTypedBinary:
        return ReportAlign::Center;
    default:
        return ReportAlign::Left;
    }
}

bool IsPicture(FieldType type)
{
    return type == FieldType::ftBlob || type == FieldType::ftGraphic ||
           type == FieldType::ftTypedBinary;
}

} // namespace

ReportFieldColumns MatchReportColumns(const ReportDefinition &definition,
                                      const engine::Dataset &dataset)
{
    ReportFieldColumns result;
    for (const ReportColumn &column : definition.columns) {
        const engine::Field *field = nullptr;
        // This is a linear search per column; the first field whose name equals the column's
        // exactly is used.
        for (int i = 0; i < dataset.FieldCount() && !field; ++i)
            if (dataset.FieldAt(i).FieldName() == column.fieldName)
                field = &dataset.FieldAt(i);
        // Writing the test as !(widthMm > 0) also drops a NaN width, which a plain <= 0 test would
        // keep.
        if (!field || !Printable(field->DataType()) || !(column.widthMm > 0))
            continue;
        ReportLayoutColumn placed;
        placed.label = field->DisplayLabel();
        placed.widthMm = column.widthMm;
        placed.align = AlignOf(field->DataType());
        placed.kind = PrintsAsCheckBox(*field) ? ReportItemKind::CheckBox : ReportItemKind::Text;
        result.columns.push_back(std::move(placed));
        // columns and fieldIndexes grow together, so entry c of one belongs to entry c of the
        // other; DatasetReportRows reads column c through fieldIndexes[c].
        result.fieldIndexes.push_back(field->Index());
    }
    return result;
}

std::int64_t DatasetReportRows::RowCount() const
{
    // A closed dataset reports no rows rather than being read.
    return m_dataset.Active() ? m_dataset.RowCount() : 0;
}

std::string DatasetReportRows::Text(std::int64_t row, int column) const
{
    // A dataset opened again with other fields prints nothing rather than another field.
    const int index = m_fields[static_cast<std::size_t>(column)];
    // column is not range-checked: it must be below the number of matched columns.
    if (!m_dataset.Active() || index >= m_dataset.FieldCount())
        return {};
    const engine::Field &field = m_dataset.FieldAt(index);
    const engine::Value value = m_dataset.ValueAt(row, field.Index());
    if (PrintsAsCheckBox(field)) {
        if (field.DataType() == FieldType::ftBoolean)
            return !value.IsNull() && value.ToBool() ? "1" : "0";
        // For a tagged text or number field, only an edit text of exactly "1" checks the box; "0",
        // " 1" or an empty text print unchecked.
        return field.EditText(value) == "1" ? "1" : "0";
    }
    // Pictures print no text; memos print their text, other fields what a grid shows.
    if (IsPicture(field.DataType()))
        return {};
    if (field.DataType() == FieldType::ftMemo || field.DataType() == FieldType::ftFmtMemo)
        return field.EditText(value);
    return field.DisplayText(value);
}

std::unique_ptr<LaidOutReport> MakeDatasetReport(const ReportDefinition &definition,
                                                 const engine::Dataset &dataset,
                                                 const ReportTextMeasurer &measurer)
{
    // Matching runs once here. The layout takes the columns and the rows take the indexes, and
    // both keep the same order.
    ReportFieldColumns matched = MatchReportColumns(definition, dataset);
    auto layout = std::make_unique<ReportLayout>(definition, std::move(matched.columns), measurer);
    auto rows = std::make_unique<DatasetReportRows>(dataset, std::move(matched.fieldIndexes));
    // The returned report owns the layout and the rows; the dataset and the measurer are only
    // referenced.
    return std::make_unique<LaidOutReport>(std::move(layout), std::move(rows));
}

} // namespace vellum::core
