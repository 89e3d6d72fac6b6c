// ParadoxTable writing: encoding values into records, placing records in key order in the
// block chain (splitting full blocks), and writing changed blocks before the header.
#include "engine/paradox/paradox_table.h"

#include "engine/codepage.h"
#include "engine/date_time.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/paradox/paradox_bytes.h"
#include "engine/paradox/paradox_primary_index.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace vellum::engine {

using namespace paradox_bytes;

namespace {

constexpr double kDateOffset = 693594;
constexpr double kMsPerDay = 86400000.0;
// Same date constants and block layout as the reading side, so written values decode back through
// DecodeValue.
constexpr std::size_t kBlockHeader = 6;

// An integer big-endian with its sign bit flipped, so that the bytes sort as numbers.
void StoreInteger(char *out, std::int64_t v, int size)
{
    // Inverse of StoredInteger: flips the top bit of the field's width and writes the low `size`
    // bytes big-endian. In 2 bytes, 5 becomes 0x80 0x05 and -1 becomes 0x7F 0xFF, while -32768
    // would become 0x00 0x00, the empty field.
    auto raw = static_cast<std::uint64_t>(v);
    raw ^= std::uint64_t{1} << (size * 8 - 1);
    for (int i = size - 1; i >= 0; --i) {
        out[i] = static_cast<char>(raw & 0xFF);
        raw >>= 8;
    }
}

// A double big-endian: positive values with the sign bit set, negative ones inverted.
void StoreDouble(char *out, double v)
{
    // Inverse of StoredDouble: 1.0 (0x3FF0…) is written as 0xBF 0xF0 …, and -1.0 (0xBFF0…)
    // inverted to 0x40 0x0F 0xFF …, so a bytewise comparison orders them as numbers.
    std::uint64_t raw;
    std::memcpy(&raw, &v, 8);
    if (raw >> 63)
        raw = ~raw;
    else
        raw |= std::uint64_t{1} << 63;
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<char>(raw & 0xFF);
        raw >>= 8;
    }
}

// 32 decimal digits with the decimals last; the first byte holds the sign and the decimals,
// the digits of a negative value are inverted.
void StoreBcd(char *out, const Value &v, int decimals)
{
    // Text values are taken as written; other values are formatted with exactly `decimals` places,
    // which rounds them.
    std::string text;
    if (v.kind() == ValueKind::Text) {
        text = v.textValue();
    } else {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v.ToFloat());
        text = buf;
    }
    bool negative = false;
    std::string intPart, fracPart;
    bool inFraction = false;
    // A lenient parse: a '-' anywhere makes the value negative, '.' or ',' starts the fraction,
    // and every other non-digit is ignored.
    for (char c : text) {
        if (c == '-')
            negative = true;
        else if (c == '.' || c == ',')
            inFraction = true;
        else if (c >= '0' && c <= '9')
            (inFraction ? fracPart : intPart) += c;
    }
    // The fraction is cut or zero-padded to the field's decimals without rounding: with 2
    // decimals, text "3.14159" keeps "14" and "3.5" becomes "50".
    fracPart.resize(static_cast<std::size_t>(decimals), '0');
    const int intDigits = 32 - decimals;
    // Leading zeros do not count against the integer width; an all-zero integer part becomes
    // empty.
    intPart.erase(0, intPart.find_first_not_of('0'));
    if (static_cast<int>(intPart.size()) > intDigits)
        throw Error(kErrConversion, text + " has too many digits for a BCD field");
    // Always 32 digits: with 2 decimals, 123.45 becomes 27 zeros, "123" and "45".
    const std::string digits =
        std::string(static_cast<std::size_t>(intDigits) - intPart.size(), '0') + intPart + fracPart;
    // A zero value is stored as positive even if the text had a minus sign.
    if (digits.find_first_not_of('0') == std::string::npos)
        negative = false;
    const unsigned mask = negative ? 0x0F : 0x00;
    // 0x80 is the positive sign, 0x40 the filled bit that DecodeValue uses to tell a value from a
    // blank field, and the low bits hold the decimals.
    out[0] = static_cast<char>((negative ? 0x00 : 0x80) | 0x40 | decimals);
    // Packs two digits per byte into bytes 1 to 16, high nibble first.
    for (int i = 0; i < 32; i += 2) {
        const unsigned hi =
            (static_cast<unsigned>(digits[static_cast<std::size_t>(i)] - '0')) ^ mask;
        const unsigned lo =
            (static_cast<unsigned>(digits[static_cast<std::size_t>(i + 1)] - '0')) ^ mask;
        out[1 + i / 2] = static_cast<char>((hi << 4) | lo);
    }
}

} // namespace

