// ParadoxTable: header, field descriptors, block chain and field values of a Paradox table.
#include "engine/paradox/paradox_table.h"

#include "engine/paradox/paradox_bytes.h"

#include "engine/codepage.h"
#include "engine/date_time.h"
#include "engine/dbf/dbf_rewrite.h"
#include "engine/error.h"
#include "engine/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace vellum::engine {

using namespace paradox_bytes;

namespace {

// Days from 0001-01-01 (day 1) to 1899-12-30, the origin of date-time values.
constexpr double kDateOffset = 693594;
constexpr double kMsPerDay = 86400000.0;
// Each data block starts with three 16-bit fields: the next block in the chain (0 ends it), the
// previous block, and the offset of the last record from the first one, negative when the block is
// empty; the records follow.
constexpr int kBlockHeader = 6;

// A big-endian integer stored with its sign bit flipped (so that bytes sort as numbers).
std::int64_t StoredInteger(std::string_view bytes)
{
    // Reads the bytes as one unsigned big-endian number, then flips the top bit of its width. For
    // a 2-byte field, 0x80 0x05 gives 0x8005 ^ 0x8000 = 5, while 0x7F 0xFF gives 0xFFFF, whose now
    // set top bit is extended through all 64 bits to give -1.
    std::uint64_t raw = 0;
    for (char c : bytes)
        raw = (raw << 8) | static_cast<unsigned char>(c);
    const int bits = static_cast<int>(bytes.size()) * 8;
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    raw ^= sign;
    if (raw & sign) // negative: extend the sign
        raw |= ~((sign << 1) - 1);
    return static_cast<std::int64_t>(raw);
}

// A big-endian double stored so that bytes sort as numbers: positive values with the sign bit
// set, negative values with every bit inverted.
double StoredDouble(std::string_view bytes)
{
    unsigned char b[8];
    std::memcpy(b, bytes.data(), 8);
    // Expects exactly 8 bytes. A set top bit marks a stored positive value and is simply cleared;
    // otherwise every byte is inverted, which restores both the sign bit and the magnitude of a
    // negative value. The bytes are then assembled big-endian and reinterpreted as a double.
    if (b[0] & 0x80)
        b[0] ^= 0x80;
    else
        for (auto &c : b)
            c = static_cast<unsigned char>(~c);
    std::uint64_t raw = 0;
    for (unsigned char c : b)
        raw = (raw << 8) | c;
    double v;
    std::memcpy(&v, &raw, 8);
    return v;
}

// Accepts exactly the codes listed in ParadoxType; ReadHeader rejects a descriptor with any other
// code, so every field type DecodeValue meets has a case there.
bool IsKnownType(unsigned code)
{
    switch (static_cast<ParadoxType>(code)) {
    case ParadoxType::Alpha:
    case ParadoxType::Date:
    case ParadoxType::Short:
    case ParadoxType::Long:
    case ParadoxType::Money:
    case ParadoxType::Number:
    case ParadoxType::Logical:
    case ParadoxType::Memo:
    case ParadoxType::Binary:
    case ParadoxType::FmtMemo:
    case ParadoxType::Ole:
    case ParadoxType::Graphic:
    case ParadoxType::Time:
    case ParadoxType::TimeStamp:
    case ParadoxType::AutoInc:
    case ParadoxType::Bcd:
    case ParadoxType::Bytes:
        return true;
    }
    return false;
}

} // namespace

// ReadHeader checks each descriptor's size against this. BCD is 17 bytes: one for the sign and
// decimals and 16 holding 32 digit nibbles. Alpha, Bytes and the blob types return 0 because the
// descriptor gives their width.
int ParadoxFixedSize(ParadoxType t)
{
    switch (t) {
    case ParadoxType::Date:
    case ParadoxType::Long:
    case ParadoxType::Time:
    case ParadoxType::AutoInc:
        return 4;
    case ParadoxType::Short:
        return 2;
    case ParadoxType::Money:
    case ParadoxType::Number:
    case ParadoxType::TimeStamp:
        return 8;
    case ParadoxType::Logical:
        return 1;
    case ParadoxType::Bcd:
        return 17;
    default:
        return 0;
    }
}

