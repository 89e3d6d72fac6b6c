// The import/export project as a document: conversion rows, run options, Boolean types and
// key field selections, read from and written to the project holder.
#pragma once

#include "core/string_holder.h"
#include "engine/field_type.h"
#include "engine/value.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vellum::engine {
class Dataset;
}

namespace vellum::core {

// One conversion row: how one destination field is filled.
struct ConvRow {
    std::string kind;        // "0" field, "1" value, "2" macro, "3" plug-in function, "4" Pascal
    std::string source;      // field name, value text, script, or plug-in lines
    std::string destination; // destination field name
    std::string destType;    // the destination field's type name
    std::string valueLetter = "t";
    std::string assignLetter = "t";
    std::string charChange; // character change table name, or empty

    std::array<std::string, 7> Cells() const;
    void SetCells(const std::array<std::string, 7> &cells);
    bool InUse() const;
};

// The letter of a field type for the "best" conversion.
char TypeLetter(engine::FieldType type);
// What an edit of columns 5 and 6 stores: lower-cased, empty -> "t", the last character when
// it is one of b c d f i s t, otherwise "t".
std::string NormaliseLetter(const std::string &typed);

// The stored form of the conversion rows (section ConvResult), one holder line per entry.
std::vector<std::string> EncodeConvResult(const std::vector<ConvRow> &rows);
std::vector<ConvRow> DecodeConvResult(const std::vector<std::string> &lines);

// The run options (section CompValues).
struct CompValues {
    int mode = 0; // 0 append, 1 append and edit, 2 edit, 3 delete
    int fromRec = 1;
    int selRecCount = 1;
    bool moveData = false;
    bool recordInterval = false;
};

// The value of the row being converted and the parsed Boolean types.
struct TConvValueRec {
    std::uint8_t Kind = 255; // 0 Boolean, 1 currency, 2 date-time, 3 float, 4 integer, 5 text
    bool BoolValue = false;
    engine::Currency CurrValue{};
    double DateValue = 0;
    double FloatValue = 0;
    std::int32_t IntValue = 0;
    std::string StrValue;
    double DateFalse = 0, DateTrue = 1;
    double NumFalse = 0, NumTrue = 1;
    std::int32_t IntFalse = 0, IntTrue = 1;
    std::string StrFalse = "0", StrTrue = "1";
};

// Header texts of the Boolean type table: rows 1 to 4 and the false and true columns.
extern const std::array<const char *, 4> kBoolTypeRows;
extern const std::array<const char *, 2> kBoolTypeColumns;

class ImpExpProject {
public:
    explicit ImpExpProject(TStringHolder &holder) : m_holder(&holder) {}

    std::vector<ConvRow> Rows{ConvRow{"", "", "", "", "", "", ""}};
    CompValues Options;
    // The Boolean table cells as typed: rows text, integer, number, date-time; false, true.
    std::array<std::array<std::string, 2>, 4> BoolTypes{
        {{"0", "1"}, {"0", "1"}, {"0", "1"}, {"0", "1"}}};
    std::vector<int> SourceKeys; // selected indexes of the source field list
    std::vector<int> DestKeys;   // selected indexes of the destination field list

    // Reads ConvResult, CompValues, BoolTyps (then ReadBoolTypes) and the key selections.
    void Load();
    // ReadBoolTypes first (an error abandons the save), then the sections.
    void Save();

    // Parses the Boolean types into the value record; throws core::Error for a blank text
    // cell or a cell that is not a number.
    void ReadBoolTypes(TConvValueRec &rec) const;

    // Adds a row; reuses the only row when its kind is blank. Returns its index.
    int AddRow(const std::string &kind, const std::string &source, const std::string &destination,
               const std::string &destType);
    // Removes a row; trailing rows without a kind are dropped, one row always stays.
    void DeleteRow(int index);
    // Columns 5 and 6 of every kind 0 row from the type letters of the two fields; throws
    // the engine's field-not-found error (rows before it stay updated).
    void GetBestConversion(const engine::Dataset &source, const engine::Dataset &destination);
    // The table name into column 7 of one row or of every row ("" removes it).
    void AssignCharChange(int index, const std::string &table);
    void AssignCharChangeToAll(const std::string &table);

    // Destination field names of the selected destination keys, in list order.
    std::vector<std::string> DestKeyNames(const engine::Dataset &destination) const;

    TStringHolder &Holder() const { return *m_holder; }

private:
    TStringHolder *m_holder;
};

} // namespace vellum::core
