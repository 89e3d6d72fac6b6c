// Table files by extension, and the data source sections of text files and table files.
#include "core/compare/table_opener.h"

#include "engine/dbf/dbf_dataset.h"
#include "engine/paradox/paradox_dataset.h"

#include "core/error.h"
#include "core/string_helpers.h"
#include "engine/sdf_data_set.h"
#include "engine/unicode.h"

#include <filesystem>

namespace vellum::core {

namespace {

std::string Extension(const std::string &path)
{
    return AsciiUpper(std::filesystem::path(path).extension().string());
}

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
        if (separator == '\0')
            separator = ext == ".TAB" || ext == ".TSV" ? '\t' : ',';
        return OpenText(path, separator, {});
    }
    if (ext == ".DBF" || ext == ".DB") {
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

std::unique_ptr<engine::Dataset> OpenDataSource(const TStringHolder &holder,
                                                const std::string &name)
{
    const std::string type(Trim(holder.ReadString(name, "DBS_DBTYPE", "")));
    if (type == "0") {
        const std::string file = holder.ReadString(name, "DBS_TCSVFILENAME", "");
        const char separator =
            engine::SdfSeparatorFromText(holder.ReadString(name, "DBS_TCSVSEPCHAR", ""));
        TStringHolder::Lines schema;
        holder.ReadSection(name + "DBS_TCSVFLDSIZE", schema);
        return OpenText(file, separator, schema);
    }
    if (type == "1") {
        std::string folder = holder.ReadString(name, "DBS_BDETALIAS", "");
        const std::string table = holder.ReadString(name, "DBS_BDETNAME", "");
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        return OpenTableFile(std::filesystem::path(table).is_absolute() ? table : folder + table);
    }
    if (type.empty())
        throw Error("The project has no data source in section " + name);
    throw Error("The data source of section " + name + " (type " + type +
                ") cannot be opened here yet");
}

} // namespace vellum::core
