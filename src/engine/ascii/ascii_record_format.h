// The text form of ASCII table records: a line cut into fields by the schema (fixed offsets
// or separators and delimiters) and the values of each field type in text.
#pragma once

#include "engine/ascii/ascii_schema.h"
#include "engine/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

// Values are written as: CHAR as it stands (varying files put it between delimiters, a
// delimiter inside doubled), FLOAT with its decimals (the shortest exact form without), whole
// numbers plainly, BOOL as T or F, DATE as MM/DD/YYYY (MM/DD/YY in fixed fields narrower than
// 10), TIME as HH:MM:SS, TIMESTAMP as the two joined by a blank. Reading also takes ISO dates
// (YYYY-MM-DD), DD.MM.YYYY, two-digit years (00-49: 20xx), AM/PM times, TRUE/FALSE/Y/N/1/0
// and a decimal comma.
class AsciiRecordFormat {
public:
    explicit AsciiRecordFormat(AsciiSchema schema);

    const AsciiSchema &Schema() const { return m_schema; }

    struct Failure {
        int field = -1;
        std::string text;
    };
    // Fills one value per field from a line (a field that is empty or missing is null); false
    // with the field and its text when a value cannot be read as its type.
    bool Decode(std::string_view line, std::vector<Value> &values, std::string &scratch,
                Failure &failure) const;
    // The line of a record (UTF-8, without line end). Throws engine::Error (kErrConversion)
    // naming the field when a value does not fit it or cannot be written in this file.
    void Encode(const std::vector<Value> &values, std::string &line) const;

private:
    bool ReadValue(const AsciiFieldSpec &f, std::string_view text, Value &out) const;
    std::string WriteValue(const AsciiFieldSpec &f, const Value &v) const;

    AsciiSchema m_schema;
    std::vector<int> m_byOffset; // fixed files: field indexes in offset order
};

} // namespace vellum::engine
