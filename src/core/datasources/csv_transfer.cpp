// Records to and from separated text: clipboard text (TAB) and CSV files (";").
#include "core/datasources/dataset_helpers.h"
#include "core/datasources/record_transfer.h"

#include "core/datasources/record_walk.h"
#include "core/error.h"
#include "core/string_helpers.h"
#include "engine/codepage.h"
#include "engine/file_io.h"
#include "engine/text/text_fields.h"
#include "engine/unicode.h"

namespace vellum::core {

using namespace transfer;

namespace {

// Pairs of "label|pattern" for the file dialogs, shared by CSV import and export.
const char *const kCsvFilter =
    "Comma separated text file(*.csv)|*.csv|Text file (*.txt)|*.txt|All files (*.*)|*.*";

void PostIfEditing(engine::Dataset &d)
{
    // Only a pending edit or insert is posted; in any other state nothing happens.
    if (d.State() == engine::DatasetState::Edit || d.State() == engine::DatasetState::Insert)
        d.Post();
}

} // namespace

void ImportClipboard(engine::Dataset &d, const std::optional<std::string> &clipboard,
                     Interaction &interaction, const ProgressFn &progressFn)
{
    // Without clipboard text the user gets a message and nothing is imported.
    if (!clipboard) {
        interaction.ShowMessage("Not a valid format!");
        return;
    }
    const std::vector<std::string> lines = SplitLines(*clipboard);
    if (lines.size() <= 1)
        return;
    const std::vector<std::string> header = SplitText(lines[0], '\t');
    // The total is the number of record lines, lines.size() - 1; Step gets the line index, so it
    // runs from 1 up to that total.
    Progress progress(progressFn, static_cast<std::int64_t>(lines.size()) - 1);
    d.DisableControls();
    try {
        for (std::size_t l = 1; l < lines.size(); ++l) {
            progress.Step(static_cast<std::int64_t>(l));
            const std::vector<std::string> pieces = SplitText(lines[l], '\t');
            // Each piece goes to the field named by the header cell in the same column. The first
            // blank piece ends the line, so cells after an empty one are not read.
            for (std::size_t i = 0; i < pieces.size() && !IsBlank(pieces[i]); ++i) {
                // Pieces beyond the header, and header names that match no field, are skipped.
                engine::Field *f = i < header.size() ? d.FindField(header[i]) : nullptr;
                if (!f)
                    continue;
                // A record is appended only when a line reaches its first matched field, so a line
                // with no matching cells adds no record.
                if (d.State() != engine::DatasetState::Edit &&
                    d.State() != engine::DatasetState::Insert)
                    d.Append();
                f->SetText(pieces[i]);
            }
            // Each clipboard line yields at most one posted record.
            PostIfEditing(d);
        }
    } catch (...) {
        // Only a record still being inserted is cancelled; records posted before the failure stay.
        // Controls are re-enabled before the exception is rethrown.
        if (d.State() == engine::DatasetState::Insert)
            d.Cancel();
        d.EnableControls();
        throw;
    }
    d.EnableControls();
}

bool ImportCSV(engine::Dataset &d, Interaction &interaction, const ProgressFn &progress)
{
    if (!d.Active())
        throw Error("The dataset is not open");
    FileChoice choice;
    choice.defaultExt = "csv";
    choice.filter = kCsvFilter;
    const std::optional<std::string> file = interaction.ChooseOpenFile(choice);
    if (!file)
        return false;
    ImportCSVFile(d, *file, progress);
    return true;
}

void ImportCSVFile(engine::Dataset &d, const std::string &fileName, const ProgressFn &progressFn)
{
    if (!d.Active())
        throw Error("The dataset is not open");
    std::string text = engine::ReadWholeFile(fileName);
    // A leading UTF-8 byte-order mark is dropped, and text that is not valid UTF-8 is converted
    // from the ANSI code page.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    if (!engine::IsValidUtf8(text))
        text = engine::AnsiToUtf8(text);
    const std::vector<std::string> lines = SplitLines(text);
    Progress progress(progressFn, static_cast<std::int64_t>(lines.size()) - 1);
    // Into an SQL table the import is one transaction: all of the file or, after a failure
    // or a stop, none of it (and not one commit per record).
    DatasetTransaction transaction(d);
    d.DisableControls();
    d.BeginBatch();
    try {
        for (std::size_t l = 1; l < lines.size(); ++l) {
            progress.Step(static_cast<std::int64_t>(l), 50);
            // Blank lines add no record.
            if (IsBlank(lines[l]))
                continue;
            const std::vector<std::string> pieces = engine::SplitDelimitedLine(lines[l], ';');
            d.Append();
            // Pieces beyond FieldCount are dropped; a short line leaves the remaining fields of
            // the new record unset.
            for (std::size_t i = 0; i < pieces.size() && static_cast<int>(i) < d.FieldCount(); ++i)
                d.FieldAt(static_cast<int>(i)).SetText(pieces[i]);
            d.Post();
        }
    } catch (...) {
        // On failure the order is: cancel the pending insert, end the batch, re-enable controls,
        // rethrow. Commit is never reached.
        if (d.State() == engine::DatasetState::Insert)
            d.Cancel();
        d.EndBatch();
        d.EnableControls();
        throw;
    }
    // The batch is ended and controls re-enabled before the transaction is committed.
    d.EndBatch();
    d.EnableControls();
    transaction.Commit();
}

std::string ExportClipboard(const TransferGrid &grid, Interaction &interaction,
                            const ProgressFn &progress)
{
    engine::Dataset &d = grid.dataset;
    const std::vector<engine::Bookmark> records = RecordsToExport(grid, interaction);
    std::string text;
    // Every label, including the last, is followed by a TAB, so each line ends with a TAB before
    // its CRLF.
    for (int i = 0; i < d.FieldCount(); ++i)
        text += d.FieldAt(i).DisplayLabel() + "\t";
    text += "\r\n";
    // Each visited record adds one line of display texts in field order, formatted like the header
    // line.
    WalkRecords(d, records, progress, [&](std::int64_t) {
        for (int i = 0; i < d.FieldCount(); ++i)
            text += d.FieldAt(i).DisplayText() + "\t";
        text += "\r\n";
    });
    return text;
}

void ExportCSVFile(engine::Dataset &d, const std::vector<engine::Bookmark> &records,
                   const std::string &fileName, const ProgressFn &progress)
{
    // An inactive dataset is opened here, whereas ImportCSVFile throws on one.
    if (!d.Active())
        d.Open();
    TextOut out;
    std::string line;
    for (int i = 0; i < d.FieldCount(); ++i) {
        if (i > 0)
            line += ';';
        // Fields are joined with ';' through AppendDelimitedField, the counterpart of the
        // SplitDelimitedLine(';') used by ImportCSVFile.
        engine::AppendDelimitedField(line, d.FieldAt(i).DisplayLabel(), ';');
    }
    out.Line(line);
    WalkRecords(d, records, progress, [&](std::int64_t) {
        line.clear();
        for (int i = 0; i < d.FieldCount(); ++i) {
            if (i > 0)
                line += ';';
            engine::AppendDelimitedField(line, d.FieldAt(i).DisplayText(), ';');
        }
        out.Line(line);
    });
    // The whole file is built in memory and written once, after the last record.
    engine::WriteFileAtomically(fileName, out.Text());
}

bool ExportCSV(const TransferGrid &grid, Interaction &interaction, const ProgressFn &progress)
{
    // The records are chosen before the save dialog runs; if the dialog is cancelled, the result
    // is false and nothing is written.
    const std::vector<engine::Bookmark> records = RecordsToExport(grid, interaction);
    const std::optional<std::string> file = ChooseSave(interaction, "csv", kCsvFilter);
    if (!file)
        return false;
    ExportCSVFile(grid.dataset, records, *file, progress);
    return true;
}

} // namespace vellum::core
