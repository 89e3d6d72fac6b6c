// Opening tables: the driver from the registry, then the options of the kind of table.
#include "core/tables/table_opener.h"

#include "core/error.h"
#include "core/tables/table_drivers.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/file_io.h"
#include "engine/paradox/paradox_dataset.h"
#include "engine/sql/query_dataset.h"
#include "engine/text/delimited_text_dataset.h"
#include "engine/text/fixed_width_text_dataset.h"

#include <sstream>

namespace vellum::core {

namespace {

// An empty name yields no lines; otherwise the whole file is split at '\n' and a trailing '\r' is
// dropped, so CR LF and LF files give the same lines.
std::vector<std::string> ReadSchemaLines(const std::string &file)
{
    std::vector<std::string> lines;
    if (file.empty())
        return lines;
    std::istringstream in(engine::ReadWholeFile(file));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The options of the reference on the dataset of its kind.
void ApplyOptions(engine::RecordDataset &table, const TableOpenOptions &o,
                  const TableAccess &access)
{
    // The first matching dynamic_cast decides which options apply; a dataset of any other kind
    // gets none.
    if (auto *dbf = dynamic_cast<engine::DbfDataset *>(&table)) {
        // A code page of 0 leaves the file's own in place for dBASE and Paradox, while the text
        // kinds below receive it as it is.
        if (o.codePage > 0)
            dbf->SetDefaultCodePage(o.codePage);
        dbf->SetExclusive(access.exclusive);
    } else if (auto *paradox = dynamic_cast<engine::ParadoxDataset *>(&table)) {
        if (o.codePage > 0)
            paradox->SetDefaultCodePage(o.codePage);
    } else if (auto *text = dynamic_cast<engine::TSdfDataSet *>(&table)) {
        if (!o.separator.empty())
            text->SetDelimiter(engine::SdfSeparatorFromText(o.separator));
        // The schema is set even when no file was named, as an empty list; noHeader false makes
        // the first line the field names.
        text->SetSchema(ReadSchemaLines(o.schemaFile));
        text->SetFirstLineAsSchema(!o.noHeader);
        text->SetCodePage(o.codePage);
        text->SetFileMustExist(!access.createMissing);
    } else if (auto *fixed = dynamic_cast<engine::TFixedFormatDataSet *>(&table)) {
        fixed->SetSchema(ReadSchemaLines(o.schemaFile));
        fixed->SetTrimSpace(o.trim);
        fixed->SetCodePage(o.codePage);
    }
}

} // namespace

std::unique_ptr<engine::Dataset> MakeTable(engine::Session &session, const TableReference &ref,
                                           const TableAccess &access)
{
    // A database table is built on the session's connection for the alias and returned without any
    // of the file options.
    if (ref.IsSql()) {
        engine::SqlConnection &c = session.ConnectAlias(ref.database);
        auto table = std::make_unique<engine::QueryDataset>(c);
        table->SetTable(ref.table);
        return table;
    }
    const engine::FileTableDriver *driver =
        ref.driver.empty() ? nullptr : TableDrivers().ByName(ref.driver);
    // An empty ref.driver, which ChooseDriver leaves for an unknown extension, is refused here.
    if (!driver)
        throw Error("\"" + ref.path +
                    "\": the kind of table is not known by its extension (.dbf, .db, .txt, .csv, "
                    ".tab, .tsv); name its type (csv, tab, fixed, dbf, db, ascii)");
    // With createMissing the existence check is skipped and a missing file is left to the driver.
    if (!access.createMissing && !engine::FileExists(ref.path))
        throw Error("\"" + ref.path + "\": there is no such table file");
    std::unique_ptr<engine::RecordDataset> table = driver->open(ref.path);
    ApplyOptions(*table, ref.options, access);
    return table;
}

std::unique_ptr<engine::Dataset> OpenTable(engine::Session &session, const TableReference &ref,
                                           const TableAccess &access)
{
    std::unique_ptr<engine::Dataset> table = MakeTable(session, ref, access);
    // The access mode is set before Open, after MakeTable has applied every other option.
    table->SetReadOnly(access.readOnly);
    table->Open();
    return table;
}

} // namespace vellum::core
