// Records to an Excel workbook (.xlsx) through libxlsxwriter.
#include "core/datasources/record_transfer.h"

#include "core/datasources/record_walk.h"
#include "core/error.h"
#include "engine/file_io.h"

#include <xlsxwriter.h>

#include <cmath>

namespace vellum::core {

using namespace transfer;

void ExportXLSXFile(engine::Dataset &d, const std::vector<engine::Bookmark> &records,
                    const std::string &fileName, const ProgressFn &progress)
{
    if (!d.Active())
        d.Open();
    // The workbook is written to a temporary file beside the target and moved over it only after a
    // successful close, so a failed export leaves the old file as it was.
    const std::string temp = engine::CreateSiblingTempFile(fileName);
    lxw_workbook *book = workbook_new(temp.c_str());
    if (!book)
        throw Error("Cannot create file " + fileName);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    try {
        // Row 0 holds the labels in bold, passed as UTF-8 without conversion.
        for (int i = 0; i < d.FieldCount(); ++i)
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(i),
                                   d.FieldAt(i).DisplayLabel().c_str(), bold);
        WalkRecords(d, records, progress, [&](std::int64_t number) {
            // The record number becomes the row, below the label row.
            const auto row = static_cast<lxw_row_t>(number);
            for (int i = 0; i < d.FieldCount(); ++i) {
                const engine::Field &f = d.FieldAt(i);
                const auto col = static_cast<lxw_col_t>(i);
                // A null field leaves its cell empty, whatever its type.
                if (f.IsNull())
                    continue;
                // Numeric types become number cells and booleans become boolean cells; everything
                // else becomes the text from CellText.
                if (engine::IsNumericType(f.DataType()))
                    worksheet_write_number(sheet, row, col, f.AsFloat(), nullptr);
                else if (f.DataType() == engine::FieldType::ftBoolean)
                    worksheet_write_boolean(sheet, row, col, f.AsBoolean(), nullptr);
                else
                    worksheet_write_string(sheet, row, col, CellText(f).c_str(), nullptr);
            }
        });
    } catch (...) {
        // Closing frees the workbook even when the walk throws; the partial temporary file is then
        // deleted and the exception is passed on.
        workbook_close(book);
        std::remove(temp.c_str());
        throw;
    }
    // workbook_close is where the file is actually written, so its error is the one reported, with
    // libxlsxwriter's message.
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        std::remove(temp.c_str());
        throw Error("Cannot write file " + fileName + ": " + lxw_strerror(result));
    }
    engine::ReplaceFile(temp, fileName);
}

bool ExportXLSX(const TransferGrid &grid, Interaction &interaction, const ProgressFn &progress)
{
    const std::vector<engine::Bookmark> records = RecordsToExport(grid, interaction);
    const std::optional<std::string> file =
        ChooseSave(interaction, "xlsx", "Excel workbook (*.xlsx)|*.xlsx|All files (*.*)|*.*");
    if (!file)
        return false;
    ExportXLSXFile(grid.dataset, records, *file, progress);
    return true;
}

} // namespace vellum::core
