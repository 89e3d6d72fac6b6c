// Moving records between a dataset and the clipboard's text, separated text files, Excel
// sheets (the legacy BIFF stream and .xlsx workbooks) and XML files.
#pragma once

#include "core/interaction.h"
#include "engine/dataset.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellum::core {

// The status panel of an operation: receives "Records: N \ i" while the walk runs and an
// empty text at the end. It may throw core::Abort to stop the walk.
using ProgressFn = std::function<void(const std::string &)>;

// A grid's dataset and the rows selected in it (bookmarks in selection order).
struct TransferGrid {
    engine::Dataset &dataset;
    std::vector<engine::Bookmark> selected;
};

// The records an export writes: when rows are selected, "The dataset includes selected
// records.\r\nCsak ezeket mozgatja át?" chooses between them and all records.
std::vector<engine::Bookmark> RecordsToExport(const TransferGrid &grid, Interaction &interaction);

// Clipboard text: a first line of field names separated by tabs and one record per further
// line; "Not a valid format!" without a text.
void ImportClipboard(engine::Dataset &dataset, const std::optional<std::string> &clipboard,
                     Interaction &interaction, const ProgressFn &progress = {});
// Every line after the first of a ";"-separated file becomes a new record (fields in field
// order). ImportCSV lets the user choose the file; false when cancelled.
bool ImportCSV(engine::Dataset &dataset, Interaction &interaction, const ProgressFn &progress = {});
void ImportCSVFile(engine::Dataset &dataset, const std::string &fileName,
                   const ProgressFn &progress = {});

// The clipboard text of the records: labels and display texts, each followed by a tab.
std::string ExportClipboard(const TransferGrid &grid, Interaction &interaction,
                            const ProgressFn &progress = {});

// The file exports ask for the file (false when cancelled), then write it; the ...File forms
// write the given records (all when records is empty and allRecords is set).
bool ExportCSV(const TransferGrid &grid, Interaction &interaction, const ProgressFn &progress = {});
bool ExportExcel(const TransferGrid &grid, Interaction &interaction,
                 const ProgressFn &progress = {});
bool ExportXML(const TransferGrid &grid, Interaction &interaction, const ProgressFn &progress = {});
bool ExportXLSX(const TransferGrid &grid, Interaction &interaction,
                const ProgressFn &progress = {});

// Writers used by the above and by the command line; records empty means every record.
void ExportCSVFile(engine::Dataset &dataset, const std::vector<engine::Bookmark> &records,
                   const std::string &fileName, const ProgressFn &progress = {});
void ExportExcelFile(engine::Dataset &dataset, const std::vector<engine::Bookmark> &records,
                     const std::string &fileName, const ProgressFn &progress = {});
void ExportXMLFile(engine::Dataset &dataset, const std::vector<engine::Bookmark> &records,
                   const std::string &fileName, const ProgressFn &progress = {});
void ExportXLSXFile(engine::Dataset &dataset, const std::vector<engine::Bookmark> &records,
                    const std::string &fileName, const ProgressFn &progress = {});

// The XML element name of a display label: blanks become "_", other characters that a name
// cannot hold too.
std::string XmlTagName(const std::string &label);
// Appends text as XML (and HTML) element content: &, < and > escaped, control characters that
// XML 1.0 does not allow left out.
void AppendXmlText(std::string &out, const std::string &text);

} // namespace vellum::core
