// Conversion rows and their stored form, run options, Boolean types and key selections.
#include "core/impexp/imp_exp_project.h"

#include "core/error.h"
#include "core/string_helpers.h"
#include "engine/dataset.h"
#include "engine/unicode.h"

#include <cerrno>
#include <cstdlib>

namespace vellum::core {

using engine::FieldType;

namespace {

// Stored in place of a blank line inside a cell.
constexpr const char *kNewLine = "<<vlum_nwln>>";

// Replaces every occurrence of `from` (ASCII, ignoring case when asked) by `to`.
std::string ReplaceAll(std::string text, const std::string &from, const std::string &to,
                       bool ignoreCase)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // The size check keeps the compare within the text. Matched text is skipped after
        // replacing, so a `to` that contains `from` is never scanned again.
        if (text.size() - i >= from.size() &&
            (ignoreCase
                 ? engine::EqualsAsciiNoCase(std::string_view(text).substr(i, from.size()), from)
                 : text.compare(i, from.size(), from) == 0)) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string DecodeCell(const std::string &buffer)
{
    // Newline markers are removed, not turned into line breaks; the breaks come back from the CRLF
    // joins in DecodeConvResult. The tab and space markers match case exactly, while the newline
    // marker ignores case.
    std::string text = ReplaceAll(buffer, kNewLine, "", true);
    text = ReplaceAll(text, "<9>", "\t", false);
    return ReplaceAll(text, "<32>", " ", false);
}

// The lines of a cell; an empty cell is one empty line.
std::vector<std::string> CellLines(const std::string &text)
{
    // Splits at CR, LF or CRLF, and a final break adds no empty last line. For example,
    // "a\r\nb\r\n" gives {"a","b"} and "" gives {""}.
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // A CRLF pair counts as one break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += c;
        }
    }
    if (!line.empty() || lines.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// Trims the text and returns fallback for blank text, trailing text or overflow. For example, " 7"
// gives 7 and "x" gives fallback.
int ToIntOr(const std::string &text, int fallback)
{
    std::string t(Trim(text));
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || errno != 0) {
        return fallback;
    }
    return static_cast<int>(v);
}

double ParseFloatCell(const std::string &text)
{
    std::string t(Trim(text));
    char *end = nullptr;
    // Any strtod form is accepted after trimming; blank or trailing text throws.
    double v = std::strtod(t.c_str(), &end);
    if (t.empty() || *end != '\0') {
        throw Error("'" + text + "' is not a valid floating point value");
    }
    return v;
}

std::int32_t ParseIntCell(const std::string &text)
{
    std::string t(Trim(text));
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(t.c_str(), &end, 10);
    // Parsing as long long lets values outside the 32-bit range be rejected instead of truncated.
    if (t.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) {
        throw Error("'" + text + "' is not a valid integer value");
    }
    return static_cast<std::int32_t>(v);
}

} // namespace

// These header texts name the cell in ReadBoolTypes' error message.
const std::array<const char *, 4> kBoolTypeRows = {"Text", "Integer", "Number", "Date-time"};
const std::array<const char *, 2> kBoolTypeColumns = {"False", "True"};

// The cell order is grid columns 1 to 7, the same order SetCells reads.
std::array<std::string, 7> ConvRow::Cells() const
{
    return {kind, source, destination, destType, valueLetter, assignLetter, charChange};
}

void ConvRow::SetCells(const std::array<std::string, 7> &cells)
{
    kind = cells[0];
    source = cells[1];
    destination = cells[2];
    destType = cells[3];
    valueLetter = cells[4];
    assignLetter = cells[5];
    charChange = cells[6];
}

bool ConvRow::InUse() const
{
    return !IsBlank(kind);
}

// Text-like types give 's', integer types 'i', Boolean 'b', float 'f', currency 'c', date and time
// 'd', and every other type 't'.
char TypeLetter(FieldType type)
{
    switch (type) {
    case FieldType::ftString:
    case FieldType::ftBlob:
    case FieldType::ftMemo:
    case FieldType::ftGraphic:
    case FieldType::ftFmtMemo:
    case FieldType::ftTypedBinary:
    case FieldType::ftFixedChar:
    case FieldType::ftWideString:
        return 's';
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftBCD:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
        return 'i';
    case FieldType::ftBoolean:
        return 'b';
    case FieldType::ftFloat:
        return 'f';
    case FieldType::ftCurrency:
        return 'c';
    case FieldType::ftDate:
    case FieldType::ftTime:
    case FieldType::ftDateTime:
        return 'd';
    default:
        return 't';
    }
}

std::string NormaliseLetter(const std::string &typed)
{
    if (typed.empty()) {
        return "t";
    }
    // Only the last typed character counts: "xF" gives "f" and "Q" gives "t".
    char last = typed.back();
    if (last >= 'A' && last <= 'Z') {
        last = static_cast<char>(last - 'A' + 'a');
    }
    static const std::string kLetters = "bcdfist";
    return kLetters.find(last) != std::string::npos ? std::string(1, last) : "t";
}