// Tries the upper-case extension first, then the lower-case one: for "t.db" and ".mb" it checks
// "t.MB" and then "t.mb", so a mixed-case name such as "t.Mb" is not found. Errors from the file
// check go into the error_code and count as no file.
std::string ParadoxSiblingFile(const std::string &tablePath, std::string_view extension)
{
    namespace fs = std::filesystem;
    fs::path base(tablePath);
    std::string lower(extension), upper(extension);
    for (auto &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto &ext : {upper, lower}) {
        fs::path p = base;
        p.replace_extension(ext);
        std::error_code ec;
        if (fs::is_regular_file(p, ec))
            return p.string();
    }
    return {};
}

// Never returns: every damage report leaves as kErrBadFile with the table path in front.
void ParadoxTable::Fail(const std::string &what) const
{
    throw Error(kErrBadFile, m_path + ": " + what);
}

// ReadHeader lets only versions 3 to 12 through, so the last branch covers 12.
std::string ParadoxTable::VersionText() const
{
    const int v = m_header.version;
    if (v <= 3)
        return "3.0";
    if (v == 4)
        return "3.5";
    if (v <= 9)
        return "4.x";
    if (v <= 11)
        return "5.x";
    return "7.x";
}

ParadoxTable::ParadoxTable() = default;

ParadoxTable::~ParadoxTable()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Close comes first, so an object can be reopened and always starts from empty state.
void ParadoxTable::Open(const std::string &path, int defaultCodePage, bool writable)
{
    Close();
    m_path = path;
    // A pack that was interrupted while renaming its files is completed first.
    DbfFinishRewrite(path, writable);
    if (writable) {
        m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); // a FIFO must not block
        if (m_fd < 0)
            throw Error(kErrReadOnly, path + ": cannot open for writing: " + std::strerror(errno));
    }
    // Any failure while reading closes again, releasing the descriptor and leaving the object as
    // after Close before the error goes on.
    try {
        OpenData(defaultCodePage);
    } catch (...) {
        Close();
        throw;
    }
}

// Loads the entire file into m_data; every later read and write works on this copy, while
// m_fileSize keeps the size found on disk.
void ParadoxTable::OpenData(int defaultCodePage)
{
    const std::string &path = m_path;
    m_data = ReadWholeFile(path);
    m_fileSize = m_data.size();
    ReadHeader();
    // A header code page of 0 means none is named; one that CodePage::Get rejects also falls back
    // to the default.
    m_codePage = m_header.codePage > 0 ? m_header.codePage : defaultCodePage;
    try {
        m_cp = &CodePage::Get(m_codePage);
    } catch (const Error &) {
        m_codePage = defaultCodePage;
        m_cp = &CodePage::Get(m_codePage);
    }
    // CompareKeys folds the case of Alpha keys unless this is set; it is set when the sort order
    // has no name, is named "ascii", or its header byte is 0.
    m_asciiOrder = m_header.sortOrderName.empty() || m_header.sortOrderName == "ascii" ||
                   m_header.sortOrder == 0;
    WalkBlocks();
    // The blob file is shared by all blob fields, so the loop stops at the first one, after
    // opening the file or after reporting it missing once.
    for (const auto &f : m_fields) {
        if (!IsBlob(f.type))
            continue;
        const std::string mb = ParadoxSiblingFile(path, ".mb");
        if (!mb.empty()) {
            m_blobs.Open(mb);
            break;
        }
        // Without its blob file the table is read: blobs kept whole in the record's leader
        // show, the others read as empty. Writing could lose the missing blobs for good.
        std::filesystem::path p(path);
        // The name in the messages follows the case of the table's extension: ".DB" gives ".MB",
        // anything else ".mb".
        p.replace_extension(p.extension().string() == ".DB" ? ".MB" : ".mb");
        m_warnings.push_back("the blob file \"" + p.string() +
                             "\" is missing; blobs not kept in the records read as empty");
        // Closing the descriptor makes IsWritable false, and m_readOnlyReason makes CheckWritable
        // refuse every change with this message.
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_readOnlyReason = "Table \"" + path + "\" can only be read: its blob file \"" +
                           p.string() + "\" is missing";
        break;
    }
}

// Resets the per-file state; shrink_to_fit also hands back the memory of the file copy.
void ParadoxTable::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_data.clear();
    m_data.shrink_to_fit();
    m_records.clear();
    m_liveCount = 0;
    m_chain.clear();
    m_blockIds.clear();
    m_freeBlocks.clear();
    m_leftBlocks.clear();
    m_dirtyBlocks.clear();
    m_newBlocks.clear();
    m_isDirty.clear();
    m_fileSize = 0;
    m_headerDirty = false;
    m_indexesMarked = false;
    m_fields.clear();
    m_header = {};
    m_blobs = {};
    m_cp = nullptr;
    m_readOnlyReason.clear();
    m_warnings.clear();
}

