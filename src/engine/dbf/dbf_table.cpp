// Table files are mapped read-only and read in place; writes go through pwrite on the same
// descriptor (the shared mapping sees them), records first and the header count last.
#include "engine/dbf/dbf_table.h"

#include "engine/codepage.h"
#include "engine/dbf/dbf_bytes.h"
#include "engine/dbf/dbf_rewrite.h"
#include "engine/error.h"
#include "engine/file_io.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum::engine {

namespace {

// Picks the memo file format for a table flavor. dBASE 4 and dBASE 7 share one format, and FoxPro,
// Visual FoxPro and any other flavor value fall through to the FoxPro format.
DbfMemoKind MemoKindOf(DbfFlavor flavor)
{
    switch (flavor) {
    case DbfFlavor::DBase3:
        return DbfMemoKind::DBase3;
    case DbfFlavor::DBase4:
    case DbfFlavor::DBase7:
        return DbfMemoKind::DBase4;
    default:
        return DbfMemoKind::FoxPro;
    }
}

// True for fields whose record bytes hold a memo block pointer rather than the value itself. 'B'
// is a memo in every flavor except Visual FoxPro, where it is an 8-byte double stored in the
// record (see DecodeValue and EncodeField).
bool IsMemoType(const DbfFieldDescriptor &f, DbfFlavor flavor)
{
    switch (f.type) {
    case 'M':
    case 'G':
    case 'P':
    case 'W':
        return true;
    case 'B':
        return flavor != DbfFlavor::VisualFoxPro;
    default:
        return false;
    }
}

// Strips blanks and NUL bytes from both ends, so an all-blank or all-NUL field gives an empty
// view. Numeric text and memo block digits are read through it.
std::string_view Trim(std::string_view b)
{
    while (!b.empty() && (b.front() == ' ' || b.front() == '\0'))
        b.remove_prefix(1);
    while (!b.empty() && (b.back() == ' ' || b.back() == '\0'))
        b.remove_suffix(1);
    return b;
}

// dBASE 7 stores integers and doubles big-endian with the sign bit flipped, so that the
// bytes sort like the numbers.
std::uint64_t FlipForDecode64(std::uint64_t bits)
{
    // Undoes FlipForEncode64. A stored value with the top bit set was positive, so clearing that
    // bit gives the IEEE bits back; one with it clear was negative, so inverting every bit
    // restores it. Example: 1.0 is 0x3FF0000000000000, stored as 0xBFF0000000000000, and clearing
    // the top bit returns 0x3FF0000000000000.
    return (bits & (1ull << 63)) ? (bits & ~(1ull << 63)) : ~bits;
}
// Negative doubles (sign bit set) have every bit inverted, so larger magnitudes give smaller byte
// strings. Positive ones only get the top bit set, so they sort above every negative.
std::uint64_t FlipForEncode64(std::uint64_t bits)
{
    return (bits & (1ull << 63)) ? ~bits : (bits | (1ull << 63));
}

// A dBASE 7 timestamp is a big-endian double of milliseconds; 693594 days lie between its
// day 0 and ours (1899-12-30).
constexpr double kDBase7DayZero = 693594.0;

// Sets the header's last-update date to the local date. The year is kept as a full year here, and
// how it is packed into header bytes is left to the header writers.
void TodayInto(DbfHeader &h)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    h.year = tm.tm_year + 1900;
    h.month = tm.tm_mon + 1;
    h.day = tm.tm_mday;
}

// Width in bytes for a type whose length cannot be chosen; Create also falls back to it when a C,
// N, F, V or Q spec gives no length. Memo pointers are 4 binary bytes in Visual FoxPro and 10
// digits elsewhere, and that width of 4 is what MemoBlock and EncodeField test for. C, V, Q and
// unknown types get 0, so Create refuses them unless a length is given.
int DefaultLength(char type, DbfFlavor flavor)
{
    switch (type) {
    case 'N':
    case 'F':
        return 10;
    case 'L':
        return 1;
    case 'D':
    case 'Y':
    case 'T':
    case 'O':
    case '@':
        return 8;
    case 'B':
        return flavor == DbfFlavor::VisualFoxPro ? 8 : 10;
    case 'I':
    case '+':
        return 4;
    case 'M':
    case 'G':
    case 'P':
    case 'W':
        return flavor == DbfFlavor::VisualFoxPro ? 4 : 10;
    default:
        return 0;
    }
}

// Type letters that Create accepts for each flavor. A flavor value outside the enum gets an empty
// list, so every type is refused for it.
const char *TypesOf(DbfFlavor flavor)
{
    switch (flavor) {
    case DbfFlavor::DBase3:
        return "CNLDM";
    case DbfFlavor::DBase4:
        return "CNFLDM";
    case DbfFlavor::DBase7:
        return "CNFLDMBGIO@+";
    case DbfFlavor::FoxPro:
        return "CNFLDMGP";
    case DbfFlavor::VisualFoxPro:
        return "CNFLDMGPIYTBVQW";
    }
    return "";
}

// dBASE 7 headers also carry a language driver name. Code pages not listed here get the DBWINUS0
// name.
std::string LanguageDriverName(int codePage)
{
    switch (codePage) {
    case 437:
        return "DB437US0";
    case 850:
        return "DB850WE0";
    case 852:
        return "DB852CZ0";
    case 866:
        return "DB866RU0";
    default:
        return "DBWINUS0";
    }
}

} // namespace

DbfTable::DbfTable() = default;

// Close flushes buffered appends and swallows any error, so a destructor never throws.
DbfTable::~DbfTable()
{
    Close();
}

// Structural damage is reported with kErrBadFile and the table path. In this file only Map calls
// it, for an empty file.
void DbfTable::Fail(const std::string &what) const
{
    throw Error(kErrBadFile, "Table \"" + m_path + "\" is damaged: " + what);
}