// The missing-blob reason is checked first, so a table opened for writing without its blob file
// reports that reason rather than the generic message.
void ParadoxTable::CheckWritable() const
{
    if (!m_readOnlyReason.empty())
        throw Error(kErrReadOnly, m_readOnlyReason);
    if (!IsWritable())
        throw Error(kErrReadOnly, m_path + ": the table is open for reading only");
}

// Memo text goes back to the table's code page first. An empty blob leaves the field's zeros,
// which DecodeBlob reads as length 0, a null value. Data longer than the leader is added to the
// .mb file and only its first leader bytes go into the record; shorter data lives in the leader
// alone, with pointer 0. For a 20-byte field, a 30-byte memo gets a blob pointer and its first 10
// bytes inline.
void ParadoxTable::EncodeBlob(const ParadoxField &f, const Value &v, char *out)
{
    std::string data = f.type == ParadoxType::Memo ? m_cp->FromUtf8(v.textValue()) : v.textValue();
    if (data.empty())
        return;
    const std::size_t leader = static_cast<std::size_t>(f.size) - 10;
    std::uint32_t pointer = 0;
    if (data.size() > leader) {
        if (!m_blobs.IsOpen())
            Fail("field " + f.name + " needs the blob file, which is missing");
        pointer = m_blobs.Add(data);
    }
    std::memcpy(out, data.data(), std::min(leader, data.size()));
    Put32(out + leader, pointer);
    Put32(out + leader + 4, static_cast<std::uint32_t>(data.size()));
    Put16(out + leader + 8, 1);
}

// Starts from an all-zero record, so null values, and fields past the end of `values`, stay zeros,
// which DecodeValue reads as empty. Integers out of range and BCD values with too many digits
// throw kErrConversion.
std::string ParadoxTable::EncodeRecord(const std::vector<Value> &values, std::uint32_t previous)
{
    CheckWritable();
    std::string record(static_cast<std::size_t>(m_header.recordSize), '\0');
    for (std::size_t i = 0; i < m_fields.size() && i < values.size(); ++i) {
        const ParadoxField &f = m_fields[i];
        const Value &v = values[i];
        if (v.IsNull())
            continue;
        char *out = record.data() + f.offset;
        switch (f.type) {
        case ParadoxType::Alpha: {
            const std::string bytes =
                m_cp->FromUtf8(v.kind() == ValueKind::Text ? v.textValue() : v.ToText());
            // FitBytes decides how many of the converted bytes are copied into the field's width;
            // the rest of the field stays zero.
            std::memcpy(out, bytes.data(), m_cp->FitBytes(bytes, static_cast<std::size_t>(f.size)));
            break;
        }
        case ParadoxType::Short:
        case ParadoxType::Long:
        case ParadoxType::AutoInc: {
            // The smallest value of each size is the empty field.
            const std::int64_t n = v.ToInt();
            // For 2 bytes the limit is 32767, so -32768, whose stored form is all zeros, is
            // refused along with anything further out.
            const std::int64_t limit = (std::int64_t{1} << (f.size * 8 - 1)) - 1;
            if (n < -limit || n > limit)
                throw Error(kErrConversion, "Field " + f.name + ": " + std::to_string(n) +
                                                " is out of the field's range");
            StoreInteger(out, n, f.size);
            break;
        }
        case ParadoxType::Number:
            StoreDouble(out, v.ToFloat());
            break;
        case ParadoxType::Money:
            StoreDouble(out, v.ToCurrency().ToDouble());
            break;
        case ParadoxType::Date:
            // Whole days of the value plus the offset give the stored day number, the inverse of
            // DecodeValue's Date case.
            StoreInteger(out,
                         static_cast<std::int64_t>(
                             std::floor(LinearDaysOfDateTime(v.ToDateTime())) + kDateOffset),
                         4);
            break;
        case ParadoxType::Time: {
            const double dt = LinearDaysOfDateTime(v.ToDateTime());
            auto ms = static_cast<std::int64_t>(std::llround((dt - std::floor(dt)) * kMsPerDay));
            // Rounding a fraction just under 1 can reach 86400000, a whole day, so the result is
            // capped at the last millisecond of the day.
            StoreInteger(out, std::min<std::int64_t>(ms, 86399999), 4);
            break;
        }
        case ParadoxType::TimeStamp:
            // Days since the origin, shifted to count from day 1 of year 1, times milliseconds per
            // day, rounded and stored as a double; DecodeValue's floor division splits it back
            // into day and time.
            StoreDouble(
                out, std::round((LinearDaysOfDateTime(v.ToDateTime()) + kDateOffset) * kMsPerDay));
            break;
        case ParadoxType::Logical:
            // 0x81 for true and 0x80 for false: never zero, so a set logical is never read as
            // empty.
            out[0] = static_cast<char>(v.ToBool() ? 0x81 : 0x80);
            break;
        case ParadoxType::Bytes: {
            const std::string &bytes = v.textValue();
            // Longer data is cut to the field size; shorter data leaves the rest zero.
            std::memcpy(out, bytes.data(), std::min<std::size_t>(bytes.size(), f.size));
            break;
        }
        case ParadoxType::Bcd:
            StoreBcd(out, v, f.decimals);
            break;
        case ParadoxType::Memo:
        case ParadoxType::Binary:
        case ParadoxType::FmtMemo:
        case ParadoxType::Ole:
        case ParadoxType::Graphic: {
            // When replacing a live record whose blob decodes to the same text, the old field
            // bytes, .mb pointer included, are copied instead of adding the blob again.
            if (previous != kParadoxNoRecord && previous < m_records.size() && IsLive(previous)) {
                const std::string_view before = RecordBytes(previous).substr(f.offset, f.size);
                Value old;
                DecodeValue(RecordBytes(previous), static_cast<int>(i), old);
                if (old.kind() == ValueKind::Text && old.textValue() == v.textValue()) {
                    std::memcpy(out, before.data(), before.size());
                    break;
                }
            }
            EncodeBlob(f, v, out);
            break;
        }
        }
    }
    return record;
}

