// Records to an Excel sheet in the legacy BIFF stream (.xls).
#include "core/datasources/record_transfer.h"

#include "core/datasources/biff_writer.h"
#include "core/datasources/record_walk.h"
#include "core/error.h"
#include "engine/codepage.h"
#include "engine/file_io.h"

#include <cmath>

namespace vellum::core {

using namespace transfer;

void ExportExcelFile(engine::Dataset &d, const std::vector<engine::Bookmark> &records,
                     const std::string &fileName, const ProgressFn &progress)
{
    if (!d.Active())
        d.Open();
    // A sheet has columns 0 to 255; a wider dataset is refused before any record is read.
    if (d.FieldCount() > 256)
        throw Error("An Excel sheet holds at most 256 columns; " + fileName + " needs " +
                    std::to_string(d.FieldCount()));
    BiffWriter w;
    w.Bof();
    // Row 0 holds the field labels, converted from UTF-8 to the ANSI code page for the BIFF label
    // records.
    for (int i = 0; i < d.FieldCount(); ++i)
        w.Label(0, static_cast<std::uint16_t>(i), engine::Utf8ToAnsi(d.FieldAt(i).DisplayLabel()));
    WalkRecords(d, records, progress, [&](std::int64_t number) {
        // The record number from WalkRecords is used directly as the row index, below the label
        // row. A number above 65535 does not fit the 16-bit row and stops the export with nothing
        // written.
        if (number > 65535)
            throw Error("An Excel sheet holds at most 65535 records: " + fileName);
        const auto row = static_cast<std::uint16_t>(number);
        for (int i = 0; i < d.FieldCount(); ++i) {
            const engine::Field &f = d.FieldAt(i);
            const auto col = static_cast<std::uint16_t>(i);
            const engine::FieldType t = f.DataType();
            // BCD fields count with the integer types, so whole BCD values become integer cells.
            const bool integerLike = engine::IsIntegerType(t) || t == engine::FieldType::ftBCD;
            const bool floatLike = t == engine::FieldType::ftFloat ||
                                   t == engine::FieldType::ftCurrency ||
                                   t == engine::FieldType::ftFMTBcd;
            // A null number leaves its cell empty; null non-numeric fields still go through
            // CellText.
            if ((integerLike || floatLike) && f.IsNull())
                continue; // an empty cell, not a zero
            if (integerLike) {
                const double v = f.AsFloat();
                // An integer cell is written only for whole values under 9e15 in magnitude, where
                // a double holds the integer exactly; 12.0 is written as the integer 12 and 12.5
                // as a number.
                if (std::trunc(v) == v && std::fabs(v) < 9.0e15)
                    w.Integer(row, col, static_cast<std::int64_t>(v));
                else
                    w.Number(row, col, v);
            } else if (floatLike) {
                w.Number(row, col, f.AsFloat());
            } else {
                w.Label(row, col, engine::Utf8ToAnsi(CellText(f)));
            }
        }
    });
    w.Eof();
    // The stream is built in memory and written once at the end, so an error thrown during the
    // walk writes nothing to the target.
    engine::WriteFileAtomically(fileName, w.Bytes());
}

bool ExportExcel(const TransferGrid &grid, Interaction &interaction, const ProgressFn &progress)
{
    // The records are chosen before the file dialog; cancelling the dialog returns false and
    // writes nothing.
    const std::vector<engine::Bookmark> records = RecordsToExport(grid, interaction);
    const std::optional<std::string> file =
        ChooseSave(interaction, "xls", "Excel állomány (*.xls)|*.xls|Minden állomány (*.*)|*.*");
    if (!file)
        return false;
    ExportExcelFile(grid.dataset, records, *file, progress);
    return true;
}

} // namespace vellum::core