// Close first resets any table already open, and the warnings and reasons from a previous open are
// cleared before anything is read. The steps run in this order: finish a pending rewrite, open,
// lock, check the file kind, map, parse the header, then settle the record count, code page and
// memo file.
void DbfTable::Open(const std::string &path, const DbfOpenOptions &options)
{
    Close();
    m_path = path;
    m_readOnly = options.readOnly;
    m_warnings.clear();
    m_readOnlyReason.clear();
    m_memoDamage.clear();
    // An interrupted rewrite is completed before the descriptor is opened, so the file read is the
    // one the journal's moves produce. The flag passed is true only for writable opens.
    DbfFinishRewrite(path, !options.readOnly);
    // Non-blocking: a FIFO named like a table must not wait for a writer (it is refused below
    // as not a regular file); reads of regular files ignore the flag.
    m_fd = ::open(path.c_str(), (m_readOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        throw Error("Cannot open table \"" + path + "\": " + std::strerror(errno));
    try {
        // LOCK_NB makes a held lock fail at once with kDbfLockedCode instead of waiting. Shared
        // locks coexist, so an exclusive request fails if anyone has the table open, and a shared
        // request fails only against an exclusive holder; the two messages follow that split.
        if (::flock(m_fd, (options.exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
            throw Error(kDbfLockedCode,
                        options.exclusive
                            ? "Table \"" + path + "\" is in use and cannot be opened exclusively"
                            : "Table \"" + path + "\" is opened exclusively by another user");
        struct stat st {};
        // Directories, FIFOs and devices are refused here, because mapping and the size-based
        // record count need a regular file.
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
            throw Error("Cannot open table \"" + path + "\": not a regular file");
        // The file size drives both the mapping size and the count of records actually present.
        m_fileSize = static_cast<std::uint64_t>(st.st_size);
        Map();
        // The header is parsed straight from the mapped bytes, and its warnings join the table's
        // own.
        m_header = ParseDbfHeader(std::string_view(m_map, m_fileSize), path);
        for (const std::string &w : m_header.warnings)
            m_warnings.push_back(w);
        // m_visible holds the indexes, into m_header.fields, of every field except the hidden
        // null-flags field. Values passed to and from callers are positioned by this list, not by
        // descriptor index.
        m_visible.clear();
        for (int i = 0; i < static_cast<int>(m_header.fields.size()); ++i)
            if (i != m_header.nullFlagsField)
                m_visible.push_back(i);
        // A table with no fields or with an unknown field type is forced read-only. CheckWritable
        // reports this reason ahead of the plain read-only message.
        if (m_header.fields.empty())
            m_readOnlyReason = "Table \"" + path + "\" has no fields; it can only be read";
        else if (m_header.HasUnknownTypes())
            m_readOnlyReason =
                "Table \"" + path + "\" has a field of an unknown type; it can only be read";
        if (!m_readOnlyReason.empty())
            m_readOnly = true;

        // Only whole records after the header count. Example: headerLength 97, recordLength 20 and
        // a 1,000-byte file give room 903 and 45 records present, with the 3 leftover bytes
        // ignored; a header claiming 50 then yields a warning and a count of 45.
        const std::uint64_t room = m_fileSize - static_cast<std::uint64_t>(m_header.headerLength);
        const std::uint64_t present = room / static_cast<std::uint64_t>(m_header.recordLength);
        m_recordCount = m_header.recordCount;
        if (present < m_recordCount) {
            m_warnings.push_back("the header counts " + std::to_string(m_header.recordCount) +
                                 " records but the file holds " + std::to_string(present) +
                                 "; the records present are read");
            m_recordCount = static_cast<std::uint32_t>(present);
        }

        // The code page comes from the language driver byte, then, for dBASE 7 only, from the
        // driver name, then from the default. A zero driver byte falls back to the default
        // silently; only a nonzero byte that maps to no code page is warned about.
        int cp = DbfCodePageOfLanguageDriver(m_header.languageDriver);
        if (cp == 0 && m_header.flavor == DbfFlavor::DBase7)
            cp = DbfCodePageOfLanguageDriverName(m_header.languageDriverName);
        if (cp == 0 && m_header.languageDriver != 0)
            m_warnings.push_back("unknown language driver 0x" + HexByte(m_header.languageDriver) +
                                 "; code page " + std::to_string(options.defaultCodePage) +
                                 " is used");
        if (cp == 0)
            cp = options.defaultCodePage;
        // CodePage::Get throws for an unavailable code page, and the default is tried instead. If
        // the default also fails, that error leaves Open through the outer catch.
        try {
            m_cp = &CodePage::Get(cp);
        } catch (const Error &) {
            m_warnings.push_back("code page " + std::to_string(cp) + " is not available; " +
                                 std::to_string(options.defaultCodePage) + " is used");
            m_cp = &CodePage::Get(options.defaultCodePage);
        }
        // Records the code page actually in use, which may differ from the header's after a
        // fallback.
        m_codePage = m_cp->number();
        // The memo file is opened last because its writability follows m_readOnly and its damage
        // scan uses m_recordCount, both settled above.
        OpenMemo();
    } catch (...) {
        Close();
        throw;
    }
}

// Only tables with at least one memo-type field look for a memo file. A missing one is not an
// error: m_missingMemo keeps the message under the default name, and memo fields then decode as
// null because m_memo stays empty.
void DbfTable::OpenMemo()
{
    m_missingMemo.clear();
    bool needed = false;
    for (const DbfFieldDescriptor &f : m_header.fields)
        needed = needed || IsMemoType(f, m_header.flavor);
    if (!needed)
        return;
    const DbfMemoKind kind = MemoKindOf(m_header.flavor);
    const std::string memoPath = DbfMemoFile::FindFor(m_path, kind);
    if (memoPath.empty()) {
        m_missingMemo =
            "memo file \"" + DbfMemoFile::DefaultPathFor(m_path, kind) + "\" is missing";
        m_warnings.push_back(m_missingMemo + "; memo fields read as empty");
        return;
    }
    m_memo = std::make_unique<DbfMemoFile>();
    // The memo file is opened for writing only when the table itself is writable.
    m_memo->Open(memoPath, kind, !m_readOnly);
    FindMemoDamage();
}

void DbfTable::FindMemoDamage()
{
    // One pass over the memo pointers (no memo is read): a memo file cut short leaves
    // pointers past its end, and those memos read as empty.
    constexpr std::size_t kListed = 10;
    std::size_t count = 0;
    // Runs over the m_recordCount records in the file. Close has already cleared any append
    // buffer, so no pending records exist yet.
    for (std::uint32_t i = 0; i < m_recordCount; ++i) {
        const std::string_view record = RecordBytes(i);
        for (int field = 0; field < static_cast<int>(m_header.fields.size()); ++field) {
            const DbfFieldDescriptor &f = m_header.fields[static_cast<std::size_t>(field)];
            if (!IsMemoType(f, m_header.flavor))
                continue;
            const std::uint32_t block = MemoBlock(record, field);
            if (!m_memo->IsPastEnd(block))
                continue;
            // count keeps rising past kListed, so the summary line can report how many were left
            // out. Example: 13 bad pointers give 10 listed entries and "and 3 more".
            if (++count <= kListed)
                m_memoDamage.push_back("record " + std::to_string(i + 1) + ", field " +
                                       DecodeText(f.name) + ": memo block " +
                                       std::to_string(block) + " lies past the end of \"" +
                                       m_memo->path() + "\"");
        }
    }
    if (count > kListed)
        m_memoDamage.push_back("and " + std::to_string(count - kListed) +
                               " more memo pointers past the end of \"" + m_memo->path() + "\"");
    // Every damage entry is also added to the general warnings.
    for (const std::string &d : m_memoDamage)
        m_warnings.push_back(d + "; read as empty");
}

// Safe to call twice: a second call finds m_fd at -1 and nothing pending. Buffered appends are
// written only if the table is open and writable; otherwise they are dropped.
void DbfTable::Close()
{
    if (m_pendingCount > 0 && m_fd >= 0 && !m_readOnly) {
        try {
            FlushAppends();
        } catch (...) {
            // Close also runs from the destructor; callers that must know flush first.
        }
    }
    m_pending.clear();
    m_pendingCount = 0;
    m_buffering = false;
    Unmap();
    m_memo.reset();
    if (m_fd >= 0)
        ::close(m_fd); // releases the advisory lock
    m_fd = -1;
}

// The mapping is read-only and shared, so bytes written with pwrite on m_fd show up in it without
// remapping. Reads stay below m_fileSize; RecordBytes and FirstDeleted check this, because the
// capacity may run past the end of the file.
void DbfTable::Map()
{
    Unmap();
    if (m_fileSize == 0)
        Fail("the file is empty");
    // Room for growth: appends inside the mapped range need no new mapping.
    const std::uint64_t capacity =
        m_readOnly ? m_fileSize : m_fileSize + m_fileSize / 2 + (1 << 20);
    void *p = ::mmap(nullptr, capacity, PROT_READ, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED)
        throw Error("Cannot map table \"" + m_path + "\": " + std::strerror(errno));
    ::madvise(p, capacity, MADV_SEQUENTIAL);
    m_map = static_cast<const char *>(p);
    m_mapSize = capacity;
}

// munmap gets m_mapSize, the capacity that was mapped, not the file size.
void DbfTable::Unmap()
{
    if (m_map)
        ::munmap(const_cast<char *>(m_map), m_mapSize);
    m_map = nullptr;
    m_mapSize = 0;
}

// Indexes are 0-based. Indexes past the file's records but within the append buffer are served
// from m_pending. Example: with 100 records in the file and 3 pending, index 101 is the second
// pending record, at offset recordLength in m_pending. A view into m_pending is good only until
// the next append or flush, and a view into the map only until the next remap.
std::string_view DbfTable::RecordBytes(std::uint32_t index) const
{
    if (index >= m_recordCount && index - m_recordCount < m_pendingCount)
        return std::string_view(m_pending).substr(static_cast<std::size_t>(index - m_recordCount) *
                                                      m_header.recordLength,
                                                  static_cast<std::size_t>(m_header.recordLength));
    const std::uint64_t offset = static_cast<std::uint64_t>(m_header.headerLength) +
                                 static_cast<std::uint64_t>(index) * m_header.recordLength;
    // Checks both the count and the file size, so a record the count admits but the file no longer
    // holds throws instead of reading past the end.
    if (index >= m_recordCount || offset + m_header.recordLength > m_fileSize)
        throw Error(kErrBadFile, "Table \"" + m_path + "\": record " + std::to_string(index + 1) +
                                     " does not exist");
    return {m_map + offset, static_cast<std::size_t>(m_header.recordLength)};
}

// Returns the first index in [from, to) whose deletion byte is '*', or kNoDeletedRecord. to is
// clipped to RecordCount(). Records in the file are scanned through the map, then buffered records
// in m_pending.
std::uint32_t DbfTable::FirstDeleted(std::uint32_t from, std::uint32_t to) const
{
    const std::uint64_t length = m_header.recordLength;
    to = std::min(to, RecordCount());
    if (length == 0 || from >= to)
        return kNoDeletedRecord;
    // Records in the file, as far as the file holds them (the rest fail when read).
    const std::uint64_t start = m_header.headerLength;
    // A file no longer than its header holds no records; this guards the subtraction.
    const std::uint64_t fit = m_fileSize > start ? (m_fileSize - start) / length : 0;
    const std::uint64_t inFile = std::min<std::uint64_t>({m_recordCount, fit, to});
    // mark points at the deletion byte of record from and steps one record length per loop turn.
    // It is read only while i stays below inFile.
    const char *mark = m_map + start + from * length;
    for (std::uint64_t i = from; i < inFile; ++i, mark += length)
        if (*mark == '*')
            return static_cast<std::uint32_t>(i);
    // The pending part starts at whichever is later, from or the first buffered index, and offsets
    // into m_pending by (i - m_recordCount) records.
    for (std::uint64_t i = std::max<std::uint64_t>(from, m_recordCount); i < to; ++i)
        if (i - m_recordCount < m_pendingCount && m_pending[(i - m_recordCount) * length] == '*')
            return static_cast<std::uint32_t>(i);
    return kNoDeletedRecord;
}

// Matches names case-insensitively byte by byte with std::toupper, over visible fields only. It
// returns the index into m_header.fields, not the position in m_visible, or -1 when no name
// matches.
int DbfTable::FindField(std::string_view name) const
{
    for (int i : m_visible) {
        const std::string &n = m_header.fields[static_cast<std::size_t>(i)].name;
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) ==
                       std::toupper(static_cast<unsigned char>(b));
            }))
            return i;
    }
    return -1;
}

// Table bytes go to UTF-8 through the code page chosen at open; EncodeText does the reverse.
std::string DbfTable::DecodeText(std::string_view bytes) const
{
    return m_cp->ToUtf8(bytes);
}

std::string DbfTable::EncodeText(std::string_view utf8) const
{
    return m_cp->FromUtf8(utf8);
}

// A 4-byte field holds the block as little-endian binary. Wider fields hold decimal digits padded
// with blanks or NULs. Blank or unparsable digits give 0, which DecodeValue reads as no memo.
// from_chars stops at the first non-digit without error, so "  17" gives 17 and "12ab" gives 12.
std::uint32_t DbfTable::MemoBlock(std::string_view record, int field) const
{
    const DbfFieldDescriptor &f = m_header.fields[static_cast<std::size_t>(field)];
    const std::string_view b =
        record.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
    if (f.length == 4)
        return GetLE32(b, 0);
    const std::string_view digits = Trim(b);
    std::uint32_t block = 0;
    if (digits.empty() ||
        std::from_chars(digits.data(), digits.data() + digits.size(), block).ec != std::errc{})
        return 0;
    return block;
}

// out starts as null, and each case sets a kind only once the bytes decode, so every early return
// reads as null. A set null bit wins over the field's bytes. Bit n lives in byte n/8 of the
// null-flags field, mask 1 << n%8; example: nullBit 10 is byte 1, mask 0x04.
void DbfTable::DecodeValue(std::string_view record, int field, DbfValue &out) const
{
    const DbfFieldDescriptor &f = m_header.fields[static_cast<std::size_t>(field)];
    out.kind = DbfValue::Kind::Null;
    if (f.nullBit >= 0) {
        const DbfFieldDescriptor &nf =
            m_header.fields[static_cast<std::size_t>(m_header.nullFlagsField)];
        const auto flags =
            static_cast<std::uint8_t>(record[static_cast<std::size_t>(nf.offset + f.nullBit / 8)]);
        if (flags & (1u << (f.nullBit % 8)))
            return;
    }
    const std::string_view b =
        record.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
    // A zero-length field is null; the cases below rely on b having at least one byte.
    if (b.empty())
        return;
    switch (f.type) {
    case 'C': {
        // Binary character fields come back as raw bytes, with their padding kept.
        if (f.IsBinary()) {
            out.kind = DbfValue::Kind::Bytes;
            out.s.assign(b);
            return;
        }
        // Text ends at a NUL byte (some writers pad with them), then trailing blanks go.
        std::string_view t = b.substr(0, b.find('\0'));
        while (!t.empty() && t.back() == ' ')
            t.remove_suffix(1);
        out.kind = DbfValue::Kind::Text;
        out.s = DecodeText(t);
        return;
    }
    // With the length bit set, the field's last byte gives the used length, clamped to size - 1 so
    // the count byte itself is never returned. Example: a 10-byte field whose last byte is 4
    // yields its first 4 bytes. Without the bit, the whole field is returned with its padding.
    case 'V':
    case 'Q': {
        std::string_view t = b;
        if (f.varLengthBit >= 0) {
            const DbfFieldDescriptor &nf =
                m_header.fields[static_cast<std::size_t>(m_header.nullFlagsField)];
            const auto flags = static_cast<std::uint8_t>(
                record[static_cast<std::size_t>(nf.offset + f.varLengthBit / 8)]);
            if (flags & (1u << (f.varLengthBit % 8)))
                t = t.substr(
                    0, std::min<std::size_t>(static_cast<std::uint8_t>(t.back()), t.size() - 1));
        }
        if (f.type == 'Q' || f.IsBinary()) {
            out.kind = DbfValue::Kind::Bytes;
            out.s.assign(t);
        } else {
            out.kind = DbfValue::Kind::Text;
            out.s = DecodeText(t);
        }
        return;
    }
    // Only characters of a plain or exponent number are accepted. A leading '+' is skipped because
    // from_chars rejects it. An N field without decimals, '.' or exponent is read as an Int; a
    // value too large for int64 falls through to the double parse. Example: "   -42" gives Int
    // -42, and "3.50" gives Float 3.5.
    case 'N':
    case 'F': {
        const std::string_view t = Trim(b);
        if (t.empty() || t.find_first_not_of("+-0123456789.eE") != std::string_view::npos)
            return; // blank, "*****" overflow marks and other junk read as null
        const char *first = t.data() + (t.front() == '+' ? 1 : 0);
        const char *last = t.data() + t.size();
        if (f.type == 'N' && f.decimals == 0 && t.find_first_of(".eE") == std::string_view::npos) {
            std::int64_t v = 0;
            if (std::from_chars(first, last, v).ec == std::errc{}) {
                out.kind = DbfValue::Kind::Int;
                out.i = v;
                return;
            }
        }
        double d = 0;
        if (std::from_chars(first, last, d).ec == std::errc{}) {
            out.kind = DbfValue::Kind::Float;
            out.d = d;
        }
        return;
    }
    // The listed letters and digits give true or false; '?', blanks and anything else read as
    // null.
    case 'L':
        switch (b[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
        case '1':
            out.kind = DbfValue::Kind::Bool;
            out.i = 1;
            return;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
        case '0':
            out.kind = DbfValue::Kind::Bool;
            out.i = 0;
            return;
        default:
            return;
        }
    // Eight ASCII digits, YYYYMMDD. A valid date becomes a day count from DbfDaysFromCivil, stored
    // as a double.
    case 'D': {
        if (b.size() < 8)
            return;
        int parts[3] = {0, 0, 0};
        const int widths[3] = {4, 2, 2};
        std::size_t at = 0;
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < widths[k]; ++j, ++at) {
                if (b[at] < '0' || b[at] > '9')
                    return; // blank or damaged dates read as null
                parts[k] = parts[k] * 10 + (b[at] - '0');
            }
        }
        if (!DbfIsValidDate(parts[0], parts[1], parts[2]))
            return;
        out.kind = DbfValue::Kind::Date;
        out.d = static_cast<double>(DbfDaysFromCivil(parts[0], parts[1], parts[2]));
        return;
    }
    // dBASE 7 stores these big-endian with the sign bit flipped, so XOR with 0x80000000 restores
    // them. Example: stored 0x80000001 is 1, and 0x7FFFFFFF is -1. Other flavors store plain
    // little-endian.
    case 'I':
    case '+': {
        if (b.size() < 4)
            return;
        out.kind = DbfValue::Kind::Int;
        if (m_header.flavor == DbfFlavor::DBase7)
            out.i = static_cast<std::int32_t>(GetBE32(b, 0) ^ 0x80000000u);
        else
            out.i = static_cast<std::int32_t>(GetLE32(b, 0));
        return;
    }
    // Currency stays a scaled 64-bit integer; EncodeField multiplies by 10,000, so 1.5 is stored
    // as 15000.
    case 'Y':
        if (b.size() < 8)
            return;
        out.kind = DbfValue::Kind::Currency;
        out.i = static_cast<std::int64_t>(GetLE64(b, 0));
        return;
    // A Julian day number followed by milliseconds since midnight. Eight zero bytes mean empty.
    // The result is days from the engine's day zero plus the fraction of the day. Example:
    // 43,200,000 ms adds 0.5.
    case 'T': {
        if (b.size() < 8)
            return;
        const std::int64_t julian = static_cast<std::int32_t>(GetLE32(b, 0));
        const std::uint32_t ms = GetLE32(b, 4);
        if (julian == 0 && ms == 0)
            return;
        if (julian < 1721426 || julian > 5373484 || ms >= 86400000u)
            return; // outside years 1..9999 or a time of day past midnight: damaged, null
        out.kind = DbfValue::Kind::DateTime;
        out.d = static_cast<double>(julian - kDbfJulianOfDayZero) + ms / 86400000.0;
        return;
    }
    // Eight zero bytes mean empty; otherwise the sign flip is undone before the bits become a
    // double.
    case 'O': {
        if (b.size() < 8)
            return;
        const std::uint64_t raw = GetBE64(b, 0);
        if (raw == 0)
            return;
        out.kind = DbfValue::Kind::Float;
        out.d = std::bit_cast<double>(FlipForDecode64(raw));
        return;
    }
    // Here the big-endian bits are a plain double of milliseconds with no sign flip. Dividing by a
    // day's milliseconds and subtracting the day offset gives engine days; example: a stored
    // 693594 × 86,400,000 ms gives day 0. Zero, non-finite and out-of-range values read as null.
    case '@': {
        if (b.size() < 8)
            return;
        const std::uint64_t raw = GetBE64(b, 0);
        if (raw == 0)
            return;
        const double days = std::bit_cast<double>(raw) / 86400000.0 - kDBase7DayZero;
        if (!std::isfinite(days) || days < -693593 || days > 2958465)
            return;
        out.kind = DbfValue::Kind::DateTime;
        out.d = days;
        return;
    }
    // In Visual FoxPro, 'B' is a little-endian double; in other flavors it falls through to the
    // memo path.
    case 'B':
        if (m_header.flavor == DbfFlavor::VisualFoxPro) {
            if (b.size() < 8)
                return;
            out.kind = DbfValue::Kind::Float;
            out.d = std::bit_cast<double>(GetLE64(b, 0));
            return;
        }
        [[fallthrough]];
    case 'M':
    case 'G':
    case 'P':
    case 'W': {
        const std::uint32_t block = MemoBlock(record, field);
        // Block 0, a missing memo file and a pointer past its end all read as null, without
        // touching the memo file.
        if (block == 0 || !m_memo || m_memo->IsPastEnd(block)) // missing: told at open
            return;
        // Read reports whether the memo was stored as text. Only an M field that is not marked
        // binary and whose memo is text is decoded; G, P, W and non-FoxPro B fields always come
        // back as bytes.
        bool isText = true;
        std::string data = m_memo->Read(block, &isText);
        const bool binary = f.type != 'M' || f.IsBinary() || !isText;
        if (binary) {
            out.kind = DbfValue::Kind::Bytes;
            out.s = std::move(data);
        } else {
            out.kind = DbfValue::Kind::Text;
            out.s = DecodeText(data);
        }
        return;
    }
    default:
        // Unknown types come back as raw bytes. Known types without a case here leave out as null.
        if (!DbfIsKnownType(f.type)) { // shown as its bytes, like binary fields
            out.kind = DbfValue::Kind::Bytes;
            out.s.assign(b);
        }
        return;
    }
}

