// dBASE and FoxPro tables as table files of a folder: the field mapping of new tables and the
// driver entry.
#include "engine/dbf/dbf_file_table_driver.h"

#include "engine/codepage.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_maintenance.h"
#include "engine/unicode.h"

#include <algorithm>

namespace vellum::engine {

namespace {
constexpr int kMaxCharLength = 254;
}

DbfFieldSpec DbfFieldSpecOf(const FieldDef &f, bool foxPro)
{
    DbfFieldSpec s;
    s.name = f.name;
    if (f.type == FieldType::ftBoolean) {
        s.type = 'L';
    } else if (f.type == FieldType::ftCurrency || f.type == FieldType::ftBCD ||
               f.type == FieldType::ftFMTBcd) {
        if (foxPro) {
            s.type = 'Y';
        } else {
            s.type = 'N';
            s.length = 20;
            s.decimals = 4;
        }
    } else if (IsIntegerType(f.type)) {
        s.type = 'N';
        s.length = f.size > 0 && f.size <= 20 ? f.size : f.type == FieldType::ftLargeint ? 20 : 11;
    } else if (IsFloatType(f.type)) {
        s.type = 'N';
        s.decimals = f.precision > 0 ? std::min(f.precision, 15) : 4;
        s.length = f.size > s.decimals + 1 && f.size <= 20 ? f.size : 20;
    } else if (f.type == FieldType::ftDate) {
        s.type = 'D';
    } else if (IsDateTimeType(f.type)) {
        s.type = foxPro ? 'T' : 'D';
    } else if (IsBlobType(f.type)) {
        s.type = 'M';
    } else if (f.size > kMaxCharLength) {
        s.type = 'M';
    } else {
        s.type = 'C';
        s.length = f.size > 0 ? f.size : kMaxCharLength;
    }
    return s;
}

FileTableDriver DbfFileTableDriver()
{
    FileTableDriver d;
    d.names = {"DBASE", "FOXPRO"};
    d.extensions = {".dbf"};
    // Existing files open as what their header says.
    d.open = [](const std::string &path) -> std::unique_ptr<RecordDataset> {
        auto t = std::make_unique<DbfDataset>();
        t->SetFileName(path);
        return t;
    };
    // New tables are dBASE III tables, or FoxPro 2 tables when made under "FOXPRO", in the
    // ANSI code page.
    d.createAs = [](const std::string &path, const std::vector<FieldDef> &fields,
                    std::string_view name) {
        const bool foxPro = EqualsAsciiNoCase(name, "FOXPRO");
        std::vector<DbfFieldSpec> specs;
        specs.reserve(fields.size());
        for (const FieldDef &f : fields)
            specs.push_back(DbfFieldSpecOf(f, foxPro));
        DbfTable::Create(path, foxPro ? DbfFlavor::FoxPro : DbfFlavor::DBase3, specs,
                         kDefaultAnsiCodePage);
    };
    d.create = [createAs = d.createAs](const std::string &path,
                                       const std::vector<FieldDef> &fields) {
        createAs(path, fields, "DBASE");
    };
    // The memo file and the production or structural index go with the table.
    d.remove = [](const std::string &path) { DeleteDbfTable(path); };
    return d;
}

} // namespace vellum::engine
