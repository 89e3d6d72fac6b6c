// Field descriptions of a table as the database info and the SDF creator list them: number,
// name, type code (logical codes 0..17, or a driver's physical codes such as dBASE 257.. and
// FoxPro 513..), size and decimals, and the texts of the type codes.
#pragma once

#include "engine/dataset.h"
#include "engine/field_type.h"

#include <string>
#include <vector>

namespace vellum::engine {

// Implemented by drivers of table files that know their fields' physical type codes.
class PhysicalFieldTypes {
public:
    virtual ~PhysicalFieldTypes() = default;
    virtual int PhysicalTypeCode(int fieldIndex) const = 0;
};

// The logical type code (0 unknown, 1 string, 2 date, 3 BLOb, 4 boolean, 5 integer, 6 long
// integer, 7 float, 8 BCD, 9 bytes, 10 time, 11 timestamp, 12 unsigned int, 15 varbytes) of a
// field type.
int LogicalTypeCode(FieldType type);

struct FieldTypeTextInfo {
    std::string text; // the letter or the name of the code
    bool sizeApplies = false;
    bool decimalsApplies = false;
};
// The letter (letters = true) or name of a logical or physical type code; other codes give
// "?" or "not found" with neither flag.
FieldTypeTextInfo FieldTypeText(int code, bool letters);

// Per field, in order: field number (from 1), name, type text, size (empty when it does not
// apply) and decimals (likewise). Physical codes are used when asked for and the dataset's
// driver has them; otherwise logical codes. The dataset must be open.
std::vector<std::vector<std::string>> GetTableFieldList(const Dataset &table, bool physical,
                                                        bool letters);

} // namespace vellum::engine