// Throws through RecordBytes for an index that is neither in the file nor buffered.
DbfValue DbfTable::Value(std::uint32_t index, int field) const
{
    DbfValue v;
    DecodeValue(RecordBytes(index), field, v);
    return v;
}

// The checks run in this order: not open, forced read-only with its reason, then opened read-only.
void DbfTable::CheckWritable() const
{
    if (m_fd < 0)
        throw Error("Table is not open");
    if (!m_readOnlyReason.empty())
        throw Error(kErrReadOnly, m_readOnlyReason);
    if (m_readOnly)
        throw Error(kErrReadOnly, "Table \"" + m_path + "\" is opened read-only");
}

// Loops over short writes and retries on EINTR. m_fileSize only ever grows here. Once it passes
// the mapped capacity, the table is remapped with fresh room, which invalidates earlier views into
// the old mapping.
void DbfTable::WriteAt(std::uint64_t offset, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error("Cannot write table \"" + m_path + "\": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    if (offset + bytes.size() > m_fileSize) {
        m_fileSize = offset + bytes.size();
        if (m_fileSize > m_mapSize)
            Map();
    }
}

// Only the first 8 header bytes are rewritten: the version byte plus the date and count filled in
// by PutDbfHeaderCount. The rest of the header on disk is left alone. Every call also stamps
// today's date.
void DbfTable::WriteHeaderCount()
{
    TodayInto(m_header);
    m_header.recordCount = m_recordCount;
    std::string head(8, '\0');
    head[0] = static_cast<char>(m_header.version);
    PutDbfHeaderCount(head, m_header);
    WriteAt(0, head);
}