// A removed record makes it false at once. Otherwise the ids met block by block along the chain
// must run 0, 1, 2 and on with none skipped: chain [4, 2] holding {0, 1} and {2} passes, while an
// added record placed before an older one fails.
bool ParadoxTable::ChainIsIdentity() const
{
    if (m_liveCount != m_records.size())
        return false;
    std::uint32_t next = 0;
    for (const int block : m_chain)
        for (const std::uint32_t id : m_blockIds[static_cast<std::size_t>(block)])
            if (id != next++)
                return false;
    return next == m_liveCount;
}

// Concatenates each block's ids in chain order; Unplace erases removed records from the block
// lists, so only live ids appear.
void ParadoxTable::ChainOrder(std::vector<std::uint32_t> &ids) const
{
    ids.clear();
    ids.reserve(m_liveCount);
    for (const int block : m_chain) {
        const auto &b = m_blockIds[static_cast<std::size_t>(block)];
        ids.insert(ids.end(), b.begin(), b.end());
    }
}

// Reads the fixed fields at their byte offsets and checks them, then walks the variable part of
// the header: field descriptors, name pointers, table name, field names and the sort order name.
// Every check throws through Fail.
void ParadoxTable::ReadHeader()
{
    const std::string_view d = m_data;
    // 0x58 bytes is the smallest header; shorter data cannot hold the fields read below.
    if (d.size() < 0x58)
        Fail("too short for a Paradox table");
    auto &h = m_header;
    h.recordSize = static_cast<int>(Le16(d, 0x00));
    h.headerSize = static_cast<int>(Le16(d, 0x02));
    h.fileType = static_cast<unsigned char>(d[0x04]);
    // The byte counts kilobytes: 2 means 2048-byte blocks.
    h.blockSize = static_cast<unsigned char>(d[0x05]) * 1024;
    h.recordCount = Le32(d, 0x06);
    h.fileBlocks = static_cast<int>(Le16(d, 0x0C));
    h.firstBlock = static_cast<int>(Le16(d, 0x0E));
    const int fieldCount = static_cast<int>(Le16(d, 0x21));
    h.keyFields = static_cast<int>(Le16(d, 0x23));
    h.sortOrder = static_cast<unsigned char>(d[0x29]);
    h.version = static_cast<unsigned char>(d[0x39]);
    h.autoIncrement = Le32(d, 0x49);
    if (h.fileType != 0 && h.fileType != 2)
        Fail("not a Paradox table (file type " + std::to_string(h.fileType) + ")");
    if (h.version < 3 || h.version > 12)
        Fail("unknown Paradox version " + std::to_string(h.version));
    if (h.blockSize == 0 || h.blockSize > 32 * 1024)
        Fail("bad block size");
    // At least one record must fit in a block after its 6-byte header.
    if (h.recordSize == 0 || h.recordSize + kBlockHeader > h.blockSize)
        Fail("bad record size " + std::to_string(h.recordSize));
    if (h.headerSize < 0x58 || static_cast<std::size_t>(h.headerSize) > d.size())
        Fail("bad header size");
    if (fieldCount == 0 || h.keyFields > fieldCount)
        Fail("bad field count");
    // Version 5 and later have the longer 0x78-byte header, with the encryption word at 0x5C and
    // the code page at 0x6A; older files keep the encryption word at 0x25 and name no code page.
    const bool extended = h.version >= 5;
    std::size_t pos = extended ? 0x78 : 0x58;
    if (extended) {
        if (d.size() < 0x78)
            Fail("header cut short");
        h.encrypted = Le32(d, 0x5C) != 0;
        h.codePage = static_cast<int>(Le16(d, 0x6A));
    } else {
        h.encrypted = Le32(d, 0x25) != 0;
    }
    const std::size_t headerEnd = static_cast<std::size_t>(h.headerSize);
    // Each descriptor is two bytes, a type code and a size.
    if (pos + fieldCount * 2ull > headerEnd)
        Fail("field descriptors run past the header");
    int offset = 0;
    for (int i = 0; i < fieldCount; ++i) {
        ParadoxField f;
        const auto code = static_cast<unsigned char>(d[pos]);
        const auto size = static_cast<unsigned char>(d[pos + 1]);
        pos += 2;
        if (!IsKnownType(code))
            Fail("field " + std::to_string(i + 1) + " has unknown type " + std::to_string(code));
        f.type = static_cast<ParadoxType>(code);
        f.size = size;
        // For BCD the size byte holds the number of decimals; the field itself always takes 17
        // bytes.
        if (f.type == ParadoxType::Bcd) {
            f.decimals = size;
            f.size = 17;
        }
        const int fixed = ParadoxFixedSize(f.type);
        if (fixed != 0 && f.size != fixed)
            Fail("field " + std::to_string(i + 1) + " has size " + std::to_string(f.size));
        // A blob field ends in a 10-byte trailer (.mb offset, length and two more bytes); the
        // bytes before it are the leader, which can hold a short blob whole.
        if (IsBlob(f.type) && f.size < 10)
            Fail("blob field " + std::to_string(i + 1) + " is shorter than its pointer");
        if (f.size == 0)
            Fail("field " + std::to_string(i + 1) + " has size 0");
        // Fields lie back to back in descriptor order, so their sizes must add up exactly to the
        // record size.
        f.offset = offset;
        offset += f.size;
        m_fields.push_back(std::move(f));
    }
    if (offset != h.recordSize)
        Fail("field sizes do not add up to the record size");
    // The table name pointer and one pointer per field name, then the table name and the
    // field names, each ended by a zero byte.
    pos += 4 + fieldCount * 4ull;
    // The table name has a fixed zero-padded width, 261 bytes in version 12 and 79 before; it is
    // cut at its first zero byte, or takes the whole width if there is none.
    const std::size_t tableNameSize = h.version >= 12 ? 261 : 79;
    if (pos + tableNameSize > headerEnd)
        Fail("field names run past the header");
    h.tableName = std::string(
        d.substr(pos, tableNameSize).substr(0, d.substr(pos, tableNameSize).find('\0')));
    pos += tableNameSize;
    // Field names follow one another, each ended by a zero that must lie inside the header.
    for (auto &f : m_fields) {
        const std::size_t end = d.find('\0', pos);
        if (end == std::string_view::npos || end >= headerEnd)
            Fail("field names run past the header");
        f.name = std::string(d.substr(pos, end - pos));
        pos = end + 1;
    }
    // Field numbers, then the name of the sort order.
    pos += fieldCount * 2ull;
    // The sort order name is optional: if it is absent or not ended inside the header it stays
    // empty, and m_asciiOrder then comes out true.
    if (pos < headerEnd) {
        const std::size_t end = d.find('\0', pos);
        if (end != std::string_view::npos && end < headerEnd)
            h.sortOrderName = std::string(d.substr(pos, end - pos));
    }
}

