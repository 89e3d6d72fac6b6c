// Table files by extension.
#include "core/compare/table_opener.h"

#include "engine/dbf/dbf_dataset.h"
#include "engine/paradox/paradox_dataset.h"

#include "core/error.h"
#include "core/string_helpers.h"
#include "engine/text/delimited_text_dataset.h"
#include "engine/unicode.h"

#include <filesystem>

namespace vellum::core {

namespace {

// Upper-cases the extension with its leading dot, so "data.Csv" gives ".CSV"; a path without an
// extension gives an empty string, which matches no kind below and reaches the throw.
std::string Extension(const std::string &path)
{
    return AsciiUpper(std::filesystem::path(path).extension().string());
}

// The dataset takes its field names from the first line of the file, must find the file present
// and is opened read-only before it is returned, so any failure of Open reaches the caller as its
// exception.
std::unique_ptr<engine::Dataset> OpenText(const std::string &path, char separator,
                                          std::vector<std::string> schema)
{
    auto table = std::make_unique<engine::TSdfDataSet>();
    table->SetFileName(path);
    table->SetDelimiter(separator);
    table->SetSchema(std::move(schema));
    table->SetFirstLineAsSchema(true);
    table->SetFileMustExist(true);
    table->SetReadOnly(true);
    table->Open();
    return table;
}

} // namespace

std::unique_ptr<engine::Dataset> OpenTableFile(const std::string &path, char separator)
{
    const std::string ext = Extension(path);
    if (ext == ".CSV" || ext == ".TXT" || ext == ".TAB" || ext == ".TSV") {
        // A NUL separator means none was given: ".tab" and ".tsv" take TAB, the other text kinds a
        // comma; a separator that is given wins even for ".tsv".
        if (separator == '\0')
            separator = ext == ".TAB" || ext == ".TSV" ? '\t' : ',';
        return OpenText(path, separator, {});
    }
    if (ext == ".DBF" || ext == ".DB") {
        // Both table kinds share RecordDataset, so read-only and Open are set once for either.
        std::unique_ptr<engine::RecordDataset> table;
        if (ext == ".DBF") {
            auto dbf = std::make_unique<engine::DbfDataset>();
            dbf->SetFileName(path);
            table = std::move(dbf);
        } else {
            auto paradox = std::make_unique<engine::ParadoxDataset>();
            paradox->SetFileName(path);
            table = std::move(paradox);
        }
        table->SetReadOnly(true);
        table->Open();
        return table;
    }
    throw Error("\"" + path +
                "\": this kind of table file cannot be compared (known: .csv, .txt, "
                ".tab, .tsv, .dbf, .db)");
}

} // namespace vellum::core