// Every record change in this file calls this before writing, so a table whose records changed no
// longer carries the production-index flag. Nothing is written when the flag is already clear;
// AttachProductionIndex sets it back the same way.
void DbfTable::DetachProductionIndex()
{
    CheckWritable();
    if (!m_header.HasProductionIndex())
        return;
    m_header.tableFlags &= static_cast<std::uint8_t>(~kDbfProductionIndex);
    WriteAt(kDbfTableFlagsOffset, std::string(1, static_cast<char>(m_header.tableFlags)));
}

void DbfTable::AttachProductionIndex()
{
    CheckWritable();
    if (m_header.HasProductionIndex())
        return;
    m_header.tableFlags |= kDbfProductionIndex;
    WriteAt(kDbfTableFlagsOffset, std::string(1, static_cast<char>(m_header.tableFlags)));
}

// Writes exactly f.length bytes at out. Null and length bits go into nullFlags, which EncodeRecord
// copies into the record after every field is encoded.
void DbfTable::EncodeField(const DbfFieldDescriptor &f, const DbfValue &v, char *out,
                           std::string &nullFlags)
{
    const auto len = static_cast<std::size_t>(f.length);
    auto fail = [&](const std::string &why) {
        throw Error(kErrGeneral, "Table \"" + m_path + "\", field " + f.name + ": " + why);
    };
    auto setBit = [&](int bit) {
        nullFlags[static_cast<std::size_t>(bit / 8)] =
            static_cast<char>(nullFlags[static_cast<std::size_t>(bit / 8)] | (1 << (bit % 8)));
    };
    auto putPadded = [&](std::string_view bytes, char pad) {
        const std::size_t n = std::min(bytes.size(), len);
        std::memcpy(out, bytes.data(), n);
        std::memset(out + n, pad, len - n);
    };
    // Types stored as binary get zero bytes when null; text-stored types get blanks.
    const bool binaryField = f.type == 'I' || f.type == 'Y' || f.type == 'T' || f.type == 'O' ||
                             f.type == '@' || f.type == '+' || f.type == 'Q' ||
                             (f.type == 'B' && m_header.flavor == DbfFlavor::VisualFoxPro) ||
                             (len == 4 && IsMemoType(f, m_header.flavor));
    // For a null value, the null bit is set only on nullable fields. Non-FoxPro logicals store
    // '?'. A V field with a length bit gets length 0, so even a non-nullable V field decodes as
    // empty.
    if (v.IsNull()) {
        if (f.nullBit >= 0)
            setBit(f.nullBit);
        std::memset(out, binaryField ? 0 : ' ', len);
        if (f.type == 'L' && !m_header.IsFoxPro())
            out[0] = '?';
        if (f.type == 'V' && f.varLengthBit >= 0 && len > 0) {
            setBit(f.varLengthBit);
            out[len - 1] = 0;
        }
        return;
    }
    char buf[64];
    switch (f.type) {
    // Bytes values and binary fields are copied as they are. Text is encoded to the table's code
    // page, then cut to the byte count m_cp->FitBytes allows for the field width, then padded with
    // blanks.
    case 'C':
        if (v.kind == DbfValue::Kind::Bytes || f.IsBinary())
            putPadded(v.kind == DbfValue::Kind::Text || v.kind == DbfValue::Kind::Bytes
                          ? std::string_view(v.s)
                          : std::string_view(v.ToText()),
                      ' ');
        else {
            const std::string text = EncodeText(v.kind == DbfValue::Kind::Text ? v.s : v.ToText());
            putPadded(std::string_view(text).substr(0, m_cp->FitBytes(text, len)), ' ');
        }
        return;
    // A value shorter than the field records its length in the last byte when the field has a
    // length bit. Example: 4 bytes in a 10-byte field fill bytes 0–3, and byte 9 holds 4. Without
    // the bit, V pads with blanks and Q with zeros.
    case 'V':
    case 'Q': {
        const std::string bytes =
            (f.type == 'Q' || f.IsBinary() || v.kind == DbfValue::Kind::Bytes)
                ? v.s
                : EncodeText(v.kind == DbfValue::Kind::Text ? v.s : v.ToText());
        const std::size_t n = f.type == 'V' && !f.IsBinary() && v.kind != DbfValue::Kind::Bytes
                                  ? m_cp->FitBytes(bytes, len)
                                  : std::min(bytes.size(), len);
        std::memset(out, 0, len);
        std::memcpy(out, bytes.data(), n);
        if (n < len && f.varLengthBit >= 0) {
            setBit(f.varLengthBit);
            out[len - 1] = static_cast<char>(n);
            if (n == len - 1)
                fail("text too long");
        } else if (n < len) {
            std::memset(out + n, f.type == 'V' ? ' ' : 0, len - n);
        }
        return;
    }
    // The number is right-aligned in the field width. Integers in fields without decimals print as
    // integers; everything else prints with the field's decimals. Blank text stores blanks, which
    // decode as null. A result wider than the field fails rather than being cut. Example: N(5,2)
    // takes 3.14159 as " 3.14", but 1234.5 prints as "1234.50", 7 characters, and fails.
    case 'N':
    case 'F': {
        double d = 0;
        std::int64_t whole = 0;
        bool integral = false;
        if (v.kind == DbfValue::Kind::Int || v.kind == DbfValue::Kind::Bool) {
            whole = v.i;
            integral = true;
        } else if (v.kind == DbfValue::Kind::Text) {
            const std::string_view t = Trim(v.s);
            if (t.empty()) {
                std::memset(out, ' ', len);
                return;
            }
            if (std::from_chars(t.data(), t.data() + t.size(), d).ec != std::errc{})
                fail("\"" + v.s + "\" is not a number");
        } else {
            d = v.AsDouble();
        }
        int n = 0;
        if (integral && f.decimals == 0)
            n = std::snprintf(buf, sizeof buf, "%*lld", f.length, static_cast<long long>(whole));
        else
            n = std::snprintf(buf, sizeof buf, "%*.*f", f.length, f.decimals,
                              integral ? static_cast<double>(whole) : d);
        if (n < 0 || static_cast<std::size_t>(n) > len)
            fail("the value " + std::string(buf, static_cast<std::size_t>(std::max(n, 0))) +
                 " does not fit " + std::string(1, f.type) + "(" + std::to_string(f.length) + "," +
                 std::to_string(f.decimals) + ")");
        std::memcpy(out, buf, len);
        return;
    }
    // Text is true only when its first character is one of "TtYy1". The c != 0 test is needed
    // because strchr also matches the terminating NUL. Other kinds are true when nonzero, and the
    // field always ends up holding 'T' or 'F'.
    case 'L': {
        bool b = false;
        if (v.kind == DbfValue::Kind::Text) {
            const char c = v.s.empty() ? ' ' : v.s[0];
            b = std::strchr("TtYy1", c) != nullptr && c != 0;
        } else {
            b = v.AsDouble() != 0;
        }
        out[0] = b ? 'T' : 'F';
        return;
    }
    // Date and DateTime values use the whole day only. Text is accepted as "YYYY-MM-DD" or
    // "YYYYMMDD". Other kinds reach the validity check with zeros.
    case 'D': {
        int y = 0, m = 0, dd = 0;
        if (v.kind == DbfValue::Kind::Date || v.kind == DbfValue::Kind::DateTime) {
            DbfCivilFromDays(static_cast<std::int64_t>(std::floor(v.d)), y, m, dd);
        } else if (v.kind == DbfValue::Kind::Text &&
                   std::sscanf(v.s.c_str(), "%4d-%2d-%2d", &y, &m, &dd) != 3 &&
                   std::sscanf(v.s.c_str(), "%4d%2d%2d", &y, &m, &dd) != 3) {
            fail("\"" + v.s + "\" is not a date");
        }
        if (!DbfIsValidDate(y, m, dd))
            fail("not a valid date");
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, dd);
        std::memcpy(out, buf, std::min<std::size_t>(8, len));
        return;
    }
    // The range is checked on a double, so Int values outside 32 bits fail as well. Int values are
    // stored exactly; others are rounded to the nearest integer. dBASE 7 uses the same
    // sign-flipped big-endian form that DecodeValue undoes.
    case 'I':
    case '+': {
        const double d = v.kind == DbfValue::Kind::Int ? static_cast<double>(v.i) : v.AsDouble();
        if (d < -2147483648.0 || d > 2147483647.0)
            fail("the value does not fit a 32-bit integer");
        const auto i =
            static_cast<std::int32_t>(v.kind == DbfValue::Kind::Int ? v.i : std::llround(d));
        std::string b(4, '\0');
        if (m_header.flavor == DbfFlavor::DBase7)
            PutBE32(b, 0, static_cast<std::uint32_t>(i) ^ 0x80000000u);
        else
            PutLE32(b, 0, static_cast<std::uint32_t>(i));
        std::memcpy(out, b.data(), std::min<std::size_t>(4, len));
        return;
    }
    // Stored in ten-thousandths. Example: Int 3 becomes 30000, and 1.23456 rounds to 12346;
    // Currency values are already scaled.
    case 'Y': {
        const std::int64_t scaled = v.kind == DbfValue::Kind::Currency ? v.i
                                    : v.kind == DbfValue::Kind::Int
                                        ? v.i * 10000
                                        : std::llround(v.AsDouble() * 10000.0);
        std::string b(8, '\0');
        PutLE64(b, 0, static_cast<std::uint64_t>(scaled));
        std::memcpy(out, b.data(), std::min<std::size_t>(8, len));
        return;
    }
    // Splits days into a whole day and rounded milliseconds. Rounding up to a full day carries
    // into the next Julian day. Example: a fraction of 0.9999999999 rounds to 86,400,000 ms, which
    // becomes 0 ms on the following day.
    case 'T': {
        const double days = v.AsDouble();
        const double whole = std::floor(days);
        auto ms = static_cast<std::int64_t>(std::llround((days - whole) * 86400000.0));
        std::int64_t julian = static_cast<std::int64_t>(whole) + kDbfJulianOfDayZero;
        if (ms >= 86400000) {
            ms -= 86400000;
            ++julian;
        }
        std::string b(8, '\0');
        PutLE32(b, 0, static_cast<std::uint32_t>(julian));
        PutLE32(b, 4, static_cast<std::uint32_t>(ms));
        std::memcpy(out, b.data(), std::min<std::size_t>(8, len));
        return;
    }
    // '@' stores milliseconds from the dBASE 7 day zero as a plain double; 'O' stores the
    // sign-flipped double. Both are written big-endian.
    case 'O':
    case '@': {
        std::uint64_t bits = 0;
        if (f.type == '@')
            bits = std::bit_cast<std::uint64_t>(
                std::round((v.AsDouble() + kDBase7DayZero) * 86400000.0));
        else
            bits = FlipForEncode64(std::bit_cast<std::uint64_t>(v.AsDouble()));
        std::string b(8, '\0');
        PutBE64(b, 0, bits);
        std::memcpy(out, b.data(), std::min<std::size_t>(8, len));
        return;
    }
    case 'B':
        if (m_header.flavor == DbfFlavor::VisualFoxPro) {
            std::string b(8, '\0');
            PutLE64(b, 0, std::bit_cast<std::uint64_t>(v.AsDouble()));
            std::memcpy(out, b.data(), std::min<std::size_t>(8, len));
            return;
        }
        [[fallthrough]];
    case 'M':
    case 'G':
    case 'P':
    case 'W': {
        // An empty value writes a blank or zero pointer and adds no memo block. Each nonempty
        // write appends a new block; UpdateRecord avoids this for memos that did not change.
        const bool text = f.type == 'M' && !f.IsBinary() && v.kind != DbfValue::Kind::Bytes;
        const std::string data =
            text ? EncodeText(v.kind == DbfValue::Kind::Text ? v.s : v.ToText()) : v.s;
        if (data.empty()) {
            std::memset(out, len == 4 ? 0 : ' ', len);
            return;
        }
        // A missing memo file is created at the default name on the first nonempty memo write,
        // which also clears the missing-memo message given at open.
        if (!m_memo) {
            const DbfMemoKind kind = MemoKindOf(m_header.flavor);
            const std::string memoPath = DbfMemoFile::DefaultPathFor(m_path, kind);
            DbfMemoFile::Create(memoPath, kind);
            m_memo = std::make_unique<DbfMemoFile>();
            m_memo->Open(memoPath, kind, true);
            m_missingMemo.clear();
        }
        const std::uint32_t block = m_memo->Append(data, text);
        // The pointer is written as 4 little-endian bytes, or as digits right-aligned in the field
        // width.
        if (len == 4) {
            std::string b(4, '\0');
            PutLE32(b, 0, block);
            std::memcpy(out, b.data(), 4);
        } else {
            const int n = std::snprintf(buf, sizeof buf, "%*u", f.length, block);
            std::memcpy(out, buf, std::min<std::size_t>(len, static_cast<std::size_t>(n)));
        }
        return;
    }
    default:
        std::memset(out, ' ', len);
        return;
    }
}

