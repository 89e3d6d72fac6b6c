// Building and checking the primary index of a Paradox table.
#include "engine/paradox/paradox_primary_index.h"

#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/paradox/paradox_bytes.h"
#include "engine/paradox/paradox_table.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace vellum::engine {

using namespace paradox_bytes;

namespace {

// The .px header always fills the first 0x800 bytes; index block n starts at 0x800 + (n-1) *
// blockSize.
constexpr std::size_t kHeaderSize = 0x800;
// Each index block starts with three 16-bit words: the next block, the previous block and the
// offset of its last entry.
constexpr std::size_t kBlockHeader = 6;
constexpr int kMaxLevels = 8;

// At the lowest level the block is a data block of the table; at higher levels it is an index
// block. The count is the number of records beneath the entry.
struct Entry {
    std::string key;
    int block = 0;
    int count = 0; // records under the entry
};

int KeySize(const ParadoxTable &t)
{
    int size = 0;
    for (int k = 0; k < t.header().keyFields; ++k)
        size += t.fields()[static_cast<std::size_t>(k)].size;
    return size;
}

// The key is the raw bytes of the key fields at their record offsets, joined in field order.
std::string KeyOf(const ParadoxTable &t, std::string_view record)
{
    std::string key;
    for (int k = 0; k < t.header().keyFields; ++k) {
        const ParadoxField &f = t.fields()[static_cast<std::size_t>(k)];
        key.append(
            record.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.size)));
    }
    return key;
}

// The entries of the data blocks: what the lowest index level must hold.
std::vector<Entry> DataEntries(const ParadoxTable &t)
{
    std::vector<Entry> entries;
    // Blocks are visited in chain order; a data block with no records gets no entry.
    for (const int block : t.Chain()) {
        const auto &ids = t.BlockIds(block);
        if (ids.empty())
            continue;
        entries.push_back(
            {KeyOf(t, t.RecordBytes(ids.front())), block, static_cast<int>(ids.size())});
    }
    return entries;
}

[[noreturn]] void Bad(const std::string &path, const std::string &what)
{
    throw Error(kErrBadFile, path + ": " + what);
}

} // namespace