// Copies the other table's raw record, so both must share the field layout. Blobs held in the
// leader travel with the bytes; for each blob stored in the source's .mb file the data is read
// there, added to this table's blob file and the pointer in the copy rewritten, leaving length and
// leader as they were. A missing blob file on either side throws, naming that table.
std::string ParadoxTable::AdoptRecord(const ParadoxTable &from, std::uint32_t id)
{
    CheckWritable();
    std::string record(from.RecordBytes(id));
    for (const ParadoxField &f : m_fields) {
        if (!IsBlob(f.type))
            continue;
        char *bytes = record.data() + f.offset;
        const std::size_t leader = static_cast<std::size_t>(f.size) - 10;
        const std::string_view field(bytes, static_cast<std::size_t>(f.size));
        const std::uint32_t length = Le32(field, leader + 4);
        if (length <= leader)
            continue;
        if (!from.m_blobs.IsOpen())
            from.Fail("field " + f.name + " needs the blob file, which is missing");
        const std::string_view data = from.m_blobs.Read(Le32(field, leader), length);
        if (!m_blobs.IsOpen())
            Fail("field " + f.name + " needs the blob file, which is missing");
        Put32(bytes + leader, m_blobs.Add(data));
    }
    return record;
}

// The first keyFields fields form the key and are compared in order, giving -1, 0 or 1. Numbers
// and dates are stored so that their bytes sort as numbers, so memcmp orders them.
int ParadoxTable::CompareKeys(std::string_view a, std::string_view b) const
{
    for (int k = 0; k < m_header.keyFields; ++k) {
        const ParadoxField &f = m_fields[static_cast<std::size_t>(k)];
        const std::string_view x = a.substr(f.offset, f.size), y = b.substr(f.offset, f.size);
        // Case is folded first and memcmp still runs when the folded bytes match, so case only
        // breaks ties: "abc" sorts before "ABD" but after "ABC", since 'a' (0x61) is above 'A'
        // (0x41).
        if (f.type == ParadoxType::Alpha && !m_asciiOrder) {
            // Sort orders other than ASCII put letters together regardless of case.
            for (std::size_t i = 0; i < x.size(); ++i) {
                const int cx = std::tolower(static_cast<unsigned char>(x[i]));
                const int cy = std::tolower(static_cast<unsigned char>(y[i]));
                if (cx != cy)
                    return cx < cy ? -1 : 1;
            }
        }
        const int c = std::memcmp(x.data(), y.data(), x.size());
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

// Two binary searches: first over the chain by each block's first key, then within the chosen
// block for the first slot whose key is not less than the record's. Returns whether that slot
// holds an equal key; otherwise slot is where the record would go.
bool ParadoxTable::Locate(std::string_view record, std::size_t &chainIndex, std::size_t &slot) const
{
    chainIndex = 0;
    slot = 0;
    if (m_chain.empty() || m_liveCount == 0)
        return false;
    // The last block whose first record's key is not greater than the key.
    std::size_t lo = 0, hi = m_chain.size();
    // chain[lo] stays the last block known to start at or below the key: with first keys 10, 50
    // and 90, key 60 lands in the second block and key 5 in the first, at slot 0.
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const auto &ids = m_blockIds[static_cast<std::size_t>(m_chain[mid])];
        if (CompareKeys(RecordBytes(ids.front()), record) <= 0)
            lo = mid;
        else
            hi = mid;
    }
    chainIndex = lo;
    const auto &ids = m_blockIds[static_cast<std::size_t>(m_chain[lo])];
    std::size_t a = 0, b = ids.size();
    while (a < b) {
        const std::size_t mid = a + (b - a) / 2;
        if (CompareKeys(RecordBytes(ids[mid]), record) < 0)
            a = mid + 1;
        else
            b = mid;
    }
    slot = a;
    return a < ids.size() && CompareKeys(RecordBytes(ids[a]), record) == 0;
}

// Unkeyed tables have no key to match, so they never report a duplicate.
std::uint32_t ParadoxTable::FindKey(std::string_view record) const
{
    if (!IsKeyed())
        return kParadoxNoRecord;
    std::size_t chainIndex, slot;
    if (!Locate(record, chainIndex, slot))
        return kParadoxNoRecord;
    return m_blockIds[static_cast<std::size_t>(m_chain[chainIndex])][slot];
}

// Numbers auto increment fields from the header's counter. When adding, a null field gets the next
// number: counter 7 gives 8. Otherwise the stored value can only raise the counter, so adding a
// record holding 20 leaves it at 20. Negative stored values read as above 0x7FFFFFFF and are
// ignored. Several auto increment fields share the one counter.
void ParadoxTable::AssignAutoIncrement(std::string &record, bool adding)
{
    std::uint32_t next = m_header.autoIncrement;
    for (const ParadoxField &f : m_fields) {
        if (f.type != ParadoxType::AutoInc)
            continue;
        char *bytes = record.data() + f.offset;
        if (adding && AllZero(std::string_view(bytes, 4))) {
            StoreInteger(bytes, ++next, 4);
        } else {
            const std::int64_t v = static_cast<std::int64_t>(
                ((static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0]) ^ 0x80) << 24) |
                 (static_cast<unsigned char>(bytes[1]) << 16) |
                 (static_cast<unsigned char>(bytes[2]) << 8) |
                 static_cast<unsigned char>(bytes[3])));
            if (v > static_cast<std::int64_t>(next) && v <= 0x7FFFFFFF)
                next = static_cast<std::uint32_t>(v);
        }
    }
    m_header.autoIncrement = next;
}