// Each cell is written as its lines followed by a "|" line, and a "||" line comes before every row
// but the first. For example, one row whose only cell is kind "0" gives "0" then seven "|" lines.
std::vector<std::string> EncodeConvResult(const std::vector<ConvRow> &rows)
{
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto cells = rows[r].Cells();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c == 0 && r > 0) {
                lines.emplace_back("||");
            }
            if (!cells[c].empty()) {
                for (const std::string &line : CellLines(cells[c])) {
                    // A blank line is stored as the marker; otherwise the decoder's
                    // IsBlank(buffer) test would let the next line replace it.
                    if (IsBlank(line)) {
                        lines.emplace_back(kNewLine);
                        continue;
                    }
                    // Trailing whitespace is dropped, and leading tabs and spaces become <9> and
                    // <32>; for example, "\t a " is stored as "<9><32>a".
                    std::string_view rest = TrimRight(line);
                    std::string encoded;
                    std::size_t i = 0;
                    for (; i < rest.size() && (rest[i] == '\t' || rest[i] == ' '); ++i) {
                        encoded += rest[i] == '\t' ? "<9>" : "<32>";
                    }
                    encoded += rest.substr(i);
                    lines.push_back(std::move(encoded));
                }
            }
            lines.emplace_back("|");
        }
    }
    return lines;
}

std::vector<ConvRow> DecodeConvResult(const std::vector<std::string> &lines)
{
    // Starts with one row, so an empty section decodes to a single blank row.
    std::vector<std::array<std::string, 7>> grid(1);
    std::size_t row = 0;
    std::size_t col = 0;
    std::string buffer;
    auto store = [&] {
        // A buffer for a column past the seventh is dropped, and a blank buffer leaves its cell
        // empty.
        if (!IsBlank(buffer) && col < 7) {
            grid[row][col] = DecodeCell(buffer);
        }
        buffer.clear();
    };
    for (const std::string &line : lines) {
        if (line == "|") {
            store();
            ++col;
        } else if (line == "||") {
            store();
            grid.emplace_back();
            ++row;
            col = 0;
        } else if (IsBlank(buffer)) {
            buffer = line;
        } else {
            buffer += "\r\n" + line;
        }
    }
    std::vector<ConvRow> rows(grid.size());
    for (std::size_t r = 0; r < grid.size(); ++r) {
        rows[r].SetCells(grid[r]);
    }
    return rows;
}

void ImpExpProject::Load()
{
    TStringHolder::Lines lines;
    m_holder->ReadSection("ConvResult", lines);
    Rows = DecodeConvResult(lines);

    const TStringHolder &h = *m_holder;
    // Each option falls back to its default when it is missing or not a whole number.
    Options.mode = ToIntOr(h.ReadString("CompValues", "RGMode", "0"), 0);
    Options.fromRec = ToIntOr(h.ReadString("CompValues", "SEFromRec", "1"), 1);
    Options.selRecCount = ToIntOr(h.ReadString("CompValues", "SESelRecCou", "1"), 1);
    Options.moveData = StrToBool(h.ReadString("CompValues", "ChBoxMoveData", "0"));
    Options.recordInterval = StrToBool(h.ReadString("CompValues", "ChBoxGetRecsInterval", "0"));

    auto readKeys = [&](const char *section, std::vector<int> &keys) {
        TStringHolder::Lines keyLines;
        h.ReadSection(section, keyLines);
        keys.clear();
        for (const std::string &l : keyLines) {
            // Lines that are not whole numbers, or are negative, are dropped.
            int v = ToIntOr(l, -1);
            if (v >= 0) {
                keys.push_back(v);
            }
        }
    };
    readKeys("LBoxSdbFields", SourceKeys);
    readKeys("LBoxDdbFields", DestKeys);

    TStringHolder::Lines boolLines;
    h.ReadSection("BoolTyps", boolLines);
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 2; ++c) {
            // BoolTyps lines go row by row, false then true; when a line is missing, the cell
            // keeps its current text.
            if (2 * r + c < boolLines.size()) {
                BoolTypes[r][c] = boolLines[2 * r + c];
            }
        }
    }
    // Parsing into a throwaway record checks the loaded table. A bad cell throws after everything
    // else has already been loaded.
    TConvValueRec check;
    ReadBoolTypes(check);
}

