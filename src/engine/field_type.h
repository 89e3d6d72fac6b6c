// The field type ordinals that lists and grids show (0 ftUnknown .. 37 ftFMTBcd) and their groups.
#pragma once

#include <cstdint>
#include <string_view>

namespace vellum::engine {

// The numbers are stored in project files and shown in lists: never reorder.
enum class FieldType : std::uint8_t {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFmtMemo = 18,
    ftParadoxOle = 19,
    ftDBaseOle = 20,
    ftTypedBinary = 21,
    ftCursor = 22,
    ftFixedChar = 23,
    ftWideString = 24,
    ftLargeint = 25,
    ftADT = 26,
    ftArray = 27,
    ftReference = 28,
    ftDataSet = 29,
    ftOraBlob = 30,
    ftOraClob = 31,
    ftVariant = 32,
    ftInterface = 33,
    ftIDispatch = 34,
    ftGuid = 35,
    ftTimeStamp = 36,
    ftFMTBcd = 37,
};

inline constexpr int kFieldTypeCount = 38;

inline constexpr int FieldTypeOrdinal(FieldType type)
{
    return static_cast<int>(type);
}

// The identifier of the type ("ftString"); "" for a number outside 0..37.
std::string_view FieldTypeIdentifier(int ordinal);
// The type of an identifier, compared ignoring case; ftUnknown when there is none.
FieldType FieldTypeFromIdentifier(std::string_view identifier);

// Groups that conversions and callers use.
bool IsTextType(FieldType t);     // ftString, ftFixedChar, ftWideString, ftGuid
bool IsIntegerType(FieldType t);  // ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint
bool IsFloatType(FieldType t);    // ftFloat, ftCurrency, ftBCD, ftFMTBcd
bool IsNumericType(FieldType t);  // integer or float types
bool IsDateTimeType(FieldType t); // ftDate, ftTime, ftDateTime, ftTimeStamp
bool IsBlobType(FieldType t);     // ftBlob .. ftTypedBinary, ftOraBlob, ftOraClob
bool IsMemoType(FieldType t);     // ftMemo, ftFmtMemo, ftOraClob

// Bytes of a value of the type in a record buffer (the size of a string field is its declared
// character count + 1; blobs keep a reference of 8 bytes).
int FieldTypeDataSize(FieldType t, int declaredSize);

} // namespace vellum::engine
