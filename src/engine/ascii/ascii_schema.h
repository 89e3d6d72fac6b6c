// The schema of an ASCII table: the .sch file beside its .txt data file, with the file type
// (fixed or varying), delimiter, separator, character set and field lines.
#pragma once

#include "engine/field.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

enum class AsciiFieldType { Char, Float, Number, Bool, Date, Time, TimeStamp, Short, Long };

struct AsciiFieldSpec {
    std::string name;
    AsciiFieldType type = AsciiFieldType::Char;
    int width = 0;    // characters
    int decimals = 0; // FLOAT: digits after the point
    int offset = 0;   // FIXED: the first character of the field in the record, from 0
};

// Limits that keep a damaged schema from asking for absurd records.
inline constexpr int kAsciiMaxFieldWidth = 65535;
inline constexpr int kAsciiMaxRecordWidth = 1 << 20;
inline constexpr int kAsciiMaxFields = 4096;

struct AsciiSchema {
    std::string tableName; // the section name
    bool fixed = false;    // FILETYPE = FIXED; otherwise VARYING
    char delimiter = '"';  // the quote around CHAR values of varying files; '\0': none
    char separator = ',';
    std::string charset; // as written; empty when the schema names none
    int codePage = 0;    // of the charset; 0 (automatic) when none is named
    std::vector<AsciiFieldSpec> fields;

    // Fixed files: the characters of a record (the end of the field that ends last).
    int RecordWidth() const;
};

// Reads the text of a schema file. The section whose name is the table's (tableName, ignoring
// case) is used, else the first section with field lines. Keys and type names are read
// ignoring case and blanks around them. Throws engine::Error (kErrBadFile) naming the file
// for a schema that cannot describe a table: no field lines, missing or repeated field
// numbers, unknown types or file types, bad numbers, fixed fields that overlap or run past
// the largest record width, an unknown CHARSET.
AsciiSchema ParseAsciiSchema(std::string_view text, const std::string &file,
                             std::string_view tableName = {});
// Reads the schema file (the table name is the file's base name).
AsciiSchema LoadAsciiSchema(const std::string &schemaPath);
// The text of a schema file for the schema (field names in the schema's code page).
std::string FormatAsciiSchema(const AsciiSchema &schema);

// The schema file beside a data file: the same base name with ".sch" or ".SCH" (or any case
// of it); "" when there is none.
std::string AsciiSchemaPathFor(const std::string &dataPath);
// The schema path that a new table of the data file gets (base name + ".sch").
std::string NewAsciiSchemaPath(const std::string &dataPath);

std::string_view AsciiFieldTypeName(AsciiFieldType type); // "CHAR", ...
std::optional<AsciiFieldType> AsciiFieldTypeFromName(std::string_view name);
// The dataset field of a schema field.
FieldDef AsciiFieldDef(const AsciiFieldSpec &fieldSpec);
// The schema field that holds values of a dataset field (memo and blob fields have none:
// engine::Error kErrNotSupported).
AsciiFieldSpec AsciiFieldSpecOf(const FieldDef &def);

} // namespace vellum::engine