std::uint32_t ParadoxTable::Add(std::string record)
{
    CheckWritable();
    if (record.size() != static_cast<std::size_t>(m_header.recordSize))
        throw Error(kErrGeneral, m_path + ": record of the wrong size");
    // Saved so that a key violation or a failed placement hands back the number taken.
    const std::uint32_t counter = m_header.autoIncrement;
    AssignAutoIncrement(record, true);
    // The key is checked after numbering, since an auto increment field may be part of the key.
    if (FindKey(record) != kParadoxNoRecord) {
        m_header.autoIncrement = counter;
        throw Error(kErrKeyViolation, m_path + ": Key violation");
    }
    // Keeps every id below kParadoxNoRecord, which means no record.
    if (m_records.size() >= 0xFFFFFFFEu)
        Fail("too many records");
    const auto id = static_cast<std::uint32_t>(m_records.size());
    // The id's entry must exist before Place, which writes the record's offset into it.
    m_records.push_back(kGone);
    try {
        Place(id, record);
    } catch (...) {
        m_records.pop_back();
        m_header.autoIncrement = counter;
        throw;
    }
    ++m_liveCount;
    m_headerDirty = true;
    return id;
}

void ParadoxTable::Update(std::uint32_t id, std::string record)
{
    CheckWritable();
    if (id >= m_records.size() || !IsLive(id))
        throw Error(kErrGeneral, m_path + ": no such record");
    if (record.size() != static_cast<std::size_t>(m_header.recordSize))
        throw Error(kErrGeneral, m_path + ": record of the wrong size");
    // Here auto increment fields keep their values and can only raise the counter.
    AssignAutoIncrement(record, false);
    // A copy, because Unplace shifts the bytes that RecordBytes points into.
    const std::string old(RecordBytes(id));
    // Only a changed key in a keyed table moves the record; otherwise it is overwritten where it
    // lies.
    if (IsKeyed() && CompareKeys(old, record) != 0) {
        const std::uint32_t other = FindKey(record);
        if (other != kParadoxNoRecord && other != id)
            throw Error(kErrKeyViolation, m_path + ": Key violation");
        Unplace(id);
        try {
            Place(id, record);
        } catch (...) {
            // If placing the new bytes fails, the old record goes back to its key's place before
            // the error goes on.
            Place(id, old);
            throw;
        }
    } else {
        std::memcpy(m_data.data() + m_records[id], record.data(), record.size());
        MarkDirty(BlockOf(m_records[id]));
    }
    m_headerDirty = true;
}