// Follows the links from firstBlock, giving the records ids in chain order, and fails on links
// past the file, loops, or blocks claiming more records than they hold. For a writable table it
// then drops empty blocks from the chain in memory.
void ParadoxTable::WalkBlocks()
{
    const auto &h = m_header;
    if (h.encrypted)
        throw Error(kErrNotSupported, m_path + ": encrypted Paradox tables are not supported");
    const std::size_t size = m_data.size();
    // Rounds up so a cut-short last block still counts: with 2048-byte header and blocks, a
    // 4196-byte file has (4196 - 2048 + 2047) / 2048 = 2 blocks.
    const std::size_t blocks = size > static_cast<std::size_t>(h.headerSize)
                                   ? (size - h.headerSize + h.blockSize - 1) / h.blockSize
                                   : 0;
    m_records.clear();
    if (h.recordCount > 0)
        m_records.reserve(std::min<std::size_t>(h.recordCount, size / h.recordSize));
    // Links are 16-bit, so no block past 65535 can be reached.
    if (blocks > 0xFFFF)
        Fail("more blocks than a table can link");
    m_chain.clear();
    // Indexed by block number; entry 0 stays unused since numbering starts at 1 and 0 ends a
    // chain.
    m_blockIds.assign(blocks + 1, {});
    std::vector<bool> seen(blocks + 1, false);
    std::size_t block = static_cast<std::size_t>(h.firstBlock);
    while (block != 0) {
        if (block > blocks)
            Fail("block link " + std::to_string(block) + " leads past the end of the file");
        if (seen[block])
            Fail("block links loop at block " + std::to_string(block));
        seen[block] = true;
        m_chain.push_back(static_cast<int>(block));
        const std::size_t start = h.headerSize + (block - 1) * h.blockSize;
        // The last block of a file may be cut short; its records must still be whole.
        const std::string_view b = std::string_view(m_data).substr(start, h.blockSize);
        if (b.size() < kBlockHeader)
            Fail("block " + std::to_string(block) + " is cut short");
        const std::size_t next = Le16(b, 0);
        // Signed offset of the last record: with 20-byte records, 40 means 40 / 20 + 1 = 3
        // records, and a negative value (NewBlock writes -20) means an empty block.
        const auto lastOffset = static_cast<std::int16_t>(Le16(b, 4));
        if (lastOffset >= 0) {
            const std::size_t count = static_cast<std::size_t>(lastOffset) / h.recordSize + 1;
            if (kBlockHeader + count * h.recordSize > b.size())
                Fail("block " + std::to_string(block) + " claims more records than it holds");
            if (count > static_cast<std::size_t>(RecordsPerBlock()))
                Fail("block " + std::to_string(block) + " claims more records than it holds");
            auto &ids = m_blockIds[block];
            for (std::size_t i = 0; i < count; ++i) {
                ids.push_back(static_cast<std::uint32_t>(m_records.size()));
                m_records.push_back(start + kBlockHeader + i * h.recordSize);
            }
        }
        block = next;
    }
    m_liveCount = static_cast<std::uint32_t>(m_records.size());
    // Blocks outside the chain (emptied, or written by an interrupted change) are free.
    m_freeBlocks.clear();
    // Pushed from the highest number down, so NewBlock, which takes from the back, first reuses
    // the lowest free block found here.
    for (std::size_t b = blocks; b >= 1; --b)
        if (!seen[b])
            m_freeBlocks.push_back(static_cast<int>(b));
    m_isDirty.assign(blocks + 1, false);
    // A read-only table stops here. For writing, m_data is then padded with zeros to whole blocks,
    // so BlockStart of every block lies inside it.
    if (!IsWritable())
        return;
    // New blocks go after the last whole block.
    m_data.resize(h.headerSize + blocks * static_cast<std::size_t>(h.blockSize), '\0');
    // Records are placed by the first key of each block: empty blocks leave the chain (in
    // memory; on disk with the next change).
    std::vector<int> chain;
    for (const int b : m_chain)
        if (!m_blockIds[static_cast<std::size_t>(b)].empty())
            chain.push_back(b);
    if (chain.size() == m_chain.size())
        return;
    // Dropped blocks go to m_leftBlocks, not m_freeBlocks: the file still links to them until the
    // next Flush writes the new links.
    for (const int b : m_chain)
        if (m_blockIds[static_cast<std::size_t>(b)].empty())
            m_leftBlocks.push_back(b);
    // If every block is empty, one is kept, leaving the table with a single empty block in its
    // chain.
    if (chain.empty()) {
        chain.push_back(m_leftBlocks.back());
        m_leftBlocks.pop_back();
    }
    m_chain = std::move(chain);
    // SetLinks rewrites both links of every block in the new chain and marks each dirty;
    // m_headerDirty stays false, so nothing reaches the disk until a change leads to a Flush.
    for (std::size_t i = 0; i < m_chain.size(); ++i)
        SetLinks(m_chain[i], i + 1 < m_chain.size() ? m_chain[i + 1] : 0,
                 i > 0 ? m_chain[i - 1] : 0);
}