std::string BuildParadoxPrimaryIndex(const ParadoxTable &table)
{
    const ParadoxHeader &th = table.header();
    const int keySize = KeySize(table);
    // Each entry holds the key followed by three stored shorts: the block, the count and a zero.
    const std::size_t entrySize = static_cast<std::size_t>(keySize) + 6;
    const std::size_t blockSize = static_cast<std::size_t>(th.blockSize);
    // For example, 2048-byte blocks with a 10-byte key give 16-byte entries and (2048-6)/16 = 127
    // entries per block.
    const std::size_t perBlock = (blockSize - kBlockHeader) / entrySize;
    // Levels from the bottom: each level's blocks, each block's entries.
    std::vector<std::vector<std::vector<Entry>>> levels;
    std::vector<Entry> entries = DataEntries(table);
    // Levels are built bottom up until one holds at most one block. An empty table gives one level
    // with no blocks. With 300 data blocks and 127 per block, level 0 has 3 blocks (127, 127, 46)
    // and level 1 one block of 3 entries.
    for (;;) {
        std::vector<std::vector<Entry>> blocks;
        for (std::size_t i = 0; i < entries.size(); i += perBlock)
            blocks.emplace_back(entries.begin() + static_cast<std::ptrdiff_t>(i),
                                entries.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(i + perBlock, entries.size())));
        levels.push_back(std::move(blocks));
        if (levels.back().size() <= 1)
            break;
        // The entries of the next level up; their block numbers are filled in below.
        std::vector<Entry> up;
        for (const auto &b : levels.back()) {
            int count = 0;
            for (const Entry &e : b)
                count += e.count;
            // An upper entry takes the first key of its child block and the sum of that block's
            // counts.
            up.push_back({b.front().key, 0, count});
        }
        entries = std::move(up);
    }
    // File order: the root first, then each level down to the one over the data blocks.
    std::vector<int> firstNumber(levels.size());
    int number = 1;
    // The root is numbered 1, followed by each level downward. In the example above the root is
    // block 1 and the lower blocks are 2 to 4, so fileBlocks is 4.
    for (std::size_t l = levels.size(); l-- > 0;) {
        firstNumber[l] = number;
        number += static_cast<int>(levels[l].size());
    }
    const int fileBlocks = number - 1;
    // Fill in the child block numbers of the upper levels (children are numbered in order).
    for (std::size_t l = 1; l < levels.size(); ++l) {
        int child = firstNumber[l - 1];
        for (auto &b : levels[l])
            for (Entry &e : b)
                e.block = child++;
    }
    const std::size_t total = kHeaderSize + static_cast<std::size_t>(fileBlocks) * blockSize;
    std::string d(total, '\0');
    std::size_t entryCount = 0;
    for (std::size_t l = 0; l < levels.size(); ++l)
        for (std::size_t bi = 0; bi < levels[l].size(); ++bi) {
            const auto &b = levels[l][bi];
            const int self = firstNumber[l] + static_cast<int>(bi);
            char *p = d.data() + kHeaderSize + static_cast<std::size_t>(self - 1) * blockSize;
            // Next and previous link only blocks within the same level, with 0 at each end.
            const int next = bi + 1 < levels[l].size() ? self + 1 : 0;
            const int prev = bi > 0 ? self - 1 : 0;
            Put16(p, static_cast<std::uint32_t>(next));
            Put16(p + 2, static_cast<std::uint32_t>(prev));
            // The offset of the last entry is (entries-1) * entrySize, so 3 entries of 16 bytes
            // give 32. A block built here is never empty.
            Put16(p + 4, static_cast<std::uint32_t>((static_cast<int>(b.size()) - 1) *
                                                    static_cast<int>(entrySize)) &
                             0xFFFF);
            char *e = p + kBlockHeader;
            for (const Entry &entry : b) {
                std::memcpy(e, entry.key.data(), entry.key.size());
                PutStoredShort(e + keySize, entry.block);
                // The count is capped at 0x7FFF so it fits a stored short.
                PutStoredShort(e + keySize + 2, std::min(entry.count, 0x7FFF));
                PutStoredShort(e + keySize + 4, 0);
                e += entrySize;
                ++entryCount;
            }
        }
    // The header: sizes, counts, the root and its level count, the key fields' descriptors
    // and the table's name.
    char *h = d.data();
    Put16(h + 0x00, static_cast<std::uint32_t>(entrySize));
    Put16(h + 0x02, kHeaderSize);
    h[0x04] = 1;
    h[0x05] = static_cast<char>(th.blockSize / 1024);
    Put32(h + 0x06, static_cast<std::uint32_t>(entryCount));
    Put16(h + 0x0A, static_cast<std::uint32_t>(fileBlocks));
    Put16(h + 0x0C, static_cast<std::uint32_t>(fileBlocks));
    // These words are 1 only when the file has blocks; the check reads 0x1E as the root.
    Put16(h + 0x0E, fileBlocks > 0 ? 1u : 0u);
    Put16(h + 0x10, static_cast<std::uint32_t>(fileBlocks));
    Put16(h + 0x1E, fileBlocks > 0 ? 1u : 0u);
    // The check reads the level count back from this byte and walks down that many levels.
    h[0x20] = static_cast<char>(levels.size());
    Put16(h + 0x21, static_cast<std::uint32_t>(th.keyFields));
    h[0x29] = static_cast<char>(th.sortOrder);
    h[0x39] = static_cast<char>(th.version);
    Put16(h + 0x3A, static_cast<std::uint32_t>(fileBlocks));
    // The key-field descriptors follow at 0x58 in the same layout as the .db header. Four bytes
    // are skipped, then stem+".PX" is written, capped at 78 bytes.
    std::size_t pos = 0x58;
    for (int k = 0; k < th.keyFields; ++k) {
        const ParadoxField &f = table.fields()[static_cast<std::size_t>(k)];
        h[pos] = static_cast<char>(f.type);
        h[pos + 1] = static_cast<char>(f.type == ParadoxType::Bcd ? f.decimals : f.size);
        pos += 2;
    }
    pos += 4;
    const std::string name = std::filesystem::path(table.path()).stem().string() + ".PX";
    std::memcpy(h + pos, name.data(), std::min<std::size_t>(name.size(), 78));
    return d;
}

