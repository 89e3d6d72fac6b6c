// Names, groups and buffer sizes of the field types.
#include "engine/field_type.h"

#include "engine/unicode.h"

#include <array>

namespace vellum::engine {

namespace {

// Indexed by ordinal, so the order must match FieldType exactly: one entry per enum value, from
// ftUnknown at 0 to ftFMTBcd at 37.
constexpr std::array<std::string_view, kFieldTypeCount> kIdentifiers = {
    "ftUnknown",    "ftString",     "ftSmallint", "ftInteger",     "ftWord",      "ftBoolean",
    "ftFloat",      "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",      "ftDateTime",
    "ftBytes",      "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",      "ftGraphic",
    "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",    "ftFixedChar",
    "ftWideString", "ftLargeint",   "ftADT",      "ftArray",       "ftReference", "ftDataSet",
    "ftOraBlob",    "ftOraClob",    "ftVariant",  "ftInterface",   "ftIDispatch", "ftGuid",
    "ftTimeStamp",  "ftFMTBcd",
};

} // namespace

std::string_view FieldTypeIdentifier(int ordinal)
{
    // Guards the array index: a negative or too large ordinal gives an empty view instead of
    // reading out of range.
    if (ordinal < 0 || ordinal >= kFieldTypeCount)
        return {};
    return kIdentifiers[static_cast<std::size_t>(ordinal)];
}

FieldType FieldTypeFromIdentifier(std::string_view identifier)
{
    // Compares each identifier with the argument, ignoring case, so "ftstring" gives ftString.
    // Because the first entry is ftUnknown, an unmatched name and "ftUnknown" give the same
    // result.
    for (int i = 0; i < kFieldTypeCount; ++i)
        if (EqualsAsciiNoCase(kIdentifiers[static_cast<std::size_t>(i)], identifier))
            return static_cast<FieldType>(i);
    return FieldType::ftUnknown;
}

bool IsTextType(FieldType t)
{
    return t == FieldType::ftString || t == FieldType::ftFixedChar ||
           t == FieldType::ftWideString || t == FieldType::ftGuid;
}

bool IsIntegerType(FieldType t)
{
    return t == FieldType::ftSmallint || t == FieldType::ftInteger || t == FieldType::ftWord ||
           t == FieldType::ftAutoInc || t == FieldType::ftLargeint;
}

bool IsFloatType(FieldType t)
{
    return t == FieldType::ftFloat || t == FieldType::ftCurrency || t == FieldType::ftBCD ||
           t == FieldType::ftFMTBcd;
}

bool IsNumericType(FieldType t)
{
    return IsIntegerType(t) || IsFloatType(t);
}

bool IsDateTimeType(FieldType t)
{
    return t == FieldType::ftDate || t == FieldType::ftTime || t == FieldType::ftDateTime ||
           t == FieldType::ftTimeStamp;
}

bool IsBlobType(FieldType t)
{
    // Relies on the enum order: ordinals 15 to 21 are ftBlob, ftMemo, ftGraphic, ftFmtMemo,
    // ftParadoxOle, ftDBaseOle and ftTypedBinary. ftCursor (22) falls outside this range, and the
    // two Ora types are added by name.
    const int n = static_cast<int>(t);
    return (n >= static_cast<int>(FieldType::ftBlob) &&
            n <= static_cast<int>(FieldType::ftTypedBinary)) ||
           t == FieldType::ftOraBlob || t == FieldType::ftOraClob;
}

bool IsMemoType(FieldType t)
{
    return t == FieldType::ftMemo || t == FieldType::ftFmtMemo || t == FieldType::ftOraClob;
}

int FieldTypeDataSize(FieldType t, int declaredSize)
{
    // Text types reserve one extra character, so a string of declared size 20 takes 21 bytes, and
    // a wide string of size 20 takes (20 + 1) * 2 = 42.
    switch (t) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftGuid:
        return declaredSize + 1;
    case FieldType::ftWideString:
        return (declaredSize + 1) * 2;
    case FieldType::ftSmallint:
    case FieldType::ftWord:
    case FieldType::ftBoolean:
        return 2;
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
    case FieldType::ftDate:
    case FieldType::ftTime:
        return 4;
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
    case FieldType::ftDateTime:
    case FieldType::ftLargeint:
        return 8;
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
        return 34;
    case FieldType::ftTimeStamp:
        return 16;
    case FieldType::ftBytes:
        // Fixed bytes take exactly the declared size; varbytes take two bytes more, so size 10
        // gives 12.
        return declaredSize;
    case FieldType::ftVarBytes:
        return declaredSize + 2;
    default:
        // Blobs hold an 8-byte reference in the buffer; any other type not listed, such as
        // ftCursor or ftVariant, takes no bytes.
        return IsBlobType(t) ? 8 : 0;
    }
}

} // namespace vellum::engine