// The last 10 bytes of the field hold the .mb offset and the length; whatever precedes them is the
// leader. With a 20-byte field the leader is 10 bytes, so an 8-byte blob is read straight from the
// record and a 30-byte one from the blob file. A length of 0 is a null value.
void ParadoxTable::DecodeBlob(const ParadoxField &f, std::string_view bytes, Value &out) const
{
    const std::size_t leader = bytes.size() - 10;
    const std::uint32_t offset = Le32(bytes, leader);
    const std::uint32_t length = Le32(bytes, leader + 4);
    if (length == 0) {
        out.SetNull();
        return;
    }
    std::string_view data;
    if (length <= leader) {
        data = bytes.substr(0, length);
    } else {
        if (!m_blobs.IsOpen()) { // missing: told at open
            out.SetNull();
            return;
        }
        data = m_blobs.Read(offset, length);
    }
    // Memos are converted from the table's code page; the other blob types come back as raw bytes.
    if (f.type == ParadoxType::Memo)
        out.TextBuffer() = m_cp->ToUtf8(data);
    else
        out.TextBuffer().assign(data.data(), data.size());
}

void ParadoxTable::DecodeValue(std::string_view record, int field, Value &out) const
{
    const ParadoxField &f = m_fields[static_cast<std::size_t>(field)];
    const std::string_view bytes = record.substr(f.offset, f.size);
    // All-zero bytes are an empty field for the fixed types and Alpha; Bytes keeps its zeros as
    // data, and blobs decide emptiness by their stored length.
    if (f.type != ParadoxType::Bytes && !IsBlob(f.type) && AllZero(bytes)) {
        out.SetNull();
        return;
    }
    switch (f.type) {
    case ParadoxType::Alpha: {
        // Alpha text ends at the first zero byte or at the field's end.
        const std::string_view text = bytes.substr(0, bytes.find('\0'));
        out.TextBuffer() = m_cp->ToUtf8(text);
        break;
    }
    case ParadoxType::Short:
    case ParadoxType::Long:
    case ParadoxType::AutoInc:
        out.SetInt(StoredInteger(bytes));
        break;
    case ParadoxType::Number:
        out.SetFloat(StoredDouble(bytes));
        break;
    case ParadoxType::Money:
        out.SetCurrency(Currency::FromDouble(StoredDouble(bytes)));
        break;
    case ParadoxType::Date:
        // Stored day numbers count from 0001-01-01 as day 1, so 693594 maps to 0, the 1899-12-30
        // origin, and 693595 to the day after.
        out.SetDateTime(static_cast<double>(StoredInteger(bytes)) - kDateOffset);
        break;
    case ParadoxType::Time:
        // Milliseconds since midnight become a fraction of a day: 43200000 gives 0.5.
        out.SetDateTime(static_cast<double>(StoredInteger(bytes)) / kMsPerDay);
        break;
    case ParadoxType::TimeStamp: {
        // Milliseconds since the start of day 0; before that they are negative, and floor
        // division keeps the time of day counting forward from the start of its day.
        const auto ms = static_cast<long long>(std::llround(StoredDouble(bytes)));
        const auto msPerDay = static_cast<long long>(kMsPerDay);
        // For ms = -1, day is 0 - 1 = -1 and msOfDay is 86399999, the last millisecond of the day
        // before, instead of a negative time.
        const long long day = ms / msPerDay - (ms % msPerDay < 0 ? 1 : 0);
        const long long msOfDay = ms - day * msPerDay;
        out.SetDateTime(ComposeDateTime(day - static_cast<long long>(kDateOffset),
                                        static_cast<double>(msOfDay) / kMsPerDay));
        break;
    }
    case ParadoxType::Logical:
        // 0x80 reads as false and any other nonzero byte as true; zero was already null.
        out.SetBool(static_cast<unsigned char>(bytes[0]) != 0x80);
        break;
    case ParadoxType::Bytes:
        out.TextBuffer().assign(bytes.data(), bytes.size());
        break;
    case ParadoxType::Bcd: {
        // 34 nibbles: sign and decimals in the first byte, then 32 digits of which the last
        // `decimals` follow the point; negative values have every digit inverted.
        const auto first = static_cast<unsigned char>(bytes[0]);
        if ((first & 0xC0) == 0) { // neither the sign bit nor the "filled" bit: blank
            out.SetNull();
            break;
        }
        // A clear sign bit means negative, and each digit nibble is then stored inverted, so XOR
        // with 0x0F restores it.
        const bool negative = !(first & 0x80);
        const unsigned mask = negative ? 0x0F : 0x00;
        std::string &text = out.TextBuffer();
        text.clear();
        if (negative)
            text += '-';
        // With 2 decimals the first 30 digit nibbles are the integer part and the point goes
        // before the 31st; nibbles 0 and 1 (the first byte) are skipped, and odd positions take
        // the low nibble.
        const int intDigits = 32 - f.decimals;
        for (int i = 2; i < 34; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i / 2)]);
            const unsigned nibble = ((i % 2) ? (byte & 0x0F) : (byte >> 4)) ^ mask;
            if (i - 2 == intDigits)
                text += '.';
            // A nibble above 9 is read as 9.
            text += static_cast<char>('0' + (nibble > 9 ? 9 : nibble));
        }
        // The digit string, such as "000…123.45", is parsed with strtod into the value.
        out.SetFloat(std::strtod(text.c_str(), nullptr));
        break;
    }
    case ParadoxType::Memo:
    case ParadoxType::Binary:
    case ParadoxType::FmtMemo:
    case ParadoxType::Ole:
    case ParadoxType::Graphic:
        DecodeBlob(f, bytes, out);
        break;
    }
}

} // namespace vellum::engine
