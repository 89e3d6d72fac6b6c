// Type codes of field descriptions and their letters and names.
#include "engine/field_description.h"

namespace vellum::engine {

namespace {

// One row of the code table: the code, its short letter, its name, and whether a field's size and
// its decimals mean anything for that code.
struct CodeText {
    int code;
    const char *letter;
    const char *name;
    bool size;
    bool decimals;
};

// Entries are found by code alone, so each code appears once; letters repeat across codes, so a
// letter cannot be turned back into a code. Logical codes come first, then two blocks of driver
// physical codes.
constexpr CodeText kCodes[] = {
    {0, "?", "unknown", false, false},
    {1, "C", "string", true, false},
    {2, "D", "date", false, false},
    {3, "M", "BLOb", true, true},
    {4, "L", "boolean", false, false},
    {5, "N", "integer", true, true},
    {6, "N", "long integer", true, true},
    {7, "N", "float", true, true},
    {8, "NUM", "BCD", true, true},
    {9, "b", "bytes", true, false},
    {10, "t", "time", false, false},
    {11, "dt", "timestamp", false, false},
    {12, "N", "unsigned int", true, true},
    {13, "N", "unsigned long int", true, true},
    {14, "f", "float IEEE", true, true},
    {15, "v", "varbytes", true, false},
    {16, "l", "lockinfo", true, true},
    {17, "O", "Oracle cursor", true, true},
    {257, "A", "alpha", true, false},
    {258, "N", "numeric", true, true},
    {259, "$", "money", false, false},
    {260, "D", "date", false, false},
    {261, "S", "smallint", true, true},
    {262, "M", "Memo BLOb", false, false},
    {263, "B", "Binary BLOb", false, false},
    {264, "F", "formatted BLOb", false, false},
    {265, "O", "OLE BLOb", false, false},
    {266, "G", "Graphic BLOb", false, false},
    {267, "l", "long integer", true, true},
    {268, "T", "time", false, false},
    {269, "@", "date time", false, false},
    {270, "L", "boolean", false, false},
    {271, "+", "auto increment", true, false},
    {272, "Y", "bytes", true, false},
    {273, "#", "BCD", true, true},
    {513, "Z", "character", true, false},
    {514, "N", "number", true, true},
    {515, "M", "Memo BLOb", false, false},
    {516, "L", "logical", false, false},
    {517, "D", "date", false, false},
    {518, "G", "float", true, true},
    {519, "l", "LOCKINFO", true, true},
    {520, "O", "OLE BLOb", false, false},
    {521, "B", "Binary BLOb", false, false},
    {522, "Y", "bytes", true, true},
    {523, "N", "long integer", false, false},
    {524, "@", "date time", false, false},
    {525, "d", "double", true, true},
    {526, "+", "aut increment", true, true},
};

} // namespace

// Several field types share one code: ftString, ftFixedChar, ftWideString and ftGuid all give 1,
// and ftInteger, ftAutoInc and ftLargeint all give 6.
int LogicalTypeCode(FieldType type)
{
    switch (type) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftWideString:
    case FieldType::ftGuid:
        return 1;
    case FieldType::ftDate:
        return 2;
    case FieldType::ftBoolean:
        return 4;
    case FieldType::ftSmallint:
        return 5;
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
        return 6;
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
        return 7;
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
        return 8;
    case FieldType::ftBytes:
        return 9;
    case FieldType::ftTime:
        return 10;
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
        return 11;
    case FieldType::ftWord:
        return 12;
    case FieldType::ftVarBytes:
        return 15;
    case FieldType::ftCursor:
        return 17;
    // Every blob type, ftMemo and ftGraphic among them, gives 3; any other type not listed, such
    // as ftADT or ftVariant, gives 0.
    default:
        return IsBlobType(type) ? 3 : 0;
    }
}

// A linear search of kCodes. For example, code 5 gives "N" with letters or "integer" without, with
// both flags true; code 99 gives "?" or "not found" with both flags false.
FieldTypeTextInfo FieldTypeText(int code, bool letters)
{
    for (const CodeText &c : kCodes)
        if (c.code == code)
            return {letters ? c.letter : c.name, c.size, c.decimals};
    return {letters ? "?" : "not found", false, false};
}

std::vector<std::vector<std::string>> GetTableFieldList(const Dataset &table, bool physical,
                                                        bool letters)
{
    // The cross-cast succeeds only when the dataset object also derives from PhysicalFieldTypes.
    // When physical is false or the driver lacks it, codes stays null and logical codes are used.
    const auto *codes = physical ? dynamic_cast<const PhysicalFieldTypes *>(&table) : nullptr;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const Field &f = table.FieldAt(i);
        // PhysicalTypeCode is asked by field index from 0, the same index FieldAt takes.
        const int code = codes ? codes->PhysicalTypeCode(i) : LogicalTypeCode(f.DataType());
        const FieldTypeTextInfo info = FieldTypeText(code, letters);
        // For example, a first field NAME of type ftString and size 30, listed by logical letters,
        // gives the row "1", "NAME", "C", "30", "", since decimals do not apply to code 1.
        rows.push_back({std::to_string(f.FieldNo()), f.FieldName(), info.text,
                        info.sizeApplies ? std::to_string(f.Size()) : "",
                        info.decimalsApplies ? std::to_string(f.Precision()) : ""});
    }
    return rows;
}

} // namespace vellum::engine
