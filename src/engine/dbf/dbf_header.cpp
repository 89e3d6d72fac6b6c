// Reads and writes the header of dBASE and FoxPro tables: version byte, counts, descriptors.
#include "engine/dbf/dbf_header.h"

#include "engine/dbf/dbf_bytes.h"
#include "engine/error.h"

#include <algorithm>
#include <cstring>

namespace vellum::engine {

namespace {

constexpr int kFixedHeader = 32;
constexpr int kDBase7Extra = 36; // language driver name (32) and 4 reserved bytes
// Visual FoxPro headers reserve this many bytes after the descriptor terminator.
// SerializeDbfHeader adds them to the header length and leaves them zero.
constexpr int kBacklinkLength = 263;

// Every damage report goes through here, so the message names the file. The unsupported dBASE II
// case throws its own kErrNotSupported error instead, so callers can tell the two apart.
[[noreturn]] void Fail(const std::string &fileName, const std::string &what)
{
    throw Error(kErrBadFile, "Table \"" + fileName + "\" is damaged: " + what);
}

// Takes the bytes up to the first NUL, or all of them when there is none (find gives npos and
// substr clamps), then strips trailing spaces. For example, "CITY  " followed by NULs becomes
// "CITY".
std::string CutAtNul(std::string_view bytes)
{
    const auto end = bytes.find('\0');
    std::string s(bytes.substr(0, end));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

struct LanguageDriver {
    std::uint8_t id;
    int codePage;
};

// The first entry of a code page is the one new tables get.
constexpr LanguageDriver kLanguageDrivers[] = {
    {0x01, 437},   {0x02, 850},   {0x03, 1252},  {0x64, 852},  {0x65, 866},  {0x66, 865},
    {0x67, 861},   {0x6A, 737},   {0x6B, 857},   {0x24, 860},  {0x1C, 863},  {0xC8, 1250},
    {0xC9, 1251},  {0xCA, 1254},  {0xCB, 1253},  {0xCC, 1257}, {0x7B, 932},  {0x7A, 936},
    {0x79, 949},   {0x78, 950},   {0x7C, 874},   {0x7D, 1255}, {0x7E, 1256}, {0x04, 10000},
    {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0x08, 865},  {0x09, 437},  {0x0A, 850},
    {0x0B, 437},   {0x0D, 437},   {0x0E, 850},   {0x0F, 437},  {0x10, 850},  {0x11, 437},
    {0x12, 850},   {0x13, 932},   {0x14, 850},   {0x15, 437},  {0x16, 850},  {0x17, 865},
    {0x18, 437},   {0x19, 437},   {0x1A, 850},   {0x1B, 437},  {0x1D, 850},  {0x1F, 852},
    {0x22, 852},   {0x23, 852},   {0x25, 850},   {0x26, 866},  {0x37, 850},  {0x40, 852},
    {0x4D, 936},   {0x4E, 949},   {0x4F, 950},   {0x50, 874},  {0x57, 1252}, {0x58, 1252},
    {0x59, 1252},  {0x6C, 863},   {0x86, 737},   {0x87, 852},  {0x88, 857},
};

} // namespace

// strchr also matches the string's terminating NUL when type is 0, so the explicit type != 0 test
// is what keeps a zero type byte from counting as known.
bool DbfIsKnownType(char type)
{
    return std::strchr("CNFLDMGBPIYTO@+0VQW", type) != nullptr && type != 0;
}

bool DbfHeader::HasUnknownTypes() const
{
    for (const DbfFieldDescriptor &f : fields)
        if (!DbfIsKnownType(f.type))
            return true;
    return false;
}

// M, G, P and W always need a memo file. B needs one only outside Visual FoxPro, where B is typed
// like O and Y (525) rather than as a memo.
bool DbfHeader::HasMemoFile() const
{
    for (const DbfFieldDescriptor &f : fields) {
        switch (f.type) {
        case 'M':
        case 'G':
        case 'P':
        case 'W':
            return true;
        case 'B':
            if (flavor != DbfFlavor::VisualFoxPro)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// Only character fields of the FoxPro flavors qualify. Version 0x03 tables parse as DBase3, so
// this is false for them, and ParseDbfHeader handles that case with its own record-length check.
bool DbfLengthHighInDecimals(char type, DbfFlavor flavor)
{
    return type == 'C' && (flavor == DbfFlavor::FoxPro || flavor == DbfFlavor::VisualFoxPro);
}

// Every unlisted byte, including 0x03 and 0x83, falls to DBase3. Only bytes that ParseDbfHeader
// has already accepted reach here from parsing.
DbfFlavor DbfFlavorOfVersion(std::uint8_t version)
{
    switch (version) {
    case 0x04:
    case 0x8C:
        return DbfFlavor::DBase7;
    case 0x8B:
    case 0xCB:
    case 0x43:
    case 0x63:
        return DbfFlavor::DBase4;
    case 0xF5:
    case 0xFB:
        return DbfFlavor::FoxPro;
    case 0x30:
    case 0x31:
    case 0x32:
        return DbfFlavor::VisualFoxPro;
    default:
        return DbfFlavor::DBase3;
    }
}

std::string_view DbfFlavorName(DbfFlavor flavor)
{
    switch (flavor) {
    case DbfFlavor::DBase3:
        return "dBASE III";
    case DbfFlavor::DBase4:
        return "dBASE IV";
    case DbfFlavor::DBase7:
        return "dBASE 7";
    case DbfFlavor::FoxPro:
        return "FoxPro";
    case DbfFlavor::VisualFoxPro:
        return "Visual FoxPro";
    }
    return "dBASE";
}

// Without a memo, dBASE III, dBASE IV and FoxPro all get 0x03, so such tables read back as DBase3.
// Visual FoxPro gets 0x30 whether or not it has memos.
std::uint8_t DbfVersionFor(DbfFlavor flavor, bool withMemo)
{
    switch (flavor) {
    case DbfFlavor::DBase3:
        return withMemo ? 0x83 : 0x03;
    case DbfFlavor::DBase4:
        return withMemo ? 0x8B : 0x03;
    case DbfFlavor::DBase7:
        return withMemo ? 0x8C : 0x04;
    case DbfFlavor::FoxPro:
        return withMemo ? 0xF5 : 0x03;
    case DbfFlavor::VisualFoxPro:
        return 0x30;
    }
    return 0x03;
}

// The steps run in this order: check the version, read the fixed fields, walk the descriptors,
// re-lay FoxPro long character fields under version 0x03, reconcile the record length with the
// field layout, then assign null and variable-length bits. The later steps rely on the offsets
// laid out by the earlier ones.
DbfHeader ParseDbfHeader(std::string_view bytes, const std::string &fileName)
{
    if (bytes.size() < static_cast<std::size_t>(kFixedHeader))
        Fail(fileName, "the file is shorter than a table header");
    DbfHeader h;
    h.version = static_cast<std::uint8_t>(bytes[0]);
    switch (h.version) {
    case 0x03:
    case 0x83:
    case 0x04:
    case 0x8C:
    case 0x8B:
    case 0xCB:
    case 0x43:
    case 0x63:
    case 0xF5:
    case 0xFB:
    case 0x30:
    case 0x31:
    case 0x32:
        break;
    case 0x02:
        throw Error(kErrNotSupported,
                    "Table \"" + fileName + "\" is a dBASE II table, which is not supported");
    default:
        Fail(fileName,
             "unknown version byte 0x" + HexByte(h.version) + " (not a dBASE or FoxPro table)");
    }
    h.flavor = DbfFlavorOfVersion(h.version);
    // The year byte is an offset from 1900, so it covers years 1900 to 2155.
    h.year = 1900 + static_cast<std::uint8_t>(bytes[1]);
    h.month = static_cast<std::uint8_t>(bytes[2]);
    h.day = static_cast<std::uint8_t>(bytes[3]);
    h.recordCount = GetLE32(bytes, 4);
    h.headerLength = GetLE16(bytes, 8);
    h.recordLength = GetLE16(bytes, 10);
    h.tableFlags = static_cast<std::uint8_t>(bytes[kDbfTableFlagsOffset]);
    h.languageDriver = static_cast<std::uint8_t>(bytes[29]);

    // dBASE 7 descriptors are 48 bytes and start after the 32 + 36 = 68 byte prefix. All other
    // flavors use 32-byte descriptors right after the 32-byte fixed part.
    const bool level7 = h.flavor == DbfFlavor::DBase7;
    const int first = level7 ? kFixedHeader + kDBase7Extra : kFixedHeader;
    const int stride = level7 ? 48 : 32;
    // The header must have room for at least the terminator byte after the prefix.
    if (h.headerLength < first + 1)
        Fail(fileName, "the header length " + std::to_string(h.headerLength) + " is too small");
    if (static_cast<std::size_t>(h.headerLength) > bytes.size())
        Fail(fileName, "the header (" + std::to_string(h.headerLength) +
                           " bytes) is longer than the file (" + std::to_string(bytes.size()) +
                           " bytes)");
    if (level7)
        h.languageDriverName = CutAtNul(bytes.substr(kFixedHeader, 32));

    int pos = first;
    // Offsets start at 1 because byte 0 of every record is the deleted flag.
    int offset = 1;
    bool terminated = false;
    // The walk stops at a 0x0D terminator, at a 0x00 byte (which ends the list but is reported as
    // unterminated), at the header's end, or at a descriptor that would not fit in it.
    while (pos < h.headerLength) {
        const auto lead = static_cast<std::uint8_t>(bytes[pos]);
        if (lead == 0x0D || lead == 0x00) {
            terminated = lead == 0x0D;
            break;
        }
        if (pos + stride > h.headerLength)
            break;
        DbfFieldDescriptor f;
        const std::string_view d =
            bytes.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(stride));
        if (level7) {
            f.name = CutAtNul(d.substr(0, 32));
            f.type = d[32];
            f.length = static_cast<std::uint8_t>(d[33]);
            f.decimals = static_cast<std::uint8_t>(d[34]);
            f.indexed = d[37] != 0;
            f.autoIncNext = GetLE32(d, 40);
        } else {
            f.name = CutAtNul(d.substr(0, 11));
            f.type = d[11];
            f.length = static_cast<std::uint8_t>(d[16]);
            f.decimals = static_cast<std::uint8_t>(d[17]);
            // For example, a length byte of 44 with a decimals byte of 1 gives a length of 44 +
            // 256 = 300 and no decimals.
            if (DbfLengthHighInDecimals(f.type, h.flavor)) {
                f.length += f.decimals * 256;
                f.decimals = 0;
            }
            if (h.flavor == DbfFlavor::VisualFoxPro) {
                f.flags = static_cast<std::uint8_t>(d[18]);
                f.autoIncNext = GetLE32(d, 19);
                f.autoIncStep = static_cast<std::uint8_t>(d[23]);
            }
            // In 32-byte descriptors, the indexed byte is honoured only for dBASE IV.
            f.indexed = d[31] != 0 && h.flavor == DbfFlavor::DBase4;
        }
        if (!DbfIsKnownType(f.type))
            h.warnings.push_back("field \"" + f.name + "\" has the unknown type 0x" +
                                 HexByte(static_cast<std::uint8_t>(f.type)) +
                                 "; it shows its bytes and the table can only be read");
        f.offset = offset;
        offset += f.length;
        // The null flags field is found by type '0' or by a system field named _NullFlags. When
        // several match, the last one wins.
        if (f.type == '0' || (f.IsSystem() && f.name == "_NullFlags"))
            h.nullFlagsField = static_cast<int>(h.fields.size());
        h.fields.push_back(std::move(f));
        pos += stride;
    }
    // Version 0x03 is also FoxPro's for tables without memos: there a long character field
    // keeps the length's high byte in the decimal count, which the record length confirms.
    if (h.version == 0x03) {
        // Example: a single C field with length byte 44 and decimals 1 lays out to offset 45, but
        // wide = 1 + 44 + 256 = 301. If the header's record length is 301, every C field is
        // re-laid with decimals folded into its length. A header whose raw layout already matches
        // keeps its decimals.
        int wide = 1;
        bool highBytes = false;
        for (const DbfFieldDescriptor &f : h.fields) {
            const bool high = f.type == 'C' && f.decimals > 0;
            highBytes = highBytes || high;
            wide += f.length + (high ? f.decimals * 256 : 0);
        }
        if (highBytes && wide == h.recordLength && offset != h.recordLength) {
            offset = 1;
            for (DbfFieldDescriptor &f : h.fields) {
                if (f.type == 'C') {
                    f.length += f.decimals * 256;
                    f.decimals = 0;
                }
                f.offset = offset;
                offset += f.length;
            }
        }
    }
    // A table without fields is empty when it has no records either (some programs write
    // such files); records without fields cannot be told from damage.
    if (h.fields.empty() && h.recordCount > 0)
        Fail(fileName, "no field descriptors");
    if (h.fields.empty())
        h.recordLength = std::max(h.recordLength, 1);
    if (h.recordLength < 1)
        Fail(fileName, "the record length is 0");
    if (offset > h.recordLength) {
        // A header whose record length is shorter than its fields: when the file's size fits
        // the fields' length, that length is the true one; otherwise the fields are cut.
        const std::uint64_t room = bytes.size() - static_cast<std::uint64_t>(h.headerLength);
        // The file's bytes after the header, compared with what the fields' own record length
        // would need for recordCount records.
        const std::uint64_t span = static_cast<std::uint64_t>(offset) * h.recordCount;
        // The file may also hold one trailing byte after the records. Example: a 129-byte header,
        // 10 records and fields laying out to 50 give span 500; a file of 629 or 630 bytes makes
        // 50 the record length.
        if (offset <= 65535 && h.recordCount > 0 && (room == span || room == span + 1)) {
            h.warnings.push_back("the header's record length " + std::to_string(h.recordLength) +
                                 " is shorter than its fields; " + std::to_string(offset) +
                                 ", which the file's size confirms, is used");
            h.recordLength = offset;
        } else {
            // Otherwise each field overrunning the record is shortened to what fits. A field that
            // starts at or past the end gets length 0 and its offset clamped to the record length.
            for (DbfFieldDescriptor &f : h.fields) {
                if (f.offset + f.length <= h.recordLength)
                    continue;
                const int cut = std::max(0, h.recordLength - f.offset);
                h.warnings.push_back("field \"" + f.name + "\" runs past the record length; " +
                                     std::to_string(cut) + " of its " + std::to_string(f.length) +
                                     " bytes are read");
                f.length = cut;
                f.offset = std::min(f.offset, h.recordLength);
            }
        }
    }
    if (!terminated)
        h.warnings.push_back("the field descriptors have no terminator");

    if (h.nullFlagsField >= 0) {
        // Bits are handed out in field order, skipping the flags field itself. Within a field, the
        // variable-length bit comes before the null bit. Example: a nullable V then a nullable C
        // take bits 0 and 1, then 2, which fits in one flag byte.
        int bit = 0;
        for (DbfFieldDescriptor &f : h.fields) {
            if (f.type == '0')
                continue;
            if (f.type == 'V' || f.type == 'Q')
                f.varLengthBit = bit++;
            if (f.IsNullable())
                f.nullBit = bit++;
        }
        const int flagBytes = h.fields[static_cast<std::size_t>(h.nullFlagsField)].length;
        if (bit > flagBytes * 8)
            Fail(fileName, "the null flags field is too short for its nullable fields");
    }
    return h;
}

std::string SerializeDbfHeader(DbfHeader &h)
{
    // The flavor, header length, field offsets and record length are all recomputed from the
    // version and the descriptors, overwriting whatever the caller had set. Example: dBASE III
    // with 3 fields gives 32 + 96 + 1 = 129 bytes; Visual FoxPro adds 263.
    h.flavor = DbfFlavorOfVersion(h.version);
    const bool level7 = h.flavor == DbfFlavor::DBase7;
    const int first = level7 ? kFixedHeader + kDBase7Extra : kFixedHeader;
    const int stride = level7 ? 48 : 32;
    h.headerLength = first + stride * static_cast<int>(h.fields.size()) + 1 +
                     (h.flavor == DbfFlavor::VisualFoxPro ? kBacklinkLength : 0);
    int offset = 1;
    for (DbfFieldDescriptor &f : h.fields) {
        f.offset = offset;
        offset += f.length;
    }
    h.recordLength = offset;

    // The buffer starts zero-filled, so unwritten descriptor bytes, name padding and the backlink
    // area are all NUL.
    std::string out(static_cast<std::size_t>(h.headerLength), '\0');
    out[0] = static_cast<char>(h.version);
    // Writes the date into bytes 1 to 3 and the record count into bytes 4 to 7.
    PutDbfHeaderCount(out, h);
    PutLE16(out, 8, static_cast<std::uint16_t>(h.headerLength));
    PutLE16(out, 10, static_cast<std::uint16_t>(h.recordLength));
    out[kDbfTableFlagsOffset] = static_cast<char>(h.tableFlags);
    out[29] = static_cast<char>(h.languageDriver);
    if (level7)
        out.replace(kFixedHeader, std::min<std::size_t>(h.languageDriverName.size(), 32),
                    h.languageDriverName.substr(0, 32));
    int pos = first;
    for (const DbfFieldDescriptor &f : h.fields) {
        if (level7) {
            // Names are cut to 31 bytes here and 10 bytes below, so at least one NUL always ends
            // the name area and CutAtNul can read it back.
            out.replace(static_cast<std::size_t>(pos), std::min<std::size_t>(f.name.size(), 31),
                        f.name.substr(0, 31));
            out[static_cast<std::size_t>(pos + 32)] = f.type;
            out[static_cast<std::size_t>(pos + 33)] = static_cast<char>(f.length);
            out[static_cast<std::size_t>(pos + 34)] = static_cast<char>(f.decimals);
            out[static_cast<std::size_t>(pos + 37)] = f.indexed ? 1 : 0;
            PutLE32(out, static_cast<std::size_t>(pos + 40), f.autoIncNext);
        } else {
            out.replace(static_cast<std::size_t>(pos), std::min<std::size_t>(f.name.size(), 10),
                        f.name.substr(0, 10));
            out[static_cast<std::size_t>(pos + 11)] = f.type;
            // Only the FoxPro flavors store each field's offset in bytes 12 to 15.
            if (h.flavor == DbfFlavor::VisualFoxPro || h.flavor == DbfFlavor::FoxPro)
                PutLE32(out, static_cast<std::size_t>(pos + 12),
                        static_cast<std::uint32_t>(f.offset));
            out[static_cast<std::size_t>(pos + 16)] = static_cast<char>(f.length & 0xFF);
            // Any C field longer than 255 writes its high byte into the decimals slot, even
            // outside FoxPro. The version 0x03 fix-up in ParseDbfHeader reads that back. Example:
            // length 300 writes 44 into byte 16 and 1 into byte 17.
            const bool high =
                DbfLengthHighInDecimals(f.type, h.flavor) || (f.type == 'C' && f.length > 255);
            out[static_cast<std::size_t>(pos + 17)] =
                static_cast<char>(high ? f.length >> 8 : f.decimals);
            if (h.flavor == DbfFlavor::VisualFoxPro) {
                out[static_cast<std::size_t>(pos + 18)] = static_cast<char>(f.flags);
                PutLE32(out, static_cast<std::size_t>(pos + 19), f.autoIncNext);
                out[static_cast<std::size_t>(pos + 23)] = static_cast<char>(f.autoIncStep);
            }
        }
        pos += stride;
    }
    // The terminator follows the last descriptor; for Visual FoxPro the zeroed backlink follows
    // it.
    out[static_cast<std::size_t>(pos)] = '\x0D';
    return out;
}

void PutDbfHeaderCount(std::string &bytes, const DbfHeader &h)
{
    // The year is clamped so its offset from 1900 fits a byte. Month and day are written
    // unchecked.
    bytes[1] = static_cast<char>(std::min(255, std::max(0, h.year - 1900)));
    bytes[2] = static_cast<char>(h.month);
    bytes[3] = static_cast<char>(h.day);
    PutLE32(bytes, 4, h.recordCount);
}

// Types with no case here, including unknown ones, give 0.
int DbfPhysicalTypeCode(const DbfFieldDescriptor &f, DbfFlavor flavor)
{
    switch (f.type) {
    case 'C':
    case 'V':
        return f.IsBinary() ? 522 : 513;
    case 'N':
        return 514;
    case 'M':
        return 515;
    case 'L':
        return 516;
    case 'D':
        return 517;
    case 'F':
        return 518;
    case 'G':
    case 'P':
        return 520;
    case 'W':
        return 521;
    case 'B':
        return flavor == DbfFlavor::VisualFoxPro ? 525 : 521;
    case 'Q':
        return 522;
    case 'I':
        return (f.flags & kDbfFieldAutoInc) ? 526 : 523;
    case 'T':
    case '@':
        return 524;
    case 'O':
    case 'Y':
        return 525;
    case '+':
        return 526;
    default:
        return 0;
    }
}

// Returns the code page of the first table entry with this id.
int DbfCodePageOfLanguageDriver(std::uint8_t id)
{
    for (const LanguageDriver &d : kLanguageDrivers)
        if (d.id == id)
            return d.codePage;
    return 0;
}

// Returns the id of the first entry with this code page, which the table orders so that new tables
// get the preferred byte.
std::uint8_t DbfLanguageDriverOfCodePage(int codePage)
{
    for (const LanguageDriver &d : kLanguageDrivers)
        if (d.codePage == codePage)
            return d.id;
    return 0;
}

int DbfCodePageOfLanguageDriverName(std::string_view name)
{
    // A name must start with "DB" and have at least five characters. The next three are either
    // "WIN" (1252) or three digits read as the code page, so "DB866RU0" gives 866. Anything else
    // gives 0.
    if (name.size() < 5 || name.substr(0, 2) != "DB")
        return 0;
    if (name.substr(2, 3) == "WIN")
        return 1252;
    int number = 0;
    for (char c : name.substr(2, 3)) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace vellum::engine