// The id is never reused: later Adds take new ids after it.
void ParadoxTable::Remove(std::uint32_t id)
{
    CheckWritable();
    if (id >= m_records.size() || !IsLive(id))
        throw Error(kErrGeneral, m_path + ": no such record");
    Unplace(id);
    m_records[id] = kGone;
    --m_liveCount;
    m_headerDirty = true;
}

// m_isDirty grows for blocks added since open and keeps a block from entering m_dirtyBlocks twice.
void ParadoxTable::MarkDirty(int block)
{
    const auto b = static_cast<std::size_t>(block);
    if (m_isDirty.size() <= b)
        m_isDirty.resize(b + 1, false);
    if (!m_isDirty[b]) {
        m_isDirty[b] = true;
        m_dirtyBlocks.push_back(block);
    }
}

// Bytes 0-1 of the block header are the next link and 2-3 the previous one; 0 means none.
void ParadoxTable::SetLinks(int block, int next, int prev)
{
    char *b = m_data.data() + BlockStart(block);
    Put16(b, static_cast<std::uint32_t>(next));
    Put16(b + 2, static_cast<std::uint32_t>(prev));
    MarkDirty(block);
}

// Reuses a free block, one that no link on disk reaches, or else appends a block to m_data; either
// way the block starts zeroed and empty.
int ParadoxTable::NewBlock()
{
    int block;
    if (!m_freeBlocks.empty()) {
        block = m_freeBlocks.back();
        m_freeBlocks.pop_back();
    } else {
        const std::size_t count = (m_data.size() - m_header.headerSize) / m_header.blockSize;
        // Links are 16-bit, so 65535 blocks is the most a table can have.
        if (count >= 0xFFFF)
            throw Error(kErrGeneral, m_path + ": the table is full (65535 blocks)");
        block = static_cast<int>(count) + 1;
        m_data.resize(m_data.size() + m_header.blockSize, '\0');
    }
    char *b = m_data.data() + BlockStart(block);
    std::memset(b, 0, static_cast<std::size_t>(m_header.blockSize));
    // An empty block's last-record offset is -recordSize: with 20-byte records 0xFFEC, which
    // WalkBlocks reads as no records.
    Put16(b + 4, static_cast<std::uint32_t>(-m_header.recordSize) & 0xFFFF);
    if (m_blockIds.size() <= static_cast<std::size_t>(block))
        m_blockIds.resize(static_cast<std::size_t>(block) + 1);
    m_blockIds[static_cast<std::size_t>(block)].clear();
    // Flush writes new blocks before the blocks that will link to them.
    m_newBlocks.push_back(block);
    MarkDirty(block);
    return block;
}