// values follow the order of m_visible, and their count must match it. The record starts as blanks
// with the deletion mark at byte 0. The null flags start all clear and overwrite the hidden
// field's bytes once every field is encoded.
std::string DbfTable::EncodeRecord(const std::vector<DbfValue> &values, bool deleted)
{
    if (values.size() != m_visible.size())
        throw Error("Table \"" + m_path + "\": a record needs " + std::to_string(m_visible.size()) +
                    " values, " + std::to_string(values.size()) + " were given");
    std::string record(static_cast<std::size_t>(m_header.recordLength), ' ');
    record[0] = deleted ? '*' : ' ';
    std::string nullFlags;
    if (m_header.nullFlagsField >= 0)
        nullFlags.assign(
            static_cast<std::size_t>(
                m_header.fields[static_cast<std::size_t>(m_header.nullFlagsField)].length),
            '\0');
    for (std::size_t k = 0; k < m_visible.size(); ++k) {
        const DbfFieldDescriptor &f = m_header.fields[static_cast<std::size_t>(m_visible[k])];
        EncodeField(f, values[k], record.data() + f.offset, nullFlags);
    }
    if (m_header.nullFlagsField >= 0) {
        const DbfFieldDescriptor &nf =
            m_header.fields[static_cast<std::size_t>(m_header.nullFlagsField)];
        record.replace(static_cast<std::size_t>(nf.offset), nullFlags.size(), nullFlags);
    }
    return record;
}