void ImpExpProject::Save()
{
    // The check runs before any section is cleared, so a bad Boolean cell leaves the holder as it
    // was.
    TConvValueRec check;
    ReadBoolTypes(check);
    TStringHolder &h = *m_holder;
    auto writeSection = [&](const char *section, const std::vector<std::string> &lines) {
        h.ClearSection(section);
        for (const std::string &l : lines) {
            h.Strings().push_back(l);
        }
    };
    writeSection("ConvResult", EncodeConvResult(Rows));
    // CompValues is cleared first, so only these five keys remain.
    h.ClearSection("CompValues");
    h.WriteString("CompValues", "RGMode", std::to_string(Options.mode));
    h.WriteString("CompValues", "SEFromRec", std::to_string(Options.fromRec));
    h.WriteString("CompValues", "SESelRecCou", std::to_string(Options.selRecCount));
    h.WriteString("CompValues", "ChBoxMoveData", Options.moveData ? "1" : "0");
    h.WriteString("CompValues", "ChBoxGetRecsInterval", Options.recordInterval ? "1" : "0");
    auto keyLines = [](const std::vector<int> &keys) {
        std::vector<std::string> lines;
        for (int k : keys) {
            lines.push_back(std::to_string(k));
        }
        return lines;
    };
    writeSection("LBoxSdbFields", keyLines(SourceKeys));
    writeSection("LBoxDdbFields", keyLines(DestKeys));
    std::vector<std::string> boolLines;
    for (const auto &row : BoolTypes) {
        boolLines.push_back(row[0]);
        boolLines.push_back(row[1]);
    }
    writeSection("BoolTyps", boolLines);
    // The holder's write callback, if set, is called once after all sections are written.
    if (h.OnStringsWrite) {
        h.OnStringsWrite(h);
    }
}

void ImpExpProject::ReadBoolTypes(TConvValueRec &rec) const
{
    // Cells are checked in this order: date-time, number, integer, then the text row. The first
    // bad cell throws.
    rec.DateFalse = ParseFloatCell(BoolTypes[3][0]);
    rec.DateTrue = ParseFloatCell(BoolTypes[3][1]);
    rec.NumFalse = ParseFloatCell(BoolTypes[2][0]);
    rec.NumTrue = ParseFloatCell(BoolTypes[2][1]);
    rec.IntFalse = ParseIntCell(BoolTypes[1][0]);
    rec.IntTrue = ParseIntCell(BoolTypes[1][1]);
    for (std::size_t c = 0; c < 2; ++c) {
        if (IsBlank(BoolTypes[0][c])) {
            throw Error("Field '" + std::string(kBoolTypeRows[0]) + " - " + kBoolTypeColumns[c] +
                        "' must have a value");
        }
    }
    rec.StrFalse = BoolTypes[0][0];
    rec.StrTrue = BoolTypes[0][1];
}

int ImpExpProject::AddRow(const std::string &kind, const std::string &source,
                          const std::string &destination, const std::string &destType)
{
    ConvRow row{kind, source, destination, destType, "t", "t", ""};
    // The single blank row left by construction or DeleteRow is reused, not kept ahead of the new
    // row.
    if (Rows.size() == 1 && IsBlank(Rows[0].kind)) {
        Rows[0] = row;
        return 0;
    }
    Rows.push_back(row);
    return static_cast<int>(Rows.size()) - 1;
}

void ImpExpProject::DeleteRow(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= Rows.size()) {
        return;
    }
    Rows.erase(Rows.begin() + index);
    // For example, rows {A, "", ""} with A deleted leave {"", ""}; both are popped, and one blank
    // row is put back.
    while (!Rows.empty() && IsBlank(Rows.back().kind)) {
        Rows.pop_back();
    }
    if (Rows.empty()) {
        Rows.push_back(ConvRow{"", "", "", "", "", "", ""});
    }
}

void ImpExpProject::GetBestConversion(const engine::Dataset &source,
                                      const engine::Dataset &destination)
{
    for (ConvRow &row : Rows) {
        // Only field rows, those of kind "0", get letters here.
        if (row.kind != "0") {
            continue;
        }
        row.valueLetter = std::string(1, TypeLetter(source.FieldByName(row.source).DataType()));
        row.assignLetter =
            std::string(1, TypeLetter(destination.FieldByName(row.destination).DataType()));
    }
}

void ImpExpProject::AssignCharChange(int index, const std::string &table)
{
    if (index >= 0 && static_cast<std::size_t>(index) < Rows.size()) {
        Rows[index].charChange = table;
    }
}

void ImpExpProject::AssignCharChangeToAll(const std::string &table)
{
    for (ConvRow &row : Rows) {
        row.charChange = table;
    }
}

std::vector<std::string> ImpExpProject::DestKeyNames(const engine::Dataset &destination) const
{
    std::vector<std::string> names;
    for (int k : DestKeys) {
        // Indexes outside the destination's field range are skipped.
        if (k >= 0 && k < destination.FieldCount()) {
            names.push_back(destination.FieldAt(k).FieldName());
        }
    }
    return names;
}

} // namespace vellum::core