// Replaces a block's records with `bytes` (ids.size() records back to back), zeroes the rest, sets
// the last-record offset to (n - 1) * recordSize and points every listed id at its new slot. The
// links are left to the caller.
void ParadoxTable::StoreBlock(int block, const std::vector<std::uint32_t> &ids,
                              const std::string &bytes)
{
    const std::size_t start = BlockStart(block);
    const std::size_t rs = static_cast<std::size_t>(m_header.recordSize);
    char *b = m_data.data() + start;
    std::memcpy(b + kBlockHeader, bytes.data(), bytes.size());
    std::memset(b + kBlockHeader + bytes.size(), 0,
                static_cast<std::size_t>(m_header.blockSize) - kBlockHeader - bytes.size());
    Put16(b + 4,
          static_cast<std::uint32_t>((static_cast<int>(ids.size()) - 1) * m_header.recordSize) &
              0xFFFF);
    for (std::size_t i = 0; i < ids.size(); ++i)
        m_records[ids[i]] = start + kBlockHeader + i * rs;
    m_blockIds[static_cast<std::size_t>(block)] = ids;
    MarkDirty(block);
}

// Inserts the record's bytes into the chain: into a new first block when the chain is empty, at
// its key's slot in a keyed table with records, and after the last record otherwise. A full block
// is split. Equal keys must have been refused before.
void ParadoxTable::Place(std::uint32_t id, std::string_view record)
{
    const std::size_t rs = static_cast<std::size_t>(m_header.recordSize);
    std::size_t chainIndex = 0, slot = 0;
    if (m_chain.empty()) {
        const int block = NewBlock();
        SetLinks(block, 0, 0);
        m_chain.push_back(block);
    } else if (IsKeyed() && m_liveCount > 0) {
        // Only the position is used; Add and Update have already ruled out an equal key from
        // another record.
        Locate(record, chainIndex, slot);
    } else {
        chainIndex = m_chain.size() - 1;
        slot = m_blockIds[static_cast<std::size_t>(m_chain[chainIndex])].size();
    }
    const int block = m_chain[chainIndex];
    auto &ids = m_blockIds[static_cast<std::size_t>(block)];
    const std::size_t count = ids.size();
    const std::size_t start = BlockStart(block);
    if (count < static_cast<std::size_t>(RecordsPerBlock())) {
        char *base = m_data.data() + start + kBlockHeader;
        // Shifts the records from the slot on up by one, and the loop below moves their ids'
        // offsets along.
        std::memmove(base + (slot + 1) * rs, base + slot * rs, (count - slot) * rs);
        std::memcpy(base + slot * rs, record.data(), rs);
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(slot), id);
        for (std::size_t k = slot; k < ids.size(); ++k)
            m_records[ids[k]] = start + kBlockHeader + k * rs;
        // The new last-record offset is count * recordSize, since the block now holds count + 1
        // records.
        Put16(m_data.data() + start + 4, static_cast<std::uint32_t>(count * rs));
        MarkDirty(block);
        return;
    }
    // The block is full: move the upper part into a new block linked after it. Records added
    // at the end of the table start a new block and leave the full one as it is.
    std::string bytes(m_data, start + kBlockHeader, count * rs);
    // `bytes` and `all` are copies with the new record inserted; NewBlock below can grow m_data
    // and m_blockIds, so nothing may point into them across that call.
    bytes.insert(slot * rs, record.data(), rs);
    std::vector<std::uint32_t> all = ids;
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(slot), id);
    const bool atEnd = slot == count && chainIndex + 1 == m_chain.size();
    // Otherwise the block keeps about half: with 10 records plus the new one, keep is (10 + 1) / 2
    // = 5 and the new block takes the other 6.
    const std::size_t keep = atEnd ? count : (count + 1) / 2;
    const int added = NewBlock();
    const int next = chainIndex + 1 < m_chain.size() ? m_chain[chainIndex + 1] : 0;
    const int prev = chainIndex > 0 ? m_chain[chainIndex - 1] : 0;
    StoreBlock(
        added,
        std::vector<std::uint32_t>(all.begin() + static_cast<std::ptrdiff_t>(keep), all.end()),
        bytes.substr(keep * rs));
    // The new block goes between the split block and its old successor, whose previous link is set
    // to match below.
    SetLinks(added, next, block);
    if (!atEnd)
        StoreBlock(block,
                   std::vector<std::uint32_t>(all.begin(),
                                              all.begin() + static_cast<std::ptrdiff_t>(keep)),
                   bytes.substr(0, keep * rs));
    SetLinks(block, added, prev);
    if (next != 0) {
        Put16(m_data.data() + BlockStart(next) + 2, static_cast<std::uint32_t>(added));
        MarkDirty(next);
    }
    m_chain.insert(m_chain.begin() + static_cast<std::ptrdiff_t>(chainIndex) + 1, added);
}