// Returns the 0-based index of the new record, which may still be only in the append buffer.
std::uint32_t DbfTable::AppendRecord(const std::vector<DbfValue> &values)
{
    CheckWritable();
    std::vector<DbfValue> filled = values;
    // Automatic numbers: a new record without a value takes the next one from the descriptor.
    bool descriptorChanged = false;
    for (std::size_t k = 0; k < m_visible.size() && k < filled.size(); ++k) {
        DbfFieldDescriptor &f = m_header.fields[static_cast<std::size_t>(m_visible[k])];
        // Only null values take an automatic number; a given value is stored as it is. A next
        // value of 0 starts at 1 and a step of 0 counts as 1. Example: next 7, step 1 gives the
        // record 7 and leaves 8 in the descriptor.
        const bool autoInc = f.type == '+' || (f.type == 'I' && (f.flags & kDbfFieldAutoInc));
        if (!autoInc || !filled[k].IsNull())
            continue;
        const std::uint32_t next = f.autoIncNext ? f.autoIncNext : 1;
        filled[k] = DbfValue::Int(next);
        f.autoIncNext = next + (f.autoIncStep ? f.autoIncStep : 1);
        descriptorChanged = true;
    }
    const std::string record = EncodeRecord(filled, false);
    // In buffered mode, records collect in m_pending and are written once the buffer reaches 8
    // MiB; otherwise each record is written, and counted in the header, at once.
    if (m_buffering) {
        m_pending += record;
        ++m_pendingCount;
        if (m_pending.size() >= (8u << 20))
            FlushAppends();
    } else {
        AppendRawRecords(record, 1);
    }
    // The advanced counters are written back by serializing a copy of the header and writing only
    // the field descriptor array: 32 bytes per field from offset 32, or 48 per field from offset
    // 68 in dBASE 7.
    if (descriptorChanged) {
        DbfHeader copy = m_header;
        const std::string bytes = SerializeDbfHeader(copy);
        const bool level7 = m_header.flavor == DbfFlavor::DBase7;
        const std::size_t first = level7 ? 68 : 32;
        const std::size_t length = (level7 ? 48 : 32) * m_header.fields.size();
        WriteAt(first, std::string_view(bytes).substr(first, length));
    }
    return RecordCount() - 1;
}

