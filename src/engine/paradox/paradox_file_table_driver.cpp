// The Paradox table file driver.
#include "engine/paradox/paradox_file_table_driver.h"

#include "engine/error.h"
#include "engine/paradox/paradox_dataset.h"
#include "engine/paradox/paradox_maintenance.h"

#include <algorithm>

namespace vellum::engine {

namespace {

// The record bytes of a blob field are a leader plus the 10-byte pointer. The leader is the
// definition's size when that is 1 to 240, else 10. For example, size 50 gives 60, and size 0 or
// 300 gives 20. The cap keeps every result within the 10 to 250 that TableHeader accepts for
// blobs.
int BlobSize(const FieldDef &def)
{
    return (def.size > 0 && def.size <= 240 ? def.size : 10) + 10;
}

} // namespace

// Only alpha, bytes, BCD and the blob types set a size or decimals here; the other types keep the
// ParadoxField defaults. TableHeader later overwrites the size of any type for which
// ParadoxFixedSize gives one.
ParadoxField ParadoxFieldFromDef(const FieldDef &def)
{
    ParadoxField f;
    f.name = def.name;
    switch (def.type) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftWideString:
        f.type = ParadoxType::Alpha;
        // Alpha sizes are capped at 255, so 300 becomes 255; a definition without a size gets 20.
        f.size = def.size > 0 ? std::min(def.size, 255) : 20;
        break;
    case FieldType::ftSmallint:
        f.type = ParadoxType::Short;
        break;
    case FieldType::ftInteger:
    case FieldType::ftWord:
        f.type = ParadoxType::Long;
        break;
    case FieldType::ftAutoInc:
        f.type = ParadoxType::AutoInc;
        break;
    case FieldType::ftFloat:
    case FieldType::ftLargeint:
        f.type = ParadoxType::Number;
        break;
    case FieldType::ftCurrency:
        f.type = ParadoxType::Money;
        break;
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
        f.type = ParadoxType::Bcd;
        // For BCD the precision becomes the decimals, clamped to the 0 to 32 that TableHeader
        // checks; the header's second descriptor byte then holds decimals instead of size.
        f.decimals = std::clamp(def.precision, 0, 32);
        break;
    case FieldType::ftDate:
        f.type = ParadoxType::Date;
        break;
    case FieldType::ftTime:
        f.type = ParadoxType::Time;
        break;
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
        f.type = ParadoxType::TimeStamp;
        break;
    case FieldType::ftBoolean:
        f.type = ParadoxType::Logical;
        break;
    case FieldType::ftBytes:
    case FieldType::ftVarBytes:
        f.type = ParadoxType::Bytes;
        f.size = def.size > 0 ? std::min(def.size, 255) : 1;
        break;
    case FieldType::ftMemo:
        f.type = ParadoxType::Memo;
        f.size = BlobSize(def);
        break;
    case FieldType::ftFmtMemo:
        f.type = ParadoxType::FmtMemo;
        f.size = BlobSize(def);
        break;
    case FieldType::ftBlob:
    case FieldType::ftTypedBinary:
        f.type = ParadoxType::Binary;
        f.size = BlobSize(def);
        break;
    case FieldType::ftGraphic:
        f.type = ParadoxType::Graphic;
        f.size = BlobSize(def);
        break;
    case FieldType::ftParadoxOle:
    case FieldType::ftDBaseOle:
        f.type = ParadoxType::Ole;
        f.size = BlobSize(def);
        break;
    // Any type not listed above throws kErrNotSupported, naming both the field and its type.
    default:
        throw Error(kErrNotSupported,
                    "Field " + def.name + ": type " +
                        std::string(FieldTypeIdentifier(static_cast<int>(def.type))) +
                        " cannot be stored in a Paradox table");
    }
    return f;
}

FileTableDriver ParadoxFileTableDriver()
{
    FileTableDriver d;
    d.names = {"PARADOX"};
    d.extensions = {".db"};
    // The dataset only receives the path here; nothing is read inside this lambda.
    d.open = [](const std::string &path) -> std::unique_ptr<RecordDataset> {
        auto t = std::make_unique<ParadoxDataset>();
        t->SetFileName(path);
        return t;
    };
    // Every definition is converted before CreateParadoxTable runs, so an unsupported type throws
    // before any file is touched. The default options apply: version 12, 4096-byte blocks, no key
    // fields.
    d.create = [](const std::string &path, const std::vector<FieldDef> &defs) {
        std::vector<ParadoxField> fields;
        for (const FieldDef &def : defs)
            fields.push_back(ParadoxFieldFromDef(def));
        CreateParadoxTable(path, fields, ParadoxCreateOptions{});
    };
    d.remove = [](const std::string &path) { DeleteParadoxTable(path); };
    return d;
}

} // namespace vellum::engine