// Removes a record from its block: the slot comes from its offset, later records shift down by one
// and the freed last slot is zeroed. The id's own entry in m_records is left to the caller.
void ParadoxTable::Unplace(std::uint32_t id)
{
    const std::size_t rs = static_cast<std::size_t>(m_header.recordSize);
    const std::uint64_t offset = m_records[id];
    const int block = BlockOf(offset);
    const std::size_t start = BlockStart(block);
    auto &ids = m_blockIds[static_cast<std::size_t>(block)];
    const std::size_t slot = (offset - start - kBlockHeader) / rs;
    const std::size_t count = ids.size();
    char *base = m_data.data() + start + kBlockHeader;
    std::memmove(base + slot * rs, base + (slot + 1) * rs, (count - slot - 1) * rs);
    std::memset(base + (count - 1) * rs, 0, rs);
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(slot));
    for (std::size_t k = slot; k < ids.size(); ++k)
        m_records[ids[k]] = start + kBlockHeader + k * rs;
    // (count - 2) * recordSize is the offset of the new last record; a block that held one record
    // gets -recordSize, the empty mark.
    Put16(m_data.data() + start + 4,
          static_cast<std::uint32_t>((static_cast<int>(count) - 2) * m_header.recordSize) & 0xFFFF);
    MarkDirty(block);
    // A lone block stays in the chain even when empty, so the chain never runs out once it has a
    // block.
    if (!ids.empty() || m_chain.size() == 1)
        return;
    // An emptied block leaves the chain and is reused by the next split.
    const auto it = std::find(m_chain.begin(), m_chain.end(), block);
    const std::size_t index = static_cast<std::size_t>(it - m_chain.begin());
    const int prev = index > 0 ? m_chain[index - 1] : 0;
    const int next = index + 1 < m_chain.size() ? m_chain[index + 1] : 0;
    if (prev != 0) {
        Put16(m_data.data() + BlockStart(prev), static_cast<std::uint32_t>(next));
        MarkDirty(prev);
    }
    if (next != 0) {
        Put16(m_data.data() + BlockStart(next) + 2, static_cast<std::uint32_t>(prev));
        MarkDirty(next);
    }
    SetLinks(block, 0, 0);
    m_chain.erase(it);
    m_leftBlocks.push_back(block);
}