void CheckParadoxPrimaryIndex(const ParadoxTable &table, const std::string &pxPath)
{
    const std::string d = ReadWholeFile(pxPath);
    if (d.size() < 0x58)
        Bad(pxPath, "too short for a primary index");
    const std::size_t entrySize = Le16(d, 0x00);
    const std::size_t headerSize = Le16(d, 0x02);
    // The block size is the KiB byte at 0x05, so 0 there fails the check below.
    const std::size_t blockSize = static_cast<unsigned char>(d[0x05]) * 1024u;
    const std::size_t fileBlocks = Le16(d, 0x0C);
    const int root = static_cast<int>(Le16(d, 0x1E));
    const int levels = static_cast<unsigned char>(d[0x20]);
    const int keySize = KeySize(table);
    if (d[0x04] != 1)
        Bad(pxPath, "not a primary index (file type " +
                        std::to_string(static_cast<unsigned char>(d[0x04])) + ")");
    if (entrySize != static_cast<std::size_t>(keySize) + 6)
        Bad(pxPath, "entries of " + std::to_string(entrySize) + " bytes do not fit the key of " +
                        std::to_string(keySize) + " bytes");
    if (blockSize == 0 || headerSize < 0x58 || headerSize > d.size())
        Bad(pxPath, "bad block or header size");
    // The blocks are counted from the real file size, so a header claiming more blocks than the
    // file holds is rejected.
    const std::size_t blocks = (d.size() - headerSize) / blockSize;
    if (fileBlocks > blocks)
        Bad(pxPath, "cut short (" + std::to_string(blocks) + " of " + std::to_string(fileBlocks) +
                        " blocks)");
    std::vector<Entry> found;
    // The flags are indexed from 1 to blocks; any block reached twice, through a cycle or a shared
    // child, fails.
    std::vector<bool> seen(blocks + 1, false);
    // Walks the tree from the root; the lowest level names data blocks.
    auto walk = [&](auto &&self, int block, int level) -> void {
        if (block < 1 || static_cast<std::size_t>(block) > blocks)
            Bad(pxPath, "index block " + std::to_string(block) + " is outside the file");
        if (seen[static_cast<std::size_t>(block)])
            Bad(pxPath, "index block " + std::to_string(block) + " is reached twice");
        seen[static_cast<std::size_t>(block)] = true;
        const std::size_t start = headerSize + static_cast<std::size_t>(block - 1) * blockSize;
        // The last-entry offset is read as signed; a negative value marks an empty block with no
        // entries. Otherwise the count is offset/entrySize + 1, so an offset of 32 with 16-byte
        // entries gives 3.
        const auto last = static_cast<std::int16_t>(Le16(d, start + 4));
        if (last < 0)
            return;
        const std::size_t count = static_cast<std::size_t>(last) / entrySize + 1;
        if (kBlockHeader + count * entrySize > blockSize)
            Bad(pxPath, "index block " + std::to_string(block) + " claims too many entries");
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t e = start + kBlockHeader + i * entrySize;
            const int target = StoredShort(d, e + static_cast<std::size_t>(keySize));
            // Above level 1 the target is an index block to descend into; at level 1 it is a data
            // block, recorded together with its key and count.
            if (level > 1)
                self(self, target, level - 1);
            else
                found.push_back({d.substr(e, static_cast<std::size_t>(keySize)), target,
                                 StoredShort(d, e + static_cast<std::size_t>(keySize) + 2)});
        }
    };
    if (levels < 1 || levels > kMaxLevels)
        Bad(pxPath, "bad number of index levels " + std::to_string(levels));
    // With no blocks nothing is found, which matches only a table whose chain has no block holding
    // records.
    if (fileBlocks > 0)
        walk(walk, root, levels);
    const std::vector<Entry> expected = DataEntries(table);
    if (found.size() != expected.size())
        Bad(pxPath, "names " + std::to_string(found.size()) + " data blocks, the table has " +
                        std::to_string(expected.size()));
    // The found entries are compared with the table's chain in order on block, count and key; the
    // first difference is reported.
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Entry &a = found[i], &b = expected[i];
        if (a.block != b.block || a.count != b.count || a.key != b.key)
            Bad(pxPath, "entry " + std::to_string(i + 1) + " (block " + std::to_string(a.block) +
                            ") does not match the table");
    }
}

} // namespace vellum::engine
