// What a scanned code becomes and whether it may reach a table: the scanners put a type prefix
// in front of the digits, which normalising takes off; a code is then checked and split into
// the pieces of the key fields it is located by or written into.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellum::core {

// Removes every NUL, LF and CR, then applies the first type-prefix rule that matches
// (positions from 1; "n from p" is at most n characters from position p):
// "E", "C" 8 from 2; "FF" 8 from 3; "B" 8 from 2; "F28" with the trimmed code exactly 14
// long: "F28" and 4 from 4; "A0" 12 from 3; "A" 12 from 2; "F0" 12 from 3; "F" 13 from 2;
// anything else unchanged.
std::string NormaliseBarCode(std::string_view raw);

// Why a code cannot be used for its key fields.
enum class BarCodeFault {
    None,
    Empty,            // nothing left after normalising
    ControlCharacter, // a character below 32 or DEL
    InvalidText,      // not UTF-8
    NotInCodePage,    // a character the table's code page cannot hold
    TooLong,          // longer than the key fields together
};
// The English text of a fault, for the log ("The code is longer than the key fields.").
const char *BarCodeFaultText(BarCodeFault fault);

// A key field as the code is split for it: its name and declared size in characters.
struct BarCodeKeyField {
    std::string name;
    int size = 0;
};

struct BarCodeSplit {
    BarCodeFault fault = BarCodeFault::None;
    // One piece per key field, in order: the first field takes the first size characters,
    // the next one the following ones; pieces past the end of the code are empty.
    std::vector<std::string> pieces;
    bool Ok() const { return fault == BarCodeFault::None; }
};

// Checks the code (UTF-8 expected) and splits it by the fields' sizes. A single key field
// takes the whole code. The code is refused when it is empty, holds control characters, is
// no UTF-8, has a character that codePage cannot hold (0: no code page to check), or is
// longer than the fields' sizes together (a field of size 0 has no declared size and takes
// the rest of the code).
BarCodeSplit SplitBarCode(std::string_view code, const std::vector<BarCodeKeyField> &fields,
                          int codePage);

// The key field names joined by ";", as a locate takes them.
std::string BarCodeKeyList(const std::vector<BarCodeKeyField> &fields);

// The code as a log line shows it: control characters and invalid bytes as "<0x07>".
std::string BarCodeLogText(std::string_view code);

} // namespace vellum::core