// Turning buffering off writes what is pending first; turning it on writes nothing.
void DbfTable::SetAppendBuffering(bool on)
{
    if (!on)
        FlushAppends();
    m_buffering = on;
}

// Buffered records become part of the file and of m_recordCount, and the buffer empties.
void DbfTable::FlushAppends()
{
    if (m_pendingCount == 0)
        return;
    AppendRawRecords(m_pending, m_pendingCount);
    m_pending.clear();
    m_pendingCount = 0;
}

// records must hold count whole records. They go after the last counted record, followed by the
// 0x1A end mark, which replaces the old one. The header count is written only after them, so a
// crash between the two writes leaves the old count and the new records outside the table on the
// next open.
void DbfTable::AppendRawRecords(std::string_view records, std::uint32_t count)
{
    CheckWritable();
    DetachProductionIndex();
    // Other buffered records are written first, to keep their indexes ahead of these. The pointer
    // test tells FlushAppends' own call apart, so it does not recurse.
    if (m_pendingCount > 0 && records.data() != m_pending.data())
        FlushAppends();
    const std::uint64_t offset = static_cast<std::uint64_t>(m_header.headerLength) +
                                 static_cast<std::uint64_t>(m_recordCount) * m_header.recordLength;
    std::string bytes(records);
    bytes += '\x1A';
    WriteAt(offset, bytes); // records (and the end mark) first ...
    m_recordCount += count;
    WriteHeaderCount(); // ... then the count that makes them part of the table
}

// A buffered record is flushed first, so the update lands in the file. The deletion mark of the
// old record is kept.
void DbfTable::UpdateRecord(std::uint32_t index, const std::vector<DbfValue> &values)
{
    CheckWritable();
    if (index >= m_recordCount)
        FlushAppends();
    const std::string old(RecordBytes(index));
    // Memos that did not change keep their blocks instead of being written again.
    std::vector<DbfValue> toEncode = values;
    std::vector<int> kept;
    for (std::size_t k = 0; k < m_visible.size() && k < values.size(); ++k) {
        const int field = m_visible[k];
        if (!IsMemoType(m_header.fields[static_cast<std::size_t>(field)], m_header.flavor) ||
            values[k].IsNull())
            continue;
        DbfValue current;
        DecodeValue(old, field, current);
        // A memo equal to the stored one is encoded as null, and its old pointer bytes are copied
        // back afterwards, so it keeps its block instead of appending a copy.
        if (current.s == values[k].s) {
            toEncode[k] = DbfValue::Null();
            kept.push_back(field);
        }
    }
    std::string record = EncodeRecord(toEncode, old[0] == '*');
    for (int field : kept) {
        const DbfFieldDescriptor &f = m_header.fields[static_cast<std::size_t>(field)];
        record.replace(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length), old,
                       static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
        // Encoding the kept memo as null set its null bit; it is cleared again because the memo is
        // not null.
        if (f.nullBit >= 0) {
            const DbfFieldDescriptor &nf =
                m_header.fields[static_cast<std::size_t>(m_header.nullFlagsField)];
            char &flags = record[static_cast<std::size_t>(nf.offset + f.nullBit / 8)];
            flags = static_cast<char>(flags & ~(1 << (f.nullBit % 8)));
        }
    }
    DetachProductionIndex();
    WriteAt(static_cast<std::uint64_t>(m_header.headerLength) +
                static_cast<std::uint64_t>(index) * m_header.recordLength,
            record);
    WriteHeaderCount();
}

void DbfTable::SetDeleted(std::uint32_t index, bool deleted)
{
    CheckWritable();
    if (index >= m_recordCount)
        FlushAppends();
    // Called only for its check: it throws when the record does not exist.
    RecordBytes(index);
    DetachProductionIndex();
    WriteAt(static_cast<std::uint64_t>(m_header.headerLength) +
                static_cast<std::uint64_t>(index) * m_header.recordLength,
            deleted ? "*" : " ");
    WriteHeaderCount();
}

// The extension of the last path component is replaced, or the extension is appended when that
// component has no dot. The lower-case spelling is tried, then the upper-case one. Example:
// "data/Orders.DBF" with ".fpt" tries data/Orders.fpt, then data/Orders.FPT. Returns empty when
// neither exists.
std::string DbfSiblingFile(const std::string &tablePath, std::string_view extension)
{
    const auto slash = tablePath.find_last_of('/');
    const auto dot = tablePath.find_last_of('.');
    const std::string base =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            ? tablePath.substr(0, dot)
            : tablePath;
    std::string lower(extension), upper(extension);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string &ext : {lower, upper}) {
        std::string candidate = base + ext;
        if (FileExists(candidate))
            return candidate;
    }
    return {};
}

