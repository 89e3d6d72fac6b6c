// The header and field descriptors of dBASE III/IV/7 and FoxPro/Visual FoxPro table files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

// The family of a table file, from its version byte; it decides the descriptor layout, the
// memo file form and how some field types are stored.
enum class DbfFlavor : std::uint8_t {
    DBase3,       // 0x03, 0x83
    DBase4,       // 0x8B, 0xCB, 0x43, 0x63
    DBase7,       // 0x04, 0x8C: 48-byte descriptors, language driver name
    FoxPro,       // 0xF5, 0xFB (FoxPro 2 / FoxBase)
    VisualFoxPro, // 0x30, 0x31, 0x32: binary fields, null flags, 263-byte backlink
};

// Visual FoxPro field flags (descriptor byte 18).
inline constexpr std::uint8_t kDbfFieldSystem = 0x01;
inline constexpr std::uint8_t kDbfFieldNullable = 0x02;
inline constexpr std::uint8_t kDbfFieldBinary = 0x04;
inline constexpr std::uint8_t kDbfFieldAutoInc = 0x08;

// Header byte 28: a production index (.mdx) or structural index (.cdx) is attached; Visual
// FoxPro also keeps "has memo" (0x02) and "is a database container" (0x04) there.
inline constexpr int kDbfTableFlagsOffset = 28;
inline constexpr std::uint8_t kDbfProductionIndex = 0x01;

struct DbfFieldDescriptor {
    std::string name; // as stored (code page bytes; names are ASCII in practice)
    char type = 'C';
    int length = 0;
    int decimals = 0;
    int offset = 0; // from the start of the record (the deleted flag is byte 0)
    std::uint8_t flags = 0;
    int nullBit = -1;      // bit in _NullFlags that marks the value null, -1 when none
    int varLengthBit = -1; // V/Q: bit set when the length is kept in the last byte
    std::uint32_t autoIncNext = 0;
    std::uint8_t autoIncStep = 0;
    bool indexed = false; // dBASE 7 / IV: the field has a production index tag

    bool IsSystem() const { return (flags & kDbfFieldSystem) != 0; }
    bool IsNullable() const { return (flags & kDbfFieldNullable) != 0; }
    bool IsBinary() const { return (flags & kDbfFieldBinary) != 0; }
};

struct DbfHeader {
    std::uint8_t version = 0x03;
    DbfFlavor flavor = DbfFlavor::DBase3;
    int year = 1900, month = 1, day = 1; // date of last update
    std::uint32_t recordCount = 0;
    int headerLength = 0;
    int recordLength = 1;
    std::uint8_t tableFlags = 0;
    std::uint8_t languageDriver = 0;
    std::string languageDriverName;         // dBASE 7 only
    std::vector<DbfFieldDescriptor> fields; // every descriptor, _NullFlags included
    int nullFlagsField = -1;                // index of _NullFlags in fields, -1 when none
    std::vector<std::string> warnings;      // lenient readings of a damaged header

    bool HasMemoFile() const;
    bool HasUnknownTypes() const; // fields whose type byte no known format uses
    bool HasProductionIndex() const { return (tableFlags & kDbfProductionIndex) != 0; }
    bool IsFoxPro() const
    {
        return flavor == DbfFlavor::FoxPro || flavor == DbfFlavor::VisualFoxPro;
    }
};

DbfFlavor DbfFlavorOfVersion(std::uint8_t version);
// Whether a descriptor's type byte is one of the types of these formats; fields of other
// types are read as their raw bytes and keep the table from being written.
bool DbfIsKnownType(char type);
// FoxPro character fields longer than 255 bytes keep the length's high byte in the
// descriptor's decimal-count byte (their length is 16 bits, they have no decimals). FoxPro
// tables without memos carry dBASE III's version byte; there the record length tells.
bool DbfLengthHighInDecimals(char type, DbfFlavor flavor);
inline constexpr int kDbfMaxFoxProCharLength = 65500;
std::string_view DbfFlavorName(DbfFlavor flavor); // "dBASE III", ...
// The version byte a new table of the flavor gets, with or without a memo file.
std::uint8_t DbfVersionFor(DbfFlavor flavor, bool withMemo);

// Parses the header from the first bytes of the file; throws engine::Error naming fileName
// when it cannot be a table of these formats. Recoverable damage (a missing field terminator,
// field lengths that overrun the record) is read leniently and noted in warnings.
DbfHeader ParseDbfHeader(std::string_view bytes, const std::string &fileName);

// The header bytes (descriptors, terminator and, for Visual FoxPro, the backlink); the
// header length is computed and stored in header.headerLength, field offsets and the
// record length are laid out from the descriptors.
std::string SerializeDbfHeader(DbfHeader &header);

// Writes the fixed part that changes on append and update: date and record count.
void PutDbfHeaderCount(std::string &first12Bytes, const DbfHeader &header);

// The physical type code of a field as the field lists show it (513 character .. 526
// automatic number), the codes of the xBASE family.
int DbfPhysicalTypeCode(const DbfFieldDescriptor &field, DbfFlavor flavor);

// Code page of a language driver byte (0 when the byte is 0 or unknown), and the byte that
// names a code page in new tables (0 when there is none).
int DbfCodePageOfLanguageDriver(std::uint8_t id);
std::uint8_t DbfLanguageDriverOfCodePage(int codePage);
// dBASE 7 keeps a language driver name ("DBWINUS0", "DB866RU0", ...); 0 when unknown.
int DbfCodePageOfLanguageDriverName(std::string_view name);

} // namespace vellum::engine