// Loops because pwrite may write less than asked; an interrupted call is retried, and any other
// failure throws naming `what`.
void ParadoxTable::WriteAt(std::size_t offset, std::string_view bytes, const std::string &what)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            throw Error(kErrGeneral,
                        m_path + ": cannot write " + what + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

// Puts the in-memory counts into the header copy: live records at 0x06, blocks in the chain at
// 0x0A, blocks in the file at 0x0C and 0x3A, first and last chain blocks at 0x0E and 0x10, the
// auto increment counter at 0x49 and, for version 5 and later, the current time at 0x60.
void ParadoxTable::SetHeaderFields()
{
    char *d = m_data.data();
    auto &h = m_header;
    const std::size_t fileBlocks = (m_data.size() - h.headerSize) / h.blockSize;
    h.recordCount = m_liveCount;
    h.fileBlocks = static_cast<int>(fileBlocks);
    h.firstBlock = m_chain.empty() ? 0 : m_chain.front();
    Put32(d + 0x06, m_liveCount);
    Put16(d + 0x0A, static_cast<std::uint32_t>(m_chain.size()));
    Put16(d + 0x0C, static_cast<std::uint32_t>(fileBlocks));
    Put16(d + 0x0E, static_cast<std::uint32_t>(h.firstBlock));
    Put16(d + 0x10, static_cast<std::uint32_t>(m_chain.empty() ? 0 : m_chain.back()));
    Put16(d + 0x3A, static_cast<std::uint32_t>(fileBlocks));
    Put32(d + 0x49, h.autoIncrement);
    if (h.version >= 5)
        Put32(d + 0x60, static_cast<std::uint32_t>(std::time(nullptr)));
}

// Once per open, since m_indexesMarked is reset only by Close. The counter byte at 0x2D wraps to 0
// after 255.
void ParadoxTable::MarkSecondaryIndexesStale()
{
    // Secondary indexes are not maintained here: the table's change counter moves on, which
    // tells their owners that they no longer match the records.
    if (m_indexesMarked)
        return;
    m_indexesMarked = true;
    m_data[0x2D] = static_cast<char>(static_cast<unsigned char>(m_data[0x2D]) + 1);
}

void ParadoxTable::Flush()
{
    // Only Add, Update and Remove set m_headerDirty; block relinking done at open waits for such a
    // change.
    if (!IsWritable() || !m_headerDirty)
        return;
    // Blob data goes first, so no record written below points at data not yet in the .mb file.
    if (m_blobs.IsOpen())
        m_blobs.Flush();
    // Blocks that nothing links to yet go first, then the blocks that link to them, then the
    // header: an interruption at any point leaves a chain of whole blocks.
    std::vector<bool> isNew(m_data.size() / m_header.blockSize + 2, false);
    for (const int b : m_newBlocks)
        isNew[static_cast<std::size_t>(b)] = true;
    std::vector<int> first, second;
    // New blocks form the first group, blocks already on disk the second.
    for (const int b : m_dirtyBlocks)
        (isNew[static_cast<std::size_t>(b)] ? first : second).push_back(b);
    for (auto *list : {&first, &second}) {
        // Sorting lets runs of consecutive blocks go out in one write: dirty blocks 7, 3, 4 and 5
        // become one write of blocks 3 to 5 and one of block 7.
        std::sort(list->begin(), list->end());
        for (std::size_t i = 0; i < list->size();) {
            std::size_t j = i + 1;
            while (j < list->size() && (*list)[j] == (*list)[j - 1] + 1)
                ++j;
            const std::size_t start = BlockStart((*list)[i]);
            WriteAt(start, std::string_view(m_data).substr(start, (j - i) * m_header.blockSize),
                    "data blocks");
            i = j;
        }
        // The sync after each group keeps new blocks on disk before any block that links to them.
        if (!list->empty() && ::fdatasync(m_fd) != 0)
            throw Error(kErrGeneral, m_path + ": cannot write: " + std::strerror(errno));
    }
    MarkSecondaryIndexesStale();
    SetHeaderFields();
    // Only the first 0x78 bytes go out, the fixed part that SetHeaderFields and
    // MarkSecondaryIndexesStale change; descriptors and names stay as they are.
    WriteAt(0, std::string_view(m_data).substr(0, 0x78), "the header");
    if (::fdatasync(m_fd) != 0)
        throw Error(kErrGeneral, m_path + ": cannot write: " + std::strerror(errno));
    for (const int b : m_dirtyBlocks)
        m_isDirty[static_cast<std::size_t>(b)] = false;
    m_dirtyBlocks.clear();
    m_newBlocks.clear();
    // With the header on disk nothing links to the blocks that left the chain, so NewBlock may now
    // reuse them.
    m_freeBlocks.insert(m_freeBlocks.end(), m_leftBlocks.begin(), m_leftBlocks.end());
    m_leftBlocks.clear();
    m_headerDirty = false;
    if (IsKeyed()) {
        // The primary index is rebuilt whole from the table and replaced atomically; when none
        // exists beside the table, its name follows the case of the table's extension.
        std::string px = ParadoxSiblingFile(m_path, ".px");
        if (px.empty()) {
            std::filesystem::path p(m_path);
            p.replace_extension(p.extension().string() == ".DB" ? ".PX" : ".px");
            px = p.string();
        }
        // An open of the table elsewhere deletes the temporary files beside it when it can
        // lock the table: the lock keeps it off the one of this write.
        FileLock writing;
        writing.TryLock(m_path);
        WriteFileAtomically(px, BuildParadoxPrimaryIndex(*this));
    }
}

} // namespace vellum::engine