// Lists the existing memo and index files of the table, in the order .dbt, .fpt, .mdx, .cdx.
std::vector<std::string> DbfCompanionFiles(const std::string &tablePath)
{
    std::vector<std::string> out;
    for (const char *ext : {".dbt", ".fpt", ".mdx", ".cdx"}) {
        std::string path = DbfSiblingFile(tablePath, ext);
        if (!path.empty())
            out.push_back(std::move(path));
    }
    return out;
}

// Every spec is checked and the header is built before any file is touched. The files are then
// written as temporaries and moved into place by DbfCommitRewrite, which also removes the old
// table's companions; on failure DbfDiscardRewrite drops the temporaries.
void DbfTable::Create(const std::string &path, DbfFlavor flavor,
                      const std::vector<DbfFieldSpec> &specs, int codePage)
{
    auto fail = [&](const std::string &why) {
        throw Error(kErrGeneral, "Cannot create table \"" + path + "\": " + why);
    };
    if (specs.empty())
        fail("a table needs at least one field");
    // The formats' field counts (the header's 16-bit length would wrap long before 2,048
    // fields, and readers of each format stop at its own limit).
    const std::size_t maxFields = flavor == DbfFlavor::DBase3   ? 128
                                  : flavor == DbfFlavor::DBase7 ? 1024
                                                                : 255;
    if (specs.size() > maxFields)
        fail(std::to_string(specs.size()) + " fields; " + std::string(DbfFlavorName(flavor)) +
             " tables hold at most " + std::to_string(maxFields));
    DbfHeader h;
    h.flavor = flavor;
    const std::size_t maxName = flavor == DbfFlavor::DBase7 ? 31 : 10;
    int nullBits = 0;
    bool memo = false;
    for (const DbfFieldSpec &s : specs) {
        // Type letters are upper-cased first. The type == 0 test is needed because strchr finds
        // the terminating NUL of the list.
        const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(s.type)));
        if (std::strchr(TypesOf(flavor), type) == nullptr || type == 0)
            fail("field type " + std::string(1, type) + " is not available in " +
                 std::string(DbfFlavorName(flavor)) + " tables");
        if (s.name.empty() || s.name.size() > maxName)
            fail("field name \"" + s.name + "\" must have 1 to " + std::to_string(maxName) +
                 " characters");
        for (char c : s.name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
                fail("field name \"" + s.name + "\" may hold only letters, digits and _");
        // Names are compared case-insensitively, as FindField compares them.
        for (const DbfFieldDescriptor &other : h.fields)
            if (strcasecmp(other.name.c_str(), s.name.c_str()) == 0)
                fail("field name \"" + s.name + "\" is used twice");
        DbfFieldDescriptor f;
        f.name = s.name;
        f.type = type;
        const int fixed = DefaultLength(type, flavor);
        // Only C, N, F, V and Q take the requested length; every other type gets its fixed width.
        f.length = (type == 'C' || type == 'N' || type == 'F' || type == 'V' || type == 'Q')
                       ? (s.length > 0 ? s.length : fixed)
                       : fixed;
        f.decimals = (type == 'N' || type == 'F') ? s.decimals
                     : (type == 'Y' || (type == 'B' && flavor == DbfFlavor::VisualFoxPro)) ? 4
                                                                                           : 0;
        if (type == 'Y')
            f.decimals = 4;
        // Types for which DbfLengthHighInDecimals holds may reach kDbfMaxFoxProCharLength; others
        // stop at 254, and N and F at 20. When decimals are given, at most length − 2 are allowed.
        // Example: N(5,3) passes and N(5,4) fails.
        const int maxLength = DbfLengthHighInDecimals(type, flavor) ? kDbfMaxFoxProCharLength : 254;
        if (f.length < 1 || f.length > maxLength || ((type == 'N' || type == 'F') && f.length > 20))
            fail("field " + s.name + " has the invalid length " + std::to_string(f.length));
        if (f.decimals < 0 ||
            ((type == 'N' || type == 'F') && f.decimals > 0 && f.decimals > f.length - 2))
            fail("field " + s.name + " has too many decimals");
        // Nullable and binary flags exist only in Visual FoxPro. There, each V or Q field takes
        // one null-flag bit for its length and each nullable field one more; other flavors ignore
        // both settings.
        if (flavor == DbfFlavor::VisualFoxPro) {
            if (s.nullable)
                f.flags |= kDbfFieldNullable;
            if (s.binary && (type == 'C' || type == 'M' || type == 'V'))
                f.flags |= kDbfFieldBinary;
            if (type == 'V' || type == 'Q')
                ++nullBits;
            if (s.nullable)
                ++nullBits;
        }
        memo = memo || IsMemoType(f, flavor);
        h.fields.push_back(std::move(f));
    }
    // The hidden flags field takes one byte per 8 bits (9 bits give 2 bytes). It is added after
    // every visible field, and Open hides it again through nullFlagsField.
    if (nullBits > 0) {
        DbfFieldDescriptor nf;
        nf.name = "_NullFlags";
        nf.type = '0';
        nf.length = (nullBits + 7) / 8;
        nf.flags = kDbfFieldSystem | kDbfFieldBinary;
        h.fields.push_back(std::move(nf));
    }
    h.version = DbfVersionFor(flavor, memo);
    if (flavor == DbfFlavor::VisualFoxPro && nullBits > 0 &&
        std::any_of(specs.begin(), specs.end(),
                    [](const DbfFieldSpec &s) { return s.type == 'V' || s.type == 'Q'; }))
        h.version = 0x32;
    if (flavor == DbfFlavor::VisualFoxPro && memo)
        h.tableFlags = 0x02;
    h.languageDriver = DbfLanguageDriverOfCodePage(codePage);
    if (flavor == DbfFlavor::DBase7)
        h.languageDriverName = LanguageDriverName(codePage);
    TodayInto(h);
    h.recordCount = 0;
    // The length check reads h.recordLength after SerializeDbfHeader, which sets it from the
    // fields.
    std::string bytes = SerializeDbfHeader(h);
    if (h.recordLength > 65535)
        fail("the record would be longer than 65535 bytes");
    // Even an empty table ends with the 0x1A end mark after its header.
    bytes += '\x1A';

    // The lock is taken as far as TryLock can; its result is not checked.
    FileLock replacing; // an old table of that name: keeps opens of it off the new files
    replacing.TryLock(path);
    DbfRewrite rewrite;
    try {
        // Each temporary is recorded in the rewrite before it is written, so a failed write still
        // lets DbfDiscardRewrite find and drop it.
        const std::string tableTemp = CreateSiblingTempFile(path);
        rewrite.moves.emplace_back(tableTemp, path);
        WriteFileAtomically(tableTemp, bytes);
        const DbfMemoKind kind = MemoKindOf(flavor);
        const std::string memoPath = DbfMemoFile::DefaultPathFor(path, kind);
        if (memo) {
            const std::string memoTemp = CreateSiblingTempFile(memoPath);
            rewrite.moves.emplace_back(memoTemp, memoPath);
            DbfMemoFile::Create(memoTemp, kind);
        }
        // The companions of a table that had this name belong to the old table.
        for (std::string &old : DbfCompanionFiles(path))
            if (!memo || old != memoPath)
                rewrite.removals.push_back(std::move(old));
        DbfCommitRewrite(path, rewrite);
    } catch (...) {
        DbfDiscardRewrite(path, rewrite);
        throw;
    }
}

} // namespace vellum::engine
